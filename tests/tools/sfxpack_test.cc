/*
 * Runs the built sfxpack program as a child process through its build, list, extract and verify
 * commands. Each test checks the exit code, the exact stdout and stderr text, and the files left
 * on disk. gtest constructs SfxpackTest afresh for every test, and its member initializers write a
 * stub and three inputs into a temporary folder. BuildArgs turns those files into a build command
 * line. Parameterized fixtures derived from it supply wrong command lines and the per-architecture
 * built-in stubs. On non-Windows hosts the signed tests sign installers through the source tree's
 * scripts and read the PE security directory to see where the signature lands.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

#include "tests/sfx/hand_archive.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_tool.h"
#include "tests/tools/test_stub.h"
#include "tests/tools/tool_code_page.h"

namespace {

// Every path this fixture hands out lies inside m_dir, so each test starts from its own fresh
// folder.
class SfxpackTest : public ::testing::Test {
 protected:
  // Runs the sfxpack binary whose location the build passes in SFXPACK_PATH, resolved through
  // BuiltProgramPath, and returns its exit code with the captured stdout and stderr.
  ToolRun Run(const std::vector<std::string>& args) { return RunTool(BuiltProgramPath(SFXPACK_PATH), args); }

  // A stub and three inputs; returns the build's arguments for `output`.
  std::vector<std::string> BuildArgs(const std::string& output) {
    // The input order is the archive's entry order: list expects alpha.txt as index 0, beta.bin as
    // 1 and empty.dat as 2, so reordering these changes the expected table and offsets.
    return {"build", "-o", output, "--stub", m_strStub, m_strA, m_strB, m_strEmpty};
  }

  // Must stay declared before the members below. Members are initialized in declaration order, and
  // each Put call writes into m_dir, so moving it later would use an unconstructed folder.
  TempDir m_dir;
  // MinimalStub gives 0x40 + 4 + 20 + 2 = 90 header bytes, and the filler is 23 + 300 characters,
  // so the stub is 413 bytes; that size is the offset of the first entry in list's table.
  std::string m_strStub = Put("stub.exe", MinimalStub("stub of the tool tests " + std::string(300, 's')));
  std::string m_strA = Put("alpha.txt", "alpha\n");
  // 200000 bytes from MixedContent with 11 as its second argument; later checks rebuild the
  // expected content with the same call, so the arguments must match there.
  std::string m_strB = Put("beta.bin", MixedContent(200000, 11));
  // A zero-length input, so the tests can check that an empty file still gets a row and comes back
  // as an empty file.
  std::string m_strEmpty = Put("empty.dat", "");
  // Only a path: no file is written here, so tests can check whether a build created it.
  std::string m_strOutput = m_dir.File("setup.exe");

 private:
  // Writes bytes to name inside m_dir and returns the full path, which lets each member above be
  // initialized in one expression.
  std::string Put(const std::string& name, const std::string& bytes) {
    WriteWholeFile(m_dir.File(name), bytes);
    return m_dir.File(name);
  }
};

TEST_F(SfxpackTest, HelpAndVersionSucceed) {
  ToolRun help = Run({"--help"});
  EXPECT_EQ(help.nExitCode, 0);
  // The usage line for build must appear verbatim somewhere in the general help on stdout.
  EXPECT_NE(help.strOut.find("sfxpack build [-q] [-j N] [--codepage N] -o OUTPUT [--stub STUB | --arch x86|x64] "
                             "[--any-payload] FILE|@LIST..."),
            std::string::npos);
  EXPECT_TRUE(help.strErr.empty());
  ToolRun version = Run({"--version"});
  EXPECT_EQ(version.nExitCode, 0);
  // The version output is compared whole, trailing newline included.
  EXPECT_EQ(version.strOut, "sfxpack 1.0.0.1\n");
}

// One wrong command line, together with the message expected after the "sfxpack: " prefix.
struct UsageCase {
  std::vector<std::string> args;
  const char* line;  // what stderr holds, after "sfxpack: "
};

// Parameterized over UsageCase; it inherits Run, so each case starts the tool afresh.
class SfxpackUsageTest : public SfxpackTest, public ::testing::WithParamInterface<UsageCase> {};

// Every command parses its command line alike: a wrong one is exit 2 and
// one line that names the option or command at fault.
TEST_P(SfxpackUsageTest, AWrongCommandLineExitsWith2AndOneLine) {
  ToolRun run = Run(GetParam().args);
  EXPECT_EQ(run.nExitCode, 2);
  EXPECT_EQ(run.strErr, "sfxpack: " + std::string(GetParam().line) + "\n");
  EXPECT_TRUE(run.strOut.empty());
}

// The cases cover a missing or unknown command, and unknown options before and after the command.
// Options appear as -xVALUE, --name=value and separate words. Other cases leave a value missing at
// the end of the line, give values out of range, or pass the wrong number of operands. Each
// message ends by naming the help to read.
INSTANTIATE_TEST_SUITE_P(
    Cases, SfxpackUsageTest,
    ::testing::Values(
        UsageCase{{}, "no command given (see sfxpack --help)"},
        UsageCase{{"pack"}, "unknown command pack; the commands are build, list, extract and verify (see sfxpack --help)"},
        UsageCase{{"--frobnicate"}, "unknown option --frobnicate before the COMMAND (see sfxpack --help)"},
        UsageCase{{"help", "pack"}, "help takes one COMMAND: build, list, extract or verify (see sfxpack --help)"},
        UsageCase{{"build", "--frobnicate", "-o", "x", "f"}, "build: unknown option --frobnicate (see sfxpack build --help)"},
        UsageCase{{"build", "--output=x", "--frobnicate=1", "f"},
                  "build: unknown option --frobnicate (see sfxpack build --help)"},
        UsageCase{{"extract", "-f", "x.exe", "d"}, "extract: unknown option -f (see sfxpack extract --help)"},
        UsageCase{{"list", "--all", "x.exe"}, "list: unknown option --all (see sfxpack list --help)"},
        UsageCase{{"verify", "-x", "x.exe"}, "verify: unknown option -x (see sfxpack verify --help)"},
        UsageCase{{"list", "-j", "2", "x.exe"}, "list: unknown option -j (see sfxpack list --help)"},
        UsageCase{{"verify", "--quiet=yes", "x.exe"}, "verify: option --quiet takes no value (see sfxpack verify --help)"},
        UsageCase{{"build", "--stub", "s", "f"}, "build: needs -o OUTPUT (see sfxpack build --help)"},
        UsageCase{{"build", "-o", "x", "--stub", "s", "--arch", "x64", "f"},
                  "build: takes --stub or --arch, not both (see sfxpack build --help)"},
        UsageCase{{"build", "-o", "x", "--arch=arm", "f"}, "build: --arch is x86 or x64, not arm (see sfxpack build --help)"},
        UsageCase{{"build", "-ox", "--stub", "s"}, "build: needs at least one FILE (see sfxpack build --help)"},
        UsageCase{{"build", "-o"}, "build: option -o needs a value (see sfxpack build --help)"},
        UsageCase{{"build", "f", "--output"}, "build: option --output needs a value (see sfxpack build --help)"},
        UsageCase{{"list"}, "list: needs exactly one ARCHIVE (see sfxpack list --help)"},
        UsageCase{{"extract", "a"}, "extract: needs ARCHIVE and DIR (see sfxpack extract --help)"},
        UsageCase{{"verify", "a", "b"}, "verify: needs exactly one ARCHIVE (see sfxpack verify --help)"},
        UsageCase{{"verify", "-j", "0", "a"}, "verify: -j takes a number of threads from 1 to 64, not 0 (see sfxpack verify --help)"},
        UsageCase{{"extract", "-jx", "a", "d"}, "extract: -j takes a number of threads from 1 to 64, not x (see sfxpack extract --help)"},
        UsageCase{{"build", "-o", "x", "--stub", "s", "f", "-j"}, "build: option -j needs a value (see sfxpack build --help)"},
        UsageCase{{"--version", "extra"}, "--version takes nothing after it, not extra (see sfxpack --help)"},
        UsageCase{{"build", "-o", "-", "--stub", "s", "f"},
                  "build: -o - is refused: the installer is written into a temporary file and put in place whole only "
                  "once it is complete, which standard output cannot be; name a file (./- for one named -) (see "
                  "sfxpack build --help)"}));

TEST_F(SfxpackTest, ACodePageItCannotConvertIsAUsageError) {
  // Each value must be refused with exit 2 before any archive is read. The file given is the stub,
  // which is no archive, yet the expected error is the usage line and not the exit-1
  // missing-trailer report.
  for (const char* value : {"437", "65001", "x"}) {
    ToolRun run = Run({"list", "--codepage", value, m_strStub});
    EXPECT_EQ(run.nExitCode, 2) << value;
    // CodePagesTaken supplies the platform's list, so the same expectation holds on Windows and
    // elsewhere.
    EXPECT_EQ(run.strErr, "sfxpack: list: --codepage takes " + CodePagesTaken() + ", not " + value +
                              " (see sfxpack list --help)\n");
  }
}

TEST_F(SfxpackTest, BuildsAnInstallerThatListsVerifiesAndExtracts) {
  ToolRun build = Run(BuildArgs(m_strOutput));
  ASSERT_EQ(build.nExitCode, 0) << build.strErr;
  EXPECT_TRUE(build.strErr.empty()) << "no progress bar when stderr is no terminal";
  // A finished build must leave no OUTPUT.partial beside the installer.
  EXPECT_FALSE(FileExists(m_strOutput + ".partial"));

  ToolRun list = Run({"list", m_strOutput});
  ASSERT_EQ(list.nExitCode, 0) << list.strErr;
  std::string installer = ReadWholeFile(m_strOutput);
  const std::string stub = ReadWholeFile(m_strStub);
  // The installer starts with the stub's bytes, unchanged.
  EXPECT_EQ(installer.compare(0, stub.size(), stub), 0);
  // Expected compressed sizes come from ZlibStream on the same contents, so the tool's stream for
  // each entry must have the same size as this helper's.
  uint32_t nAlphaStream = static_cast<uint32_t>(ZlibStream("alpha\n").size());
  uint32_t nBetaStream = static_cast<uint32_t>(ZlibStream(MixedContent(200000, 11)).size());
  // Offsets accumulate from the end of the stub. With the 413-byte stub, alpha.txt starts at 413,
  // beta.bin at 413 plus alpha's stream size, and empty.dat after both. The total row sums 6 +
  // 200000 + 0 = 200006 bytes and the three stream sizes, with the empty entry counting 8. The
  // code page line follows the totals.
  std::string expected = "index\tname\tsize\tcompressed\toffset\n0\talpha.txt\t6\t" + std::to_string(nAlphaStream) + "\t" + std::to_string(stub.size()) +
                         "\n1\tbeta.bin\t200000\t" + std::to_string(nBetaStream) + "\t" +
                         std::to_string(stub.size() + nAlphaStream) + "\n2\tempty.dat\t0\t8\t" +
                         std::to_string(stub.size() + nAlphaStream + nBetaStream) + "\ntotal\t3 files\t200006\t" +
                         std::to_string(nAlphaStream + nBetaStream + 8) + "\n" + CodePageLine(m_strOutput);
  EXPECT_EQ(list.strOut, expected);

  ToolRun verify = Run({"verify", m_strOutput});
  EXPECT_EQ(verify.nExitCode, 0) << verify.strErr;
  // verify prints one summary line with the entry count and nothing else on stdout.
  EXPECT_EQ(verify.strOut, m_strOutput + ": intact, 3 files\n");

  TempDir out;
  // Extraction into an existing empty folder; the empty entry must still produce a file.
  ToolRun extract = Run({"extract", m_strOutput, out.Path()});
  ASSERT_EQ(extract.nExitCode, 0) << extract.strErr;
  EXPECT_EQ(ReadWholeFile(out.File("alpha.txt")), "alpha\n");
  EXPECT_EQ(ReadWholeFile(out.File("beta.bin")), MixedContent(200000, 11));
  EXPECT_TRUE(FileExists(out.File("empty.dat")));
  EXPECT_EQ(ReadWholeFile(out.File("empty.dat")), "");
}

TEST_F(SfxpackTest, TheSameInputsGiveByteIdenticalInstallers) {
  ASSERT_EQ(Run(BuildArgs(m_strOutput)).nExitCode, 0);
  std::string second = m_dir.File("again.exe");
  ASSERT_EQ(Run(BuildArgs(second)).nExitCode, 0);
  // Two builds to different output names must be equal byte for byte, so the output name must not
  // enter the installer.
  EXPECT_EQ(ReadWholeFile(second), ReadWholeFile(m_strOutput));
  ASSERT_EQ(Run(BuildArgs(m_strOutput)).nExitCode, 0) << "rebuilding over an existing installer";
  // Writing over an existing installer must give the same bytes as writing a new file.
  EXPECT_EQ(ReadWholeFile(second), ReadWholeFile(m_strOutput));
}

// Entries are compressed and inflated on several threads with -j; the
// installer is the same, byte for byte, and so are the extracted files.
TEST_F(SfxpackTest, EveryNumberOfJobsGivesTheSameInstallerAndTheSameFiles) {
  // A fourth input makes four entries in all, so -j 8 runs with more threads than entries.
  std::string gamma = m_dir.File("gamma.txt");
  WriteWholeFile(gamma, MixedContent(90000, 12));
  std::vector<std::string> inputs = {m_strA, m_strB, m_strEmpty, gamma};
  std::string reference;
  for (const char* jobs : {"1", "2", "3", "8"}) {
    // Each job count gets its own output name, j1.exe to j8.exe, which the folder count at the end
    // relies on.
    std::string output = m_dir.File(std::string("j") + jobs + ".exe");
    std::vector<std::string> args = {"build", "-j", jobs, "-o", output, "--stub", m_strStub};
    args.insert(args.end(), inputs.begin(), inputs.end());
    ToolRun build = Run(args);
    ASSERT_EQ(build.nExitCode, 0) << build.strErr;
    // The first build, with -j 1, becomes the reference. An installer is never empty because it
    // starts with the stub, so this assignment runs once.
    if (reference.empty()) reference = ReadWholeFile(output);
    EXPECT_EQ(ReadWholeFile(output), reference) << "-j " << jobs;
    // verify and extract use the same number of threads as the build did.
    ToolRun verify = Run({"verify", "-j", jobs, output});
    EXPECT_EQ(verify.nExitCode, 0) << verify.strErr;
    TempDir out;
    ToolRun extract = Run({"extract", "-j", jobs, output, out.Path()});
    ASSERT_EQ(extract.nExitCode, 0) << extract.strErr;
    // Exactly the four entry names appear in DIR, with no leftover temporary file.
    EXPECT_EQ(ListFolder(out.Path()), (std::vector<std::string>{"alpha.txt", "beta.bin", "empty.dat", "gamma.txt"}));
    EXPECT_EQ(ReadWholeFile(out.File("beta.bin")), MixedContent(200000, 11));
    EXPECT_EQ(ReadWholeFile(out.File("gamma.txt")), MixedContent(90000, 12));
  }
  // m_dir holds stub.exe and the four inputs plus j1, j2, j3 and j8.exe: 5 + 4 = 9. setup.exe is
  // never built in this test.
  EXPECT_EQ(ListFolder(m_dir.Path()).size(), 9u) << "the four installers beside the inputs, no temporary file";
}

TEST_F(SfxpackTest, AFailedBuildLeavesTheExistingInstallerUntouched) {
  ASSERT_EQ(Run(BuildArgs(m_strOutput)).nExitCode, 0);
  // The bytes that every later failure in this test must leave unchanged.
  std::string good = ReadWholeFile(m_strOutput);

  std::string missing = m_dir.File("missing.txt");
  // The second input does not exist, so the build must fail with exit 1 without replacing
  // m_strOutput.
  ToolRun run = Run({"build", "-o", m_strOutput, "--stub", m_strStub, m_strA, missing});
  EXPECT_EQ(run.nExitCode, 1);
  // rfind(prefix, 0) == 0 tests that stderr starts with the prefix. The system's reason in
  // parentheses differs by platform, so only the text up to it is fixed.
  EXPECT_EQ(run.strErr.rfind("sfxpack: " + missing + ": cannot be opened (", 0), 0u) << run.strErr;
  // Exactly one line: the failure is reported once.
  EXPECT_EQ(std::count(run.strErr.begin(), run.strErr.end(), '\n'), 1);

  // A separate folder with its own copy of the good installer, used for the missing-stub case.
  TempDir blocked;
  std::string output = blocked.File("setup.exe");
  WriteWholeFile(output, good);
  // Here the stub is the file that cannot be opened.
  ToolRun noStub = Run({"build", "-o", output, "--stub", m_dir.File("nostub.exe"), m_strA});
  EXPECT_EQ(noStub.nExitCode, 1);
  EXPECT_EQ(noStub.strErr.rfind("sfxpack: " + m_dir.File("nostub.exe") + ": cannot be opened (", 0), 0u)
      << noStub.strErr;
  // The output's folder does not exist; the build must report that, and no installer may appear
  // there afterwards.
  ToolRun noFolder = Run({"build", "-o", m_dir.File("no-such-folder") + PathSeparator() + "setup.exe", "--stub",
                          m_strStub, m_strA});
  EXPECT_EQ(noFolder.nExitCode, 1);
  EXPECT_NE(noFolder.strErr.find("setup.exe: cannot be written: its folder does not exist\n"), std::string::npos)
      << noFolder.strErr;
  EXPECT_FALSE(FileExists(m_dir.File("no-such-folder") + PathSeparator() + "setup.exe"));

  // Neither installer changed, and no partial file remains after any of the three failures.
  EXPECT_EQ(ReadWholeFile(m_strOutput), good);
  EXPECT_EQ(ReadWholeFile(output), good);
  EXPECT_FALSE(FileExists(m_strOutput + ".partial"));
}

#if !defined(_WIN32)
TEST_F(SfxpackTest, ABuildFailingMidwayLeavesTheExistingInstallerUntouched) {
  ASSERT_EQ(Run(BuildArgs(m_strOutput)).nExitCode, 0);
  std::string good = ReadWholeFile(m_strOutput);
  // /proc/self/mem opens and reports a length of 0, but reading it at
  // offset 0 fails: the build stops after the stub and the first stream,
  // and the line blames the reading of that file, with the system's reason.
  ToolRun run = Run({"build", "-o", m_strOutput, "--stub", m_strStub, m_strA, "/proc/self/mem"});
  EXPECT_EQ(run.nExitCode, 1);
  // The line names the output first, then the input that failed, then the system's reason in
  // parentheses.
  EXPECT_EQ(run.strErr, "sfxpack: " + m_strOutput + ": /proc/self/mem: reading failed (Input/output error)\n");
  // The failure came after the stub and alpha.txt had been written, yet the old installer is
  // unchanged: the partial output never replaced it.
  EXPECT_EQ(ReadWholeFile(m_strOutput), good);
  EXPECT_EQ(ListFolder(m_dir.Path()), (std::vector<std::string>{"alpha.txt", "beta.bin", "empty.dat", "setup.exe",
                                                                "stub.exe"}))
      << "no temporary file left";
}
#endif

// ALPHA.TXT and alpha.txt come from different folders. The expected error shows that bare names
// clash regardless of case, and that the later input is the one blamed.
TEST_F(SfxpackTest, RefusesTwoInputsWithTheSameBareName) {
  TempDir other;
  std::string clash = other.File("ALPHA.TXT");
  WriteWholeFile(clash, "other alpha");
  ToolRun run = Run({"build", "-o", m_strOutput, "--stub", m_strStub, m_strA, clash});
  EXPECT_EQ(run.nExitCode, 1);
  EXPECT_EQ(run.strErr, "sfxpack: " + clash + ": its name is already taken by " + m_strA + "\n");
  // A refused build writes no installer at all.
  EXPECT_FALSE(FileExists(m_strOutput));
}

TEST_F(SfxpackTest, ReportsWhatIsNoArchive) {
  // The stub has no archive trailer, so list and verify report it with the same line.
  for (const char* command : {"list", "verify"}) {
    ToolRun run = Run({command, m_strStub});
    EXPECT_EQ(run.nExitCode, 1);
    EXPECT_EQ(run.strErr,
              "sfxpack: " + m_strStub + ": is not an installer archive: it does not end in an archive trailer\n");
  }
  ToolRun missing = Run({"list", m_dir.File("none.exe")});
  EXPECT_EQ(missing.nExitCode, 1);
  EXPECT_EQ(missing.strErr.rfind("sfxpack: " + m_dir.File("none.exe") + ": cannot be opened (", 0), 0u)
      << missing.strErr;
#if !defined(_WIN32)
  // Elsewhere the reason is the system's text for a missing file, which is stable enough to
  // compare in full.
  EXPECT_EQ(missing.strErr, "sfxpack: " + m_dir.File("none.exe") + ": cannot be opened (No such file or directory)\n");
#endif
  TempDir out;
  ToolRun extract = Run({"extract", m_strStub, out.Path()});
  // extract fails too; its message is not fixed here.
  EXPECT_EQ(extract.nExitCode, 1);
}

TEST_F(SfxpackTest, VerifyAndExtractFindADamagedEntry) {
  // An archive assembled by the test with the stub bytes "MZ", so one entry's stream can be
  // damaged before the bytes are written.
  HandArchive hand("MZ");
  hand.Add("good.txt", "good");
  HandEntry& bad = hand.Add("bad.bin", MixedContent(30000, 5));
  // Flipping bit 0x20 of the middle byte of bad.bin's compressed stream leaves the directory
  // readable but makes that entry's content wrong.
  bad.strStream[bad.strStream.size() / 2] ^= 0x20;
  std::string archive = m_dir.File("damaged.exe");
  WriteWholeFile(archive, hand.Bytes());

  ToolRun verify = Run({"verify", archive});
  EXPECT_EQ(verify.nExitCode, 1);
  // Searched for rather than compared whole, since further lines may follow the entry's own.
  EXPECT_NE(verify.strErr.find("sfxpack: " + archive + ": bad.bin: is damaged"), std::string::npos) << verify.strErr;
  EXPECT_TRUE(verify.strOut.empty());

  TempDir out;
  ToolRun extract = Run({"extract", archive, out.Path()});
  EXPECT_EQ(extract.nExitCode, 1);
  EXPECT_NE(extract.strErr.find("bad.bin: is damaged"), std::string::npos);
  // The good entry is extracted even though another fails, and the damaged one leaves no file
  // behind.
  EXPECT_EQ(ReadWholeFile(out.File("good.txt")), "good");
  EXPECT_FALSE(FileExists(out.File("bad.bin")));
}

TEST_F(SfxpackTest, ExtractCreatesTheFolderAndTakesTheNamedEntriesOnly) {
  ASSERT_EQ(Run(BuildArgs(m_strOutput)).nExitCode, 0);
  // Two folder levels that do not exist yet; extract must create both.
  std::string folder = m_dir.File("new") + PathSeparator() + "deeper";
  // BETA.BIN, given in capitals, still selects beta.bin, which keeps its stored name on disk.
  ToolRun run = Run({"extract", m_strOutput, folder, "BETA.BIN", "empty.dat"});
  ASSERT_EQ(run.nExitCode, 0) << run.strErr;
  EXPECT_EQ(run.strOut, m_strOutput + ": 2 files extracted to " + folder + "\n");
  EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{"beta.bin", "empty.dat"}));
  EXPECT_EQ(ReadWholeFile(folder + PathSeparator() + "beta.bin"), MixedContent(200000, 11));

  // alpha.txt is a valid name but gamma.txt is not. All names are checked before anything is
  // written, so the run fails without extracting alpha.txt.
  ToolRun unknown = Run({"extract", m_strOutput, folder, "alpha.txt", "gamma.txt"});
  EXPECT_EQ(unknown.nExitCode, 1);
  EXPECT_EQ(unknown.strErr, "sfxpack: " + m_strOutput + ": gamma.txt: the archive holds no entry of that name\n");
  EXPECT_FALSE(FileExists(folder + PathSeparator() + "alpha.txt")) << "nothing is extracted after a wrong name";

  ToolRun one = Run({"extract", m_strOutput, folder, "alpha.txt"});
  // The summary uses the singular for one file.
  EXPECT_EQ(one.strOut, m_strOutput + ": 1 file extracted to " + folder + "\n");
}

TEST_F(SfxpackTest, EachCommandHasItsHelp) {
  // Each command's help goes to stdout, starts with its own usage line and exits 0.
  for (const char* command : {"build", "list", "extract", "verify"}) {
    ToolRun help = Run({command, "--help"});
    EXPECT_EQ(help.nExitCode, 0) << command;
    EXPECT_EQ(help.strOut.rfind(std::string("usage: sfxpack ") + command, 0), 0u) << help.strOut;
    EXPECT_TRUE(help.strErr.empty());
  }
}

// An archive without entries is no installer: the installer itself calls
// it "no data". list shows the empty table but says so; all three fail.
TEST_F(SfxpackTest, AnArchiveWithoutEntriesFails) {
  // A stub followed only by the archive structure, with no entry added.
  HandArchive hand("MZ");
  std::string empty = m_dir.File("empty.exe");
  WriteWholeFile(empty, hand.Bytes());
  const std::string line = "sfxpack: " + empty + ": is an installer archive without entries\n";
  ToolRun list = Run({"list", empty});
  EXPECT_EQ(list.nExitCode, 1);
  // list still prints the header, a zero total row and the code page line on stdout, then fails
  // with the error on stderr.
  EXPECT_EQ(list.strOut, "index\tname\tsize\tcompressed\toffset\ntotal\t0 files\t0\t0\n" + CodePageLine(empty));
  EXPECT_EQ(list.strErr, line);
  TempDir out;
  // verify and extract fail with the same line as list, and they print nothing on stdout.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"verify", empty}, std::vector<std::string>{"extract", empty, out.Path()}}) {
    ToolRun run = Run(args);
    EXPECT_EQ(run.nExitCode, 1) << args[0];
    EXPECT_EQ(run.strErr, line) << args[0];
    EXPECT_TRUE(run.strOut.empty()) << args[0];
  }
  // extract must not write anything into DIR.
  EXPECT_TRUE(ListFolder(out.Path()).empty());
}

// A damaged entry never takes the place of the user's file of that name.
TEST_F(SfxpackTest, ADamagedEntryLeavesTheExistingFileAsItWas) {
  HandArchive hand("MZ");
  hand.Add("good.txt", "good");
  HandEntry& bad = hand.Add("notes.txt", MixedContent(30000, 5));
  // The same bit flip as in the earlier damage test, here on an entry whose name the user already
  // has.
  bad.strStream[bad.strStream.size() / 2] ^= 0x20;
  std::string archive = m_dir.File("damaged.exe");
  WriteWholeFile(archive, hand.Bytes());
  TempDir out;
  // The user's file carrying the damaged entry's name exists before extraction.
  WriteWholeFile(out.File("notes.txt"), "the user's own notes");
  ToolRun run = Run({"extract", archive, out.Path()});
  EXPECT_EQ(run.nExitCode, 1);
  EXPECT_EQ(ReadWholeFile(out.File("notes.txt")), "the user's own notes");
  // Only good.txt joins the user's file; no half-written copy remains under any other name.
  EXPECT_EQ(ListFolder(out.Path()), (std::vector<std::string>{"good.txt", "notes.txt"}));
}

// DIR holds the archive and an entry has its name: that entry is refused,
// the archive stays whole, and every other entry is extracted.
TEST_F(SfxpackTest, AnEntryNamedLikeTheArchiveInItsFolderIsRefused) {
  TempDir folder;
  std::string archive = folder.File("setup.exe");
  // The entry setup.exe matches the archive's own file name inside DIR.
  HandArchive hand("MZ stub");
  hand.Add("before.txt", "before");
  hand.Add("setup.exe", "would overwrite the archive");
  hand.Add("after.txt", "after");
  std::string bytes = hand.Bytes();
  WriteWholeFile(archive, bytes);
  ToolRun run = Run({"extract", archive, folder.Path()});
  EXPECT_EQ(run.nExitCode, 1);
  // One error line names the refused entry and the reason. before.txt and after.txt show that
  // extraction went on past it.
  EXPECT_EQ(run.strErr, "sfxpack: " + archive + ": setup.exe: is the archive being read, which the entry would replace\n");
  // The archive on disk keeps every byte.
  EXPECT_EQ(ReadWholeFile(archive), bytes);
  EXPECT_EQ(ReadWholeFile(folder.File("before.txt")), "before");
  EXPECT_EQ(ReadWholeFile(folder.File("after.txt")), "after");
}

// A file the user keeps under OUTPUT.partial, or any temporary-looking
// name, is neither overwritten nor removed by a build.
TEST_F(SfxpackTest, ABuildNeverTouchesAFileOfTheUsersBesideOutput) {
  // Names a temporary file might take: OUTPUT.partial and a numbered variant of it.
  WriteWholeFile(m_strOutput + ".partial", "the user's own file");
  WriteWholeFile(m_strOutput + ".~0.partial", "another file of the user's");
  ASSERT_EQ(Run(BuildArgs(m_strOutput)).nExitCode, 0);
  EXPECT_EQ(ReadWholeFile(m_strOutput + ".partial"), "the user's own file");
  EXPECT_EQ(ReadWholeFile(m_strOutput + ".~0.partial"), "another file of the user's");
  // A failed build must not clean these files up either.
  ToolRun failed = Run({"build", "-o", m_strOutput, "--stub", m_strStub, m_dir.File("missing.txt")});
  EXPECT_EQ(failed.nExitCode, 1);
  EXPECT_EQ(ReadWholeFile(m_strOutput + ".partial"), "the user's own file");
  EXPECT_EQ(ReadWholeFile(m_strOutput + ".~0.partial"), "another file of the user's");
}

// One architecture case: the --arch words to pass, the architecture name used in messages, and the
// path the build gives for that stub.
struct BuiltInStubCase {
  std::vector<std::string> archOption;  // empty: the default architecture
  const char* arch;
  // The stub built into the tool; empty when the build had none (a native
  // build without the Windows builds).
  const char* stubPath;
};

class SfxpackBuiltInStubTest : public SfxpackTest, public ::testing::WithParamInterface<BuiltInStubCase> {};

// Without --stub the installer starts with the stub built into the tool for
// the chosen architecture; a tool built without that stub says so, names
// --stub, and writes nothing.
TEST_P(SfxpackBuiltInStubTest, BuildsFromTheStubBuiltIntoTheTool) {
  // An empty path selects the failure branch below.
  const std::string stubPath = GetParam().stubPath;
  std::vector<std::string> args = {"build", "-o", m_strOutput};
  // The --arch words, if any, go after -o and before the payload arguments.
  args.insert(args.end(), GetParam().archOption.begin(), GetParam().archOption.end());
  args.insert(args.end(), {"--any-payload", m_strA});
  ToolRun build = Run(args);
  // Expected failure: the tool names the missing built-in stub, points at --stub, and writes no
  // installer.
  if (stubPath.empty()) {
    EXPECT_EQ(build.nExitCode, 1);
    const std::string line =
        "sfxpack: " + m_strOutput + ": this sfxpack has no built-in " + GetParam().arch + " stub; name one with --stub STUB\n";
    EXPECT_NE(build.strErr.find(line), std::string::npos) << build.strErr;
    EXPECT_FALSE(FileExists(m_strOutput));
    return;
  }
  ASSERT_EQ(build.nExitCode, 0) << build.strErr;
  // The embedded stub is read from where the build placed it, so it can be compared with the
  // installer's head.
  const std::string stub = ReadWholeFile(BuiltProgramPath(stubPath));
  const std::string installer = ReadWholeFile(m_strOutput);
  // An empty stub would make the prefix check below pass trivially.
  ASSERT_GT(stub.size(), 0u);
  EXPECT_EQ(installer.compare(0, stub.size(), stub), 0) << "the installer starts with the " << GetParam().arch << " stub";
  ToolRun list = Run({"list", m_strOutput});
  ASSERT_EQ(list.nExitCode, 0) << list.strErr;
  // alpha.txt is the only entry, with size 6, and its offset, which equals the stub's size, ends
  // the row.
  EXPECT_NE(list.strOut.find("\n0\talpha.txt\t6\t"), std::string::npos) << list.strOut;
  EXPECT_NE(list.strOut.find("\t" + std::to_string(stub.size()) + "\n"), std::string::npos) << list.strOut;
}

// The first case passes no --arch and expects x86, so x86 is the default.
INSTANTIATE_TEST_SUITE_P(Architectures, SfxpackBuiltInStubTest,
                         ::testing::Values(BuiltInStubCase{{}, "x86", BX_EMBEDDED_STUB_X86},
                                           BuiltInStubCase{{"--arch", "x86"}, "x86", BX_EMBEDDED_STUB_X86},
                                           BuiltInStubCase{{"--arch", "x64"}, "x64", BX_EMBEDDED_STUB_X64}));

#if !defined(_WIN32)
// Installers signed as a publisher signs them: osslsigncode with a
// throwaway certificate made for the test (the build's own scripts). The
// signature appends a certificate table behind the trailer; sfxpack reads
// the archive in front of it and names the signer, and osslsigncode, the
// independent judge of the signature, accepts the file until a byte of the
// payload changes. They need the real stubs, so a native build without the
// Windows builds (whose sfxpack has none) skips them, saying so; the
// bootstrap installs osslsigncode, so a missing signer is a failure
// (sign-installer names a missing osslsigncode).
const char kSignerName[] = "Signing Test Publisher";

// Reads four bytes starting at at as a little-endian unsigned value; the bytes 40 00 00 00 give
// 0x40. The loop runs from the highest byte down, shifting each earlier byte up by 8 bits. Four
// bytes must exist from at onward.
uint32_t Uint32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The security directory (data directory entry 4) of a PE file, read as the
// PE format places it: {file offset, size}.
std::pair<uint32_t, uint32_t> SecurityDirectory(const std::string& pe) {
  // The DOS header's field at 0x3C holds the offset of the PE signature.
  uint32_t nNt = Uint32At(pe, 0x3C);
  // The optional header begins after the 4-byte signature and the 20-byte file header. With
  // MinimalStub's layout that is 0x40 + 24 = 88.
  uint32_t nOptional = nNt + 24;
  // Magic 0x20B, stored low byte first, marks PE32+; anything else is read with the PE32 layout.
  bool bPe32Plus = static_cast<unsigned char>(pe[nOptional]) == 0x0B && pe[nOptional + 1] == 0x02;
  // Data directories start 96 bytes into a PE32 optional header and 112 into a PE32+ one. Each
  // entry takes 8 bytes, so entry 4 lies 32 bytes further on.
  uint32_t nEntry = nOptional + (bPe32Plus ? 112 : 96) + 4 * 8;
  // For this directory the first field is a file offset, not a relative virtual address.
  return {Uint32At(pe, nEntry), Uint32At(pe, nEntry + 4)};
}

// SetUp skips the test when the tool has no stub for the architecture. Otherwise it makes a
// certificate and key in m_keys, which later calls read as cert.pem and key.pem.
class SfxpackSignedTest : public SfxpackTest, public ::testing::WithParamInterface<BuiltInStubCase> {
 protected:
  void SetUp() override {
    if (std::string(GetParam().stubPath).empty()) {
      GTEST_SKIP() << "this sfxpack has no built-in " << GetParam().arch
                   << " stub to sign: a native build without the Windows builds (make test has them)";
    }
    // Certificate creation must succeed before any test body runs; a failure here stops the test.
    ToolRun certificate = Script("test-certificate", {m_keys.Path(), kSignerName});
    ASSERT_EQ(certificate.nExitCode, 0) << certificate.strErr;
  }

  // Runs one of the build's scripts.
  ToolRun Script(const std::string& name, const std::vector<std::string>& args) {
    // Scripts are found under BX_SOURCE_DIR, or under the current directory when it is unset.
    const char* source = std::getenv("BX_SOURCE_DIR");
    std::vector<std::string> command = {std::string(source != nullptr ? source : ".") + "/scripts/" + name};
    command.insert(command.end(), args.begin(), args.end());
    // The script runs through /bin/sh as its first argument, so the script file need not be
    // executable.
    return RunTool("/bin/sh", command);
  }
  int OsslsigncodeVerify(const std::string& file) {
    // The paths arrive as $1 and $2, after sh fills $0, so they are passed as separate arguments
    // and never parsed as shell text. The quotes keep paths with spaces whole.
    const char kVerify[] = "osslsigncode verify -CAfile \"$1\" -in \"$2\"";
    // Only the exit code matters: 0 means the signature checked out against the test certificate.
    return RunTool("/bin/sh", {"-c", kVerify, "sh", m_keys.File("cert.pem"), file}).nExitCode;
  }

  // Holds the certificate and key made in SetUp.
  TempDir m_keys;
};

TEST_P(SfxpackSignedTest, ASignedInstallerListsVerifiesAndExtractsAsTheUnsignedOne) {
  std::string unsignedPath = m_dir.File("unsigned.exe");
  std::string signedPath = m_dir.File("signed.exe");
  // The unsigned installer from the built-in stub, with the same three inputs as the fixture's
  // build.
  ToolRun build = Run({"build", "-o", unsignedPath, "--arch", GetParam().arch, "--any-payload", m_strA, m_strB, m_strEmpty});
  ASSERT_EQ(build.nExitCode, 0) << build.strErr;
  // The script takes the certificate, the key, the input and the output, in that order.
  ToolRun sign = Script("sign-installer", {m_keys.File("cert.pem"), m_keys.File("key.pem"), unsignedPath, signedPath});
  ASSERT_EQ(sign.nExitCode, 0) << sign.strErr;
  EXPECT_EQ(sign.strOut, "signed " + signedPath + "\n");
  EXPECT_EQ(OsslsigncodeVerify(signedPath), 0) << "the signature holds";

  // The certificate table begins right where the unsigned installer ended.
  const std::string before = ReadWholeFile(unsignedPath);
  const std::string after = ReadWholeFile(signedPath);
  const size_t nStub = ReadWholeFile(BuiltProgramPath(GetParam().stubPath)).size();
  // The test expects the unsigned installer's length, where the certificate table will begin, to
  // be a multiple of 8.
  EXPECT_EQ(before.size() % 8, 0u);
  ASSERT_GT(after.size(), before.size());
  // An unsigned installer carries an empty security directory: offset 0, size 0.
  EXPECT_EQ(SecurityDirectory(before), std::make_pair(0u, 0u));
  // After signing, the directory starts exactly at the old end of the file and covers every added
  // byte. For example, a 100000-byte installer grown to 103000 bytes reads {100000, 3000}.
  EXPECT_EQ(SecurityDirectory(after), std::make_pair(static_cast<uint32_t>(before.size()),
                                                     static_cast<uint32_t>(after.size() - before.size())));
  // From the end of the stub to the old end of the file the bytes are identical; only the stub's
  // part, which holds the headers, may differ.
  EXPECT_TRUE(after.compare(nStub, before.size() - nStub, before, nStub, before.size() - nStub) == 0)
      << "the archive is untouched by the signing";

  ToolRun listUnsigned = Run({"list", unsignedPath});
  ToolRun listSigned = Run({"list", signedPath});
  ASSERT_EQ(listSigned.nExitCode, 0) << listSigned.strErr;
  EXPECT_EQ(std::count(listUnsigned.strOut.begin(), listUnsigned.strOut.end(), '\n'), 6)
      << "header, 3 entries, totals, code page";
  const std::string signerLine = signedPath + ": signed by " + kSignerName + " (the signature is not checked)\n";
  std::string listedUnsigned = listUnsigned.strOut;
  // The code page line contains the archive's path, so it is swapped for the signed file's line
  // before comparing.
  listedUnsigned.replace(listedUnsigned.find(CodePageLine(unsignedPath)), CodePageLine(unsignedPath).size(),
                         CodePageLine(signedPath));
  // The signed listing equals the unsigned one plus a single signer line at the end.
  EXPECT_EQ(listSigned.strOut, listedUnsigned + signerLine);

  ToolRun verify = Run({"verify", signedPath});
  EXPECT_EQ(verify.nExitCode, 0) << verify.strErr;
  // verify adds the same signer line, while the unsigned installer gets none.
  EXPECT_EQ(verify.strOut, signedPath + ": intact, 3 files\n" + signerLine);
  ToolRun verifyUnsigned = Run({"verify", unsignedPath});
  EXPECT_EQ(verifyUnsigned.strOut, unsignedPath + ": intact, 3 files\n");

  TempDir out;
  ToolRun extract = Run({"extract", signedPath, out.Path()});
  ASSERT_EQ(extract.nExitCode, 0) << extract.strErr;
  EXPECT_EQ(ReadWholeFile(out.File("alpha.txt")), "alpha\n");
  EXPECT_EQ(ReadWholeFile(out.File("beta.bin")), MixedContent(200000, 11));
  EXPECT_TRUE(FileExists(out.File("empty.dat")));
  EXPECT_EQ(ReadWholeFile(out.File("empty.dat")), "");
}

TEST_P(SfxpackSignedTest, AByteChangedInThePayloadAfterSigningIsFoundByBoth) {
  std::string unsignedPath = m_dir.File("unsigned.exe");
  std::string signedPath = m_dir.File("signed.exe");
  // Only alpha.txt and beta.bin are packed, so beta.bin is the second entry.
  ASSERT_EQ(Run({"build", "-o", unsignedPath, "--arch", GetParam().arch, "--any-payload", m_strA, m_strB}).nExitCode, 0);
  ASSERT_EQ(Script("sign-installer", {m_keys.File("cert.pem"), m_keys.File("key.pem"), unsignedPath, signedPath})
                .nExitCode,
            0);
  // The middle of beta.bin's stream, from the directory as built.
  const size_t nStub = ReadWholeFile(BuiltProgramPath(GetParam().stubPath)).size();
  const size_t nBetaOffset = nStub + ZlibStream("alpha\n").size();
  std::string bytes = ReadWholeFile(signedPath);
  bytes[nBetaOffset + ZlibStream(MixedContent(200000, 11)).size() / 2] ^= 0x01;
  std::string damaged = m_dir.File("damaged.exe");
  WriteWholeFile(damaged, bytes);

  // Both checks must notice: the signature fails, and verify names the entry.
  EXPECT_NE(OsslsigncodeVerify(damaged), 0) << "the signature no longer matches";
  ToolRun verify = Run({"verify", damaged});
  EXPECT_EQ(verify.nExitCode, 1);
  EXPECT_NE(verify.strErr.find("sfxpack: " + damaged + ": beta.bin: is damaged"), std::string::npos) << verify.strErr;
  // verify also ends with an overall not-intact line, and it writes nothing to stdout.
  EXPECT_NE(verify.strErr.find("sfxpack: " + damaged + ": is not intact\n"), std::string::npos) << verify.strErr;
  EXPECT_TRUE(verify.strOut.empty()) << verify.strOut;
}

// x64 runs first here; the lambda names each instance after its architecture, so the test names
// end in x64 and x86.
INSTANTIATE_TEST_SUITE_P(Architectures, SfxpackSignedTest,
                         ::testing::Values(BuiltInStubCase{{}, "x64", BX_EMBEDDED_STUB_X64},
                                           BuiltInStubCase{{}, "x86", BX_EMBEDDED_STUB_X86}),
                         [](const ::testing::TestParamInfo<BuiltInStubCase>& info) {
                           return std::string(info.param.arch);
                         });
#endif

}  // namespace
