#!/usr/bin/env python3
"""The installer benchmark: sfxpack against reference loops, in one run.

Generates its payloads deterministically (bench_payload), builds one
installer per payload with sfxpack, then measures, interleaved (A B A B ...),
each pair of commands BENCH_RUNS times: sfxpack's extract, verify and build
against the zlib reference loops (bench_reference, 256 KiB buffers), at -j 1
and at every core; unzip/zip and 7z against the same loops where installed;
the peak memory (max RSS) of each run; `sfxpack list` of a 256-entry
installer; and, with BENCH_WINE=1, the installer's extraction driven through
its windows under Wine against `sfxpack.exe extract -j 1`.

Prints a table on stdout; with --doc writes the same results, the machine,
the date and the command into that Markdown file (through a new file renamed
into place). Timing never fails the run; a command that fails, or output
that differs from what it must be, does (exit status 1).

Environment: BENCH_RUNS (default 7; 3 with --smoke), BENCH_LARGE=1 (adds the
1 GiB payload), BENCH_WINE=1 (adds the Wine GUI case; needs --driver,
--sfxpack-exe and a display, e.g. under xvfb-run).
"""

import argparse
import datetime
import filecmp
import os
import platform
import re
import resource
import shutil
import statistics
import subprocess
import sys

MIB = 1024 * 1024
KIB = 1024
MEASURE_TOOL = [None]  # bench_measure, set from the command line
# No single command of the bench runs longer than this: one that does is
# stopped and the run fails, instead of waiting for ever.
RUN_LIMIT_SECONDS = 1800


class BenchError(Exception):
    """A command failed or produced the wrong output: the run stops."""


# --- payloads ----------------------------------------------------------------

def small_files(count, prefix, stride, max_bytes):
    """`count` small files of every kind, sizes spread from 1 byte up to
    `max_bytes` by a multiplicative hash of the index and `stride` (the same
    list every run)."""
    kinds = ["text", "program", "random", "text"]
    specs = []
    for i in range(count):
        size = 1 + (stride * (i + 1) * 2654435761) % max_bytes
        specs.append(("%s%03d.dat" % (prefix, i), kinds[i % len(kinds)], size))
    return specs


def mixed_small_files(total_mib):
    """The 60 small files of the mixed payload of `total_mib` MiB."""
    unit = total_mib * MIB // 50
    return small_files(60, "small", 7, min(128 * KIB, max(4 * KIB, unit // 8)))


def mixed_files(total_mib):
    """The mixed payload: text, program-like and random data in several
    files each, plus 60 small files, about `total_mib` MiB in all."""
    unit = total_mib * MIB // 50  # 4 text + 4 program files of 5 units, 2 random of 4.5
    specs = []
    for i in range(4):
        specs.append(("text%d.txt" % i, "text", 5 * unit))
        specs.append(("program%d.bin" % i, "program", 5 * unit))
    for i in range(2):
        specs.append(("random%d.bin" % i, "random", 9 * unit // 2))
    return specs + mixed_small_files(total_mib)


def payload_cases(smoke, large):
    """(name, description, file specs) of every payload the run uses."""
    scale = 128 if smoke else 1
    cases = [
        ("mixed", "text, program-like and random data plus 60 small files", mixed_files(200 // scale)),
        ("text", "one file of English-like text", [("text.txt", "text", 48 * MIB // scale)]),
        ("random", "one file of random bytes", [("random.bin", "random", 32 * MIB // scale)]),
        ("program", "one file of program-like data", [("program.bin", "program", 48 * MIB // scale)]),
        ("small256", "256 small files", small_files(256, "file", 3, 4 * KIB if smoke else 32 * KIB)),
        ("mem1m", "1 MiB of mixed data", [("text.txt", "text", 400 * KIB), ("program.bin", "program", 400 * KIB),
                                          ("random.bin", "random", 200 * KIB)] + small_files(8, "small", 5, 3 * KIB)),
        ("one", "one file of 1 KiB (start-up cost)", [("one.txt", "text", KIB)]),
        ("small60", "the mixed payload's 60 small files alone (the Wine case)", mixed_small_files(200 // scale)),
    ]
    if large:
        cases.append(("large", "mixed data of about 1 GiB", mixed_files(1024)))
    return cases


# --- running and timing --------------------------------------------------------

class Sample:
    def __init__(self, seconds, max_rss_kib):
        self.seconds = seconds
        self.max_rss_kib = max_rss_kib


def run_timed(argv, error_path, stdout_path=os.devnull):
    """Runs argv once through bench_measure; returns its Sample (wall time,
    the child's own max RSS). Raises BenchError, with the command's stderr,
    when it fails."""
    report = run_checked([MEASURE_TOOL[0], str(RUN_LIMIT_SECONDS), stdout_path, error_path] + argv,
                         "bench_measure")
    match = re.search(r"seconds=([0-9.]+) max_rss_kib=([0-9]+) status=([0-9]+|timeout)", report)
    if match is None:
        raise BenchError("bench_measure printed no measurement: " + report.strip())
    if match.group(3) == "timeout":
        raise BenchError("%s did not end within %d s and was stopped" % (" ".join(argv), RUN_LIMIT_SECONDS))
    code = int(match.group(3))
    if code != 0:
        with open(error_path, errors="replace") as error_file:
            message = error_file.read().strip()
        raise BenchError("%s failed (exit status %d): %s" % (" ".join(argv), code, message or "no message"))
    return Sample(float(match.group(1)), int(match.group(2)))


def run_checked(argv, what):
    try:
        result = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True, errors="replace", timeout=RUN_LIMIT_SECONDS + 60)
    except OSError as error:
        raise BenchError("%s: %s: cannot be run (%s)" % (what, argv[0], error.strerror))
    except subprocess.TimeoutExpired:
        raise BenchError("%s: %s did not end within %d s and was stopped" % (what, argv[0], RUN_LIMIT_SECONDS + 60))
    if result.returncode != 0:
        raise BenchError("%s: %s failed (exit status %d): %s" % (what, " ".join(argv), result.returncode,
                                                               result.stderr.strip() or "no message"))
    return result.stdout


class Command:
    """One side of a comparison: the argv, and what to do before each run
    (untimed), such as emptying its output folder."""

    def __init__(self, label, argv, prepare=None):
        self.label = label
        self.argv = argv
        self.prepare = prepare
        self.samples = []


def fresh_folder(path):
    """Returns a preparation step that leaves `path` as a new empty folder
    (only ever a folder this run created under its work folder)."""
    def prepare():
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        os.makedirs(path)
    return prepare


def no_file(path):
    def prepare():
        if os.path.lexists(path):
            os.remove(path)
    return prepare


def measure_pair(subject, baseline, runs, error_path):
    """Runs subject and baseline alternately, `runs` times each."""
    for _ in range(runs):
        for command in (subject, baseline):
            if command.prepare:
                command.prepare()
            command.samples.append(run_timed(command.argv, error_path))


def busy_cpu_seconds():
    """CPU seconds every process of the machine has spent so far (user,
    nice, system, irq, softirq, steal from /proc/stat); None where there is
    no /proc/stat."""
    try:
        with open("/proc/stat") as stat:
            fields = stat.readline().split()
    except OSError:
        return None
    ticks = os.sysconf("SC_CLK_TCK")
    user, nice, system, _, _, irq, softirq, steal = (int(v) for v in fields[1:9])
    return (user + nice + system + irq + softirq + steal) / ticks


def own_cpu_seconds():
    """CPU seconds of the bench and of the children it has waited for."""
    me = os.times()
    children = resource.getrusage(resource.RUSAGE_CHILDREN)
    return me.user + me.system + children.ru_utime + children.ru_stime


def ranges_overlap(a, b):
    """True when the two sample sets' ranges (min to max) overlap: then their
    ratio cannot tell the two apart."""
    _, a_low, a_high = summary(a)
    _, b_low, b_high = summary(b)
    return a_low <= b_high and b_low <= a_high


def summary(samples):
    times = [s.seconds for s in samples]
    return statistics.median(times), min(times), max(times)


# --- the run ---------------------------------------------------------------------

class Row:
    """One line of the results: subject against baseline."""

    def __init__(self, case, work, jobs, subject, baseline, target=None, per_call=False):
        self.case = case
        self.work = work
        self.jobs = jobs
        self.subject = subject
        self.baseline = baseline
        self.target = target
        self.per_call = per_call

    def ratio(self):
        return summary(self.subject.samples)[0] / summary(self.baseline.samples)[0]


class Bench:
    def __init__(self, args):
        self.args = args
        self.smoke = args.smoke
        self.runs = int(os.environ.get("BENCH_RUNS", "3" if args.smoke else "7"))
        if self.runs < 1:
            raise BenchError("BENCH_RUNS must be at least 1")
        self.large = os.environ.get("BENCH_LARGE") == "1"
        self.wine = os.environ.get("BENCH_WINE") == "1"
        self.cores = len(os.sched_getaffinity(0))
        self.work = os.path.abspath(args.work)
        self.error_path = os.path.join(self.work, "last-stderr.txt")
        self.rows = []
        self.memory = []  # (case, work, jobs, median MiB, min MiB, max MiB)
        self.checks = []  # (what, passed)
        self.notes = []
        self.installers = {}
        self.payload_files = {}
        self.sizes = {}
        help_text = run_checked([args.sfxpack, "--help"], "sfxpack --help")
        self.has_jobs = re.search(r"(^|[\s\[|])-j\b", help_text, re.M) is not None
        if not self.has_jobs:
            self.notes.append("`sfxpack --help` does not mention -j: the -j cases are left out, and the "
                              "single-threaded cases run sfxpack without -j (it has one thread).")

    def jobs_args(self, jobs):
        return ["-j", str(jobs)] if self.has_jobs else []

    def job_counts(self):
        if not self.has_jobs:
            return [1]
        return [1, self.cores] if self.cores > 1 else [1]

    def log(self, text):
        print(text, file=sys.stderr, flush=True)

    # Payloads and installers, made once per run (untimed).
    def prepare_case(self, name, files_wanted):
        folder = os.path.join(self.work, "payload", name)
        if os.path.isdir(folder):
            shutil.rmtree(folder)
        os.makedirs(folder)
        run_checked([self.args.payload_tool, folder, str(self.args.seed)] +
                    ["%s:%s:%d" % file for file in files_wanted], "payload " + name)
        files = [os.path.join(folder, file[0]) for file in files_wanted]
        installer = os.path.join(self.work, name + ".exe")
        no_file(installer)()
        run_checked([self.args.sfxpack, "build"] + self.jobs_args(1) + ["-o", installer, "--stub", self.args.stub]
                    + files, "installer " + name)
        self.installers[name] = installer
        self.payload_files[name] = files
        self.sizes[name] = sum(file[2] for file in files_wanted)

    def check(self, what, passed):
        self.checks.append((what, passed))
        if not passed:
            raise BenchError("check failed: " + what)

    def check_extracted(self, case, folder, who):
        same = all(filecmp.cmp(path, os.path.join(folder, os.path.basename(path)), shallow=False)
                   for path in self.payload_files[case])
        self.check("%s: %s extract gives back every payload file" % (case, who), same)

    def check_streams(self, case, reference_output):
        """The reference deflate loop must write exactly the installer's
        streams: then both did the same work."""
        stub_length = os.path.getsize(self.args.stub)
        with open(reference_output, "rb") as reference, open(self.installers[case], "rb") as installer:
            streams = reference.read()
            installer.seek(stub_length)
            same = installer.read(len(streams)) == streams
        self.check("%s: reference deflate loop writes the installer's streams byte for byte" % case, same)

    def out(self, *parts):
        return os.path.join(self.work, "out", *parts)

    def compare_engine(self, case, works, job_counts):
        """sfxpack against the reference loops for `works` on `case`."""
        installer = self.installers[case]
        files = self.payload_files[case]
        targets = {("extract", 1): "≤ 1.05", ("verify", 1): "≤ 1.05", ("build", 1): "≤ 1.02",
                   ("extract", "N"): "≤ 0.65", ("build", "N"): "≤ 0.6"}
        for jobs in job_counts:
            tag = 1 if jobs == 1 else "N"
            for work in works:
                label = "sfxpack %s%s" % (work, " -j %d" % jobs if self.has_jobs else "")
                if work == "extract":
                    folder_a, folder_b = self.out(case, "sfxpack"), self.out(case, "reference")
                    subject = Command(label, [self.args.sfxpack, "extract"] + self.jobs_args(jobs) + [installer, folder_a],
                                      fresh_folder(folder_a))
                    baseline = Command("reference inflate loop, writing", [self.args.reference, "extract", installer,
                                                                          folder_b], fresh_folder(folder_b))
                elif work == "verify":
                    subject = Command(label, [self.args.sfxpack, "verify"] + self.jobs_args(jobs) + [installer])
                    baseline = Command("reference inflate loop, writing nothing",
                                       [self.args.reference, "verify", installer])
                else:
                    output_a, output_b = self.out(case + "-build.exe"), self.out(case + "-deflate.bin")
                    subject = Command(label, [self.args.sfxpack, "build"] + self.jobs_args(jobs) +
                                      ["-o", output_a, "--stub", self.args.stub] + files, no_file(output_a))
                    baseline = Command("reference deflate loop, level 6", [self.args.reference, "deflate", output_b]
                                       + files, no_file(output_b))
                self.log("  %s: %s against %s" % (case, label, baseline.label))
                measure_pair(subject, baseline, self.runs, self.error_path)
                self.rows.append(Row(case, work, jobs, subject, baseline, targets.get((work, tag))))
                self.record_memory(case, work, jobs, subject.samples)
                if work == "extract":
                    self.check_extracted(case, folder_a, "sfxpack")
                    self.check_extracted(case, folder_b, "reference")
                elif work == "build":
                    self.check_streams(case, output_b)
                    same = filecmp.cmp(output_a, installer, shallow=False)
                    self.check("%s: sfxpack build%s writes the same bytes as the installer built%s before" %
                               (case, " -j %d" % jobs if self.has_jobs else "", " at -j 1" if self.has_jobs else ""),
                               same)

    def compare_retrying(self, case):
        """The engine's extraction through the RetryingEnv the Setup page uses
        against the same through the platform's Env, when nothing holds a
        file: what outwaiting scanners costs (nothing measurable, the goal)."""
        installer = self.installers[case]
        folder_a, folder_b = self.out(case, "retrying"), self.out(case, "plain")
        subject = Command("engine extract, through RetryingEnv", [self.args.retrying, "retrying", installer, folder_a],
                          fresh_folder(folder_a))
        baseline = Command("engine extract, through the platform's Env", [self.args.retrying, "plain", installer,
                                                                          folder_b], fresh_folder(folder_b))
        self.log("  %s: %s against %s" % (case, subject.label, baseline.label))
        measure_pair(subject, baseline, self.runs, self.error_path)
        self.rows.append(Row(case, "extract, retries", 1, subject, baseline, "≤ 1.02"))
        self.check_extracted(case, folder_a, "the engine through RetryingEnv")

    def record_memory(self, case, work, jobs, samples):
        values = [s.max_rss_kib / 1024.0 for s in samples]
        self.memory.append((case, work, jobs, statistics.median(values), min(values), max(values)))

    def compare_archivers(self, case):
        """unzip/zip and 7z against the reference loops, where installed."""
        installer = self.installers[case]
        files = self.payload_files[case]
        tools = [("zip", "unzip", "zip -6", "unzip -o"), ("7z", "7z", "7z a -tzip -mx=5 -mmt=1", "7z x -y")]
        for packer, unpacker, pack_label, unpack_label in tools:
            if shutil.which(packer) is None or shutil.which(unpacker) is None:
                missing = packer if shutil.which(packer) is None else unpacker
                self.notes.append("`%s` is not installed: %s / %s left out." % (missing, pack_label, unpack_label))
                continue
            archive = self.out(case + "-" + packer + ".zip")
            if packer == "zip":
                pack = [packer, "-6", "-q", "-j", archive] + files
                unpack_folder = self.out(case, packer)
                unpack = [unpacker, "-o", "-q", archive, "-d", unpack_folder]
            else:
                pack = [packer, "a", "-tzip", "-mx=5", "-mmt=1", "-bd", "-bso0", archive] + files
                unpack_folder = self.out(case, packer)
                unpack = [unpacker, "x", "-y", "-bd", "-bso0", "-o" + unpack_folder, archive]
            reference_build = self.out(case + "-deflate.bin")
            subject = Command(pack_label, pack, no_file(archive))
            baseline = Command("reference deflate loop, level 6", [self.args.reference, "deflate", reference_build]
                               + files, no_file(reference_build))
            self.log("  %s: %s against %s" % (case, pack_label, baseline.label))
            measure_pair(subject, baseline, self.runs, self.error_path)
            self.rows.append(Row(case, "build", 1, subject, baseline))
            reference_folder = self.out(case, "reference")
            subject = Command(unpack_label, unpack, fresh_folder(unpack_folder))
            baseline = Command("reference inflate loop, writing", [self.args.reference, "extract", installer,
                                                                  reference_folder], fresh_folder(reference_folder))
            self.log("  %s: %s against %s" % (case, unpack_label, baseline.label))
            measure_pair(subject, baseline, self.runs, self.error_path)
            self.rows.append(Row(case, "extract", 1, subject, baseline))
            self.check_extracted(case, unpack_folder, unpacker)

    def compare_listing(self):
        """ReadDirectory of a 256-entry installer: `sfxpack list`, many
        times, against the reference directory reader and against listing
        a one-entry installer (what starting the program costs)."""
        repetitions = 10 if self.smoke else 200
        listing = os.path.join(self.work, "list-output.txt")
        for case, baseline_argv, baseline_label in (
                ("small256", [self.args.reference, "list", self.installers["small256"]],
                 "reference directory reader, 256 entries"),
                ("small256", [self.args.sfxpack, "list", self.installers["one"]], "sfxpack list, 1 entry")):
            subject = Command("sfxpack list, 256 entries", [self.args.sfxpack, "list", self.installers[case]])
            baseline = Command(baseline_label, baseline_argv)
            self.log("  %s: %s against %s, %d times" % (case, subject.label, baseline.label, repetitions))
            for _ in range(repetitions):
                subject.samples.append(run_timed(subject.argv, self.error_path, listing))
                baseline.samples.append(run_timed(baseline.argv, self.error_path, listing))
            self.rows.append(Row(case, "list", 1, subject, baseline, per_call=True))
        lines = run_checked([self.args.sfxpack, "list", self.installers["small256"]], "sfxpack list").splitlines()
        self.check("small256: sfxpack list shows 256 entries", sum(1 for l in lines if l[:1].isdigit()) == 256)

    def measure_memory_only(self, case):
        """Peak memory of sfxpack on `case`, at every job count."""
        installer = self.installers[case]
        for jobs in self.job_counts():
            for work in ("extract", "verify", "build"):
                if work == "extract":
                    folder = self.out(case, "sfxpack")
                    command = Command(work, [self.args.sfxpack, "extract"] + self.jobs_args(jobs) + [installer, folder],
                                      fresh_folder(folder))
                elif work == "verify":
                    command = Command(work, [self.args.sfxpack, "verify"] + self.jobs_args(jobs) + [installer])
                else:
                    output = self.out(case + "-build.exe")
                    command = Command(work, [self.args.sfxpack, "build"] + self.jobs_args(jobs) +
                                      ["-o", output, "--stub", self.args.stub] + self.payload_files[case],
                                      no_file(output))
                for _ in range(self.runs):
                    if command.prepare:
                        command.prepare()
                    command.samples.append(run_timed(command.argv, self.error_path))
                self.record_memory(case, work, jobs, command.samples)

    def run(self):
        os.makedirs(self.work, exist_ok=True)
        out_root = self.out()
        if os.path.isdir(out_root):
            shutil.rmtree(out_root)
        os.makedirs(out_root)
        # The load before anything of the run starts: the load at its end
        # includes the run's own work and says nothing about others'.
        self.load_before = os.getloadavg()
        self.busy_before, self.own_before = busy_cpu_seconds(), own_cpu_seconds()
        self.started = datetime.datetime.now(datetime.timezone.utc)
        cases = payload_cases(self.smoke, self.large)
        for name, _, specs in cases:
            self.log("bench: payload and installer %s" % name)
            self.prepare_case(name, specs)
        self.descriptions = [(name, description, len(specs), self.sizes[name]) for name, description, specs in cases]
        self.log("bench: measuring, %d runs of each, interleaved" % self.runs)
        self.compare_engine("mixed", ("extract", "verify", "build"), self.job_counts())
        self.compare_archivers("mixed")
        for case in ("text", "random", "program", "small256"):
            self.compare_engine(case, ("extract", "verify", "build"), [1])
        self.compare_retrying("small256")
        self.measure_memory_only("mem1m")
        if self.large:
            self.compare_engine("large", ("extract", "verify", "build"), self.job_counts())
        else:
            self.notes.append("The 1 GiB payload is left out (BENCH_LARGE=1 adds it).")
        self.compare_listing()
        if self.wine:
            self.compare_wine()
        else:
            self.notes.append("The Wine GUI case is left out (BENCH_WINE=1 adds it).")
        self.finished = datetime.datetime.now(datetime.timezone.utc)
        busy_after = busy_cpu_seconds()
        self.others_cpu = None
        if self.busy_before is not None and busy_after is not None:
            own = own_cpu_seconds() - self.own_before
            self.others_cpu = max(0.0, (busy_after - self.busy_before) - own)

    def clean(self):
        """Removes the run's payloads, installers and outputs (gigabytes);
        the results are in the report by then."""
        for name in ("payload", "out", "wineprefix"):
            path = os.path.join(self.work, name)
            if os.path.isdir(path):
                shutil.rmtree(path, ignore_errors=True)
        for installer in self.installers.values():
            if os.path.lexists(installer):
                os.remove(installer)

    # Wine: the installer driven through its windows against sfxpack.exe.
    def compare_wine(self):
        prefix = os.path.join(self.work, "wineprefix")
        session = os.path.join(self.args.source, "scripts", "wine-session")
        saved_environment = os.environ.copy()
        os.environ["WINEPREFIX"] = prefix
        os.environ["WINEDEBUG"] = "-all"
        os.environ["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d"
        self.log("bench: Wine prefix %s" % prefix)
        run_checked(["sh", session, "start", prefix], "wine-session start")
        try:
            self.run_wine_case(prefix)
        finally:
            subprocess.run(["sh", session, "stop", prefix], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            os.environ.clear()
            os.environ.update(saved_environment)

    def run_wine_case(self, prefix):
        drive = os.path.join(prefix, "drive_c")
        bench_root = os.path.join(drive, "bench")
        if os.path.isdir(bench_root):
            shutil.rmtree(bench_root)
        os.makedirs(bench_root)
        sfxpack_exe = os.path.join(bench_root, "sfxpack.exe")
        shutil.copyfile(self.args.sfxpack_exe, sfxpack_exe)
        driver = os.path.join(bench_root, "bench_gui_driver.exe")
        shutil.copyfile(self.args.driver, driver)
        for case in ("mixed", "small60"):
            self.run_wine_payload(case, bench_root)
        self.notes.append("Under Wine both sides are timed from inside Wine by bench_gui_driver: the GUI from the "
                          "click on Next to the outcome box (the installer has started by then), sfxpack.exe from "
                          "its start to its end, so its time includes its start-up (the start-up row); the driver looks "
                          "for the outcome box about every millisecond. Run 0 of each is a warm-up, not counted.")
        self.notes.append("The installer's engine alone (bench_gui_driver engine) is the installer's extraction "
                          "without its windows: the same engine and 4096-byte steps, a progress callback that "
                          "only counts. GUI, sfxpack.exe and engine alone run one after the other in every run "
                          "(interleaved), so the rows GUI against engine alone (the dialog's cost) and engine alone "
                          "against sfxpack.exe (the steps' cost) come from the same runs.")

    def run_wine_payload(self, case, bench_root):
        """The installer of `case` under Wine: its GUI, sfxpack.exe extract -j 1
        and the installer's engine alone, interleaved."""
        installer = os.path.join(bench_root, "BxSetup.exe")  # the message boxes' caption is its file name
        shutil.copyfile(self.installers[case], installer)
        subject = Command("installer GUI, Next to outcome box", [])
        baseline = Command("sfxpack.exe extract%s under Wine" % (" -j 1" if self.has_jobs else ""), [])
        startup = Command("sfxpack.exe --version under Wine (start-up)", [])
        engine = Command("installer's engine alone, 4096-byte steps, no window", [])
        self.log("  %s: %s against %s and %s" % (case, subject.label, baseline.label, engine.label))
        # Run 0 is a warm-up, not counted: the first start of each program in
        # a new prefix pays for Wine's own set-up.
        for run in range(self.runs + 1):
            gui_folder = "C:\\bench\\gui%d" % run
            cli_folder = "C:\\bench\\cli%d" % run
            engine_folder = "C:\\bench\\engine%d" % run
            gui = self.wine_driver(["gui", "C:\\bench\\BxSetup.exe", gui_folder])
            cli = self.wine_driver(["run", "C:\\bench\\sfxpack.exe", "extract"] + self.jobs_args(1) +
                                   ["C:\\bench\\BxSetup.exe", cli_folder])
            start = self.wine_driver(["run", "C:\\bench\\sfxpack.exe", "--version"])
            alone = self.wine_driver(["engine", "C:\\bench\\BxSetup.exe", engine_folder])
            if run > 0:
                subject.samples.append(gui)
                baseline.samples.append(cli)
                startup.samples.append(start)
                engine.samples.append(alone)
            for folder, who in ((gui_folder, "installer"), (cli_folder, "sfxpack.exe"),
                                (engine_folder, "the installer's engine")):
                host = os.path.join(bench_root, folder.rsplit("\\", 1)[1])
                self.check_extracted(case, host, who + " under Wine")
                shutil.rmtree(host)
        os.remove(installer)
        self.rows.append(Row(case, "GUI extract", 1, subject, baseline, "≤ 1.25"))
        self.rows.append(Row(case, "engine extract", 1, engine, baseline))
        self.rows.append(Row(case, "GUI extract", 1, subject, engine, "≤ 1.15"))
        self.rows.append(Row(case, "start-up", 1, startup, baseline))

    def wine_driver(self, args):
        """Runs the driver under Wine; it prints the seconds it measured."""
        stdout = run_checked(["wine", os.path.join(self.work, "wineprefix", "drive_c", "bench",
                                                  "bench_gui_driver.exe")] + args, "bench_gui_driver " + args[0])
        match = re.search(r"seconds=([0-9.]+)", stdout)
        if match is None:
            raise BenchError("bench_gui_driver %s printed no time: %s" % (args[0], stdout.strip()))
        return Sample(float(match.group(1)), 0)


# --- output ----------------------------------------------------------------------

def format_seconds(seconds, per_call):
    if per_call:
        return "%.1f ms" % (seconds * 1000)
    return "%.3f s" % seconds


def spread(samples, per_call):
    median, low, high = summary(samples)
    scale, digits = (1000, 1) if per_call else (1, 3)
    return "%s (%.*f–%.*f)" % (format_seconds(median, per_call), digits, low * scale, digits, high * scale)


def noise_verdict(row):
    """"within noise" when the two sides' ranges overlap: the ratio of their
    medians is then no finding, whichever side it favours."""
    return "within noise" if ranges_overlap(row.subject.samples, row.baseline.samples) else "apart"


def target_verdict(row):
    if row.target is None:
        return ""
    limit = float(row.target.split()[-1])
    ratio = row.ratio()
    if ratio <= limit:
        return "%s: met" % row.target
    return "%s: missed by %.0f %%" % (row.target, (ratio / limit - 1) * 100)


def results_table(bench):
    header = ["payload", "work", "-j", "subject", "median (min–max)", "baseline", "median (min–max)", "ratio",
              "ranges", "target"]
    lines = []
    for row in bench.rows:
        jobs = str(row.jobs) if bench.has_jobs or row.work in ("list", "GUI extract", "engine extract", "start-up") else "1 (no -j)"
        lines.append([row.case, row.work, jobs, row.subject.label, spread(row.subject.samples, row.per_call),
                      row.baseline.label, spread(row.baseline.samples, row.per_call), "%.2f" % row.ratio(),
                      noise_verdict(row), target_verdict(row)])
    return header, lines


def memory_table(bench):
    header = ["payload", "size", "work", "-j", "max RSS median (min–max)"]
    lines = []
    for case, work, jobs, median, low, high in bench.memory:
        lines.append([case, "%.1f MiB" % (bench.sizes[case] / MIB), work, str(jobs),
                      "%.1f MiB (%.1f–%.1f)" % (median, low, high)])
    return header, lines


def plain_table(header, lines):
    widths = [max(len(str(cell)) for cell in column) for column in zip(header, *lines)]
    rows = [header] + lines
    text = []
    for i, row in enumerate(rows):
        text.append("  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip())
        if i == 0:
            text.append("  ".join("-" * width for width in widths))
    return "\n".join(text)


def markdown_table(header, lines):
    text = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for line in lines:
        text.append("| " + " | ".join(str(cell).replace("|", "\\|") for cell in line) + " |")
    return "\n".join(text)


def machine():
    model = "unknown"
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return {"nproc": str(os.cpu_count()), "cpu": model, "kernel": platform.release()}


def load_note(bench):
    """The machine's load from before the run, and the CPU time other
    processes took during it: the bench's own work counts in neither."""
    text = "Load average (1 min) %.2f before the run, on %d cores." % (bench.load_before[0], bench.cores)
    elapsed = (bench.finished - bench.started).total_seconds()
    others = bench.others_cpu
    if others is not None and elapsed > 0:
        text += (" Other processes took %.0f s of CPU during the %.0f s run (%.2f cores on average; Wine's server and "
                 "the virtual display, when they run, count among them)." % (others, elapsed, others / elapsed))
    busy = bench.load_before[0] > 0.5 or (others is not None and elapsed > 0 and others / elapsed > 0.25)
    if busy:
        text += (" Other work was running on this machine, so these numbers are noisy: compare ratios within "
                 "this run only, read \"within noise\" as no finding, and re-run on a quiet machine for numbers "
                 "to keep.")
    else:
        text += " The machine was quiet."
    return text


def print_report(bench):
    print()
    print("Installer benchmark: %d runs of each case, interleaved; %d cores" % (bench.runs, bench.cores))
    print()
    print("Payloads:")
    for name, description, count, size in bench.descriptions:
        print("  %-9s %3d files, %8.1f MiB: %s" % (name, count, size / MIB, description))
    print()
    print(plain_table(*results_table(bench)))
    print()
    print("Peak memory (max RSS of the sfxpack process):")
    print(plain_table(*memory_table(bench)))
    print()
    print("Checks:")
    for what, passed in bench.checks:
        print("  %s  %s" % ("ok  " if passed else "FAIL", what))
    print()
    for note in bench.notes + [load_note(bench)]:
        print("Note: " + note)


def write_document(bench, path, command):
    info = machine()
    text = ["# Performance",
            "",
            "Written by the installer benchmark (`bench/`, see the README) from its last run. Ratios are medians "
            "of the subject over medians of the baseline, measured in the same run, interleaved "
            "(subject, baseline, subject, ...), %d run%s of each. The reference loops (`bench/reference_loops.cc`) "
            "use zlib alone with 256 KiB buffers on one thread; they read the installer's directory themselves "
            "and do not link the archive engine." % (bench.runs, "" if bench.runs == 1 else "s"),
            "",
            "- Command: `%s`" % command,
            "- Date: %s (UTC), %.0f s" % (bench.started.strftime("%Y-%m-%d %H:%M"),
                                          (bench.finished - bench.started).total_seconds()),
            "- Machine: `nproc` %s; CPU %s; kernel (`uname -r`) %s" % (info["nproc"], info["cpu"], info["kernel"]),
            "- %s" % load_note(bench),
            "",
            "## Payloads",
            "",
            "Generated by `bench_payload` from seed %d, the same bytes every run." % bench.args.seed,
            "",
            markdown_table(["payload", "files", "size", "what"],
                           [[n, str(c), "%.1f MiB" % (s / MIB), d] for n, d, c, s in bench.descriptions]),
            "",
            "## Time",
            "",
            markdown_table(*results_table(bench)),
            "",
            "## Peak memory",
            "",
            "Max RSS of the sfxpack process (`wait4`), per run.",
            "",
            markdown_table(*memory_table(bench)),
            "",
            "## Checks made by the run",
            "",
            ]
    text += ["- %s: %s" % (what, "passed" if passed else "FAILED") for what, passed in bench.checks]
    text += ["", "## Notes", ""] + ["- " + note for note in bench.notes] + [""]
    # The analysis is written by hand from the measurements and kept beside
    # the bench; every run carries it along under the figures.
    analysis = os.path.join(os.path.dirname(os.path.abspath(__file__)), "analysis.md")
    if os.path.exists(analysis):
        with open(analysis) as notes:
            text += [notes.read()]
    temporary = path + ".partial"
    with open(temporary, "x") as document:
        document.write("\n".join(text))
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--source", required=True, help="the source tree (for scripts/wine-session)")
    parser.add_argument("--sfxpack", required=True, help="the native sfxpack")
    parser.add_argument("--stub", required=True, help="the installer stub the installers are built with")
    parser.add_argument("--payload-tool", required=True, help="bench_payload")
    parser.add_argument("--reference", required=True, help="bench_reference")
    parser.add_argument("--measure", required=True, help="bench_measure")
    parser.add_argument("--retrying", required=True, help="bench_retrying_extract")
    parser.add_argument("--work", required=True, help="the bench's own work folder (emptied parts are its own)")
    parser.add_argument("--driver", help="bench_gui_driver.exe (BENCH_WINE=1)")
    parser.add_argument("--sfxpack-exe", help="the 64-bit sfxpack.exe (BENCH_WINE=1)")
    parser.add_argument("--seed", type=int, default=20261211)
    parser.add_argument("--smoke", action="store_true", help="small payloads and 3 runs: proves the bench runs")
    parser.add_argument("--doc", help="write the results into this Markdown file")
    parser.add_argument("--command", default="", help="the command that started the run, for the document")
    parser.add_argument("--keep", action="store_true", help="keep the payloads, installers and outputs")
    args = parser.parse_args()
    MEASURE_TOOL[0] = args.measure
    bench = None
    try:
        bench = Bench(args)
        if bench.wine and not (args.driver and args.sfxpack_exe):
            raise BenchError("BENCH_WINE=1 needs --driver and --sfxpack-exe")
        bench.run()
    except BenchError as error:
        print("bench: %s" % error, file=sys.stderr)
        if bench is not None and not args.keep:
            bench.clean()
        return 1
    if not args.keep:
        bench.clean()
    print_report(bench)
    if args.doc:
        try:
            write_document(bench, args.doc, args.command or " ".join(sys.argv))
        except OSError as error:
            print("bench: %s: cannot be written (%s)" % (error.filename, error.strerror), file=sys.stderr)
            return 1
        print("\nbench: wrote %s" % args.doc)
    return 0


if __name__ == "__main__":
    sys.exit(main())
