#!/usr/bin/env python3
"""sfxpack installed as a Linux tool, and its three descriptions in step.

Installs the build's "tool" component under a fresh DESTDIR, as `make install`
does, and checks: bin/sfxpack runs; `man -l` renders the installed man page and
groff finds nothing to warn about; the man page, `sfxpack --help` and the
README's sfxpack section name the same commands, synopses, options and exit
statuses; the bash completion offers each command's options as --help names
them; all four say that extract's NAME takes the wildcards * and ?, and the
completion offers the entry names of extract's ARCHIVE after its DIR.

usage: docs_and_install_test.py SOURCE_DIR BUILD_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAILED: " + what)


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=120, **kwargs)


def normalized(text):
    return " ".join(text.replace("\u2010", "-").replace("\u2212", "-").split())


def options_of(text):
    return set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*)", text)) - {"-"}


def main():
    source, build = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as destdir:
        env = dict(os.environ, DESTDIR=destdir)
        install = run(["cmake", "--install", build, "--component", "tool", "--prefix", "/usr/local"], env=env)
        check(install.returncode == 0, "cmake --install of the tool component: " + install.stderr)
        root = destdir + "/usr/local"
        tool = root + "/bin/sfxpack"
        page = root + "/share/man/man1/sfxpack.1"
        completion = root + "/share/bash-completion/completions/sfxpack"
        for path in (tool, page, completion):
            check(os.path.isfile(path), "installed: " + path)
        check(os.access(tool, os.X_OK), "bin/sfxpack is executable")
        if FAILURES:
            return 1

        help_text = run([tool, "--help"]).stdout
        check(help_text.startswith("usage:"), "the installed sfxpack runs: " + help_text[:80])

        rendered = run(["man", "-l", page], env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"))
        check(rendered.returncode == 0 and "SYNOPSIS" in re.sub(".\b", "", rendered.stdout),
              "man -l renders the page: " + rendered.stderr)
        warnings = run(["groff", "-man", "-Tutf8", "-ww", "-z", page])
        check(warnings.returncode == 0 and warnings.stderr == "", "groff warns of nothing: " + warnings.stderr)
        # One long line per paragraph and no hyphenation, so that texts compare whole.
        flat = run(["groff", "-man", "-Tutf8", "-P-c", "-rLL=2000n", "-rHY=0", page]).stdout
        flat = re.sub(".\b", "", flat)

        synopses = [line.strip() for line in help_text.splitlines()[1:] if line.startswith("  sfxpack")]
        check(len(synopses) == 5, "--help opens with the synopsis of four commands and of help: %r" % synopses)
        man_synopsis = normalized(flat.split("SYNOPSIS", 1)[1].split("DESCRIPTION", 1)[0])
        for synopsis in synopses:
            check(normalized(synopsis) in man_synopsis, "the man page's SYNOPSIS holds: " + synopsis)
        check(options_of(help_text) == options_of(flat),
              "the same options: only in --help %s, only in the man page %s"
              % (sorted(options_of(help_text) - options_of(flat)), sorted(options_of(flat) - options_of(help_text))))
        exit_statuses = run([tool, "help", "build"]).stdout.split("Exit status:", 1)[1]
        for status in re.findall(r"\b\d+\b", exit_statuses):
            check(re.search(r"^\s*" + status + r"\b", flat.split("EXIT STATUS", 1)[1], re.M) is not None
                  or status in flat.split("EXIT STATUS", 1)[1].split("EXAMPLE", 1)[0],
                  "the man page's EXIT STATUS names " + status)

        with open(os.path.join(source, "README.md"), encoding="utf-8") as readme:
            section = readme.read().split("\n## sfxpack\n", 1)[1].split("\n## ", 1)[0]
        block = section.split("```text", 1)[1].split("```", 1)[0]
        check([normalized(line) for line in block.strip().splitlines()] == [normalized(s) for s in synopses],
              "the README's sfxpack synopsis is --help's")
        check(options_of(section) <= options_of(help_text) | {"-j"},
              "the README names no option --help lacks: %s" % sorted(options_of(section) - options_of(help_text)))

        for command in ("build", "list", "extract", "verify"):
            command_help = run([tool, command, "--help"]).stdout
            script = 'source "$1"; COMP_WORDS=(sfxpack %s -); COMP_CWORD=2; _sfxpack; printf "%%s\\n" "${COMPREPLY[@]}"'
            offered = run(["bash", "-c", script % command, "bash", completion]).stdout.split()
            check(set(offered) == options_of(command_help) | {"--help"},
                  "bash completes the options of %s as --help names them: %s" % (command, sorted(offered)))
        commands = run(["bash", "-c", 'source "$1"; COMP_WORDS=(sfxpack ""); COMP_CWORD=1; _sfxpack; '
                        'printf "%s\\n" "${COMPREPLY[@]}"', "bash", completion]).stdout.split()
        check({"build", "list", "extract", "verify", "help"} <= set(commands), "bash completes the commands")

        wildcards = re.compile(r"\*`? \(any run of characters\),? and `?\?`? \(one character\)")
        extract_help = normalized(run([tool, "extract", "--help"]).stdout)
        for name, text in (("extract --help", extract_help), ("the man page", normalized(flat)),
                           ("the README", normalized(section))):
            check(wildcards.search(text) is not None, name + " says that NAME takes * and ?")
        check("* and ?" in open(completion, encoding="utf-8").read(), "the completion says that NAME takes * and ?")

        # A hand-made stub (MZ, PE signature, PE32 optional header magic) and
        # an installer of two files, built by the installed tool.
        work = os.path.join(destdir, "work")
        os.mkdir(work)
        stub = bytearray(0x40)
        stub[0:2] = b"MZ"
        stub[0x3C] = 0x40
        stub += b"PE\0\0" + bytes([0x4C, 0x01]) + bytes(18) + bytes([0x0B, 0x01]) + b"docs test stub"
        with open(os.path.join(work, "stub.exe"), "wb") as out:
            out.write(stub)
        for name in ("alpha.txt", "beta.bin"):
            with open(os.path.join(work, name), "w", encoding="utf-8") as out:
                out.write(name)
        built = run([tool, "build", "-q", "-o", os.path.join(work, "w.exe"), "--stub", os.path.join(work, "stub.exe"),
                     os.path.join(work, "alpha.txt"), os.path.join(work, "beta.bin")])
        check(built.returncode == 0, "the installed sfxpack builds: " + built.stderr)
        script = ('source "$1"; COMP_WORDS=(sfxpack extract -j 2 "$2" out "$3"); COMP_CWORD=6; _sfxpack; '
                  'printf "%s\\n" "${COMPREPLY[@]}"')
        path = dict(os.environ, PATH=root + "/bin:" + os.environ.get("PATH", ""))
        for prefix, expected in (("", ["alpha.txt", "beta.bin"]), ("al", ["alpha.txt"])):
            offered = run(["bash", "-c", script, "bash", completion, os.path.join(work, "w.exe"), prefix],
                          env=path).stdout.split()
            check(sorted(offered) == expected,
                  "bash completes extract's NAME from the archive's entries (%r): %s" % (prefix, offered))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
