// sfxpack against what only a POSIX system puts in its way: symbolic
// links, named pipes, devices, backslashes inside file names and signals.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/tools/test_stub.h"
#include "tests/sfx/hand_archive.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_tool.h"

namespace {

class SfxpackPosixTest : public ::testing::Test {
 protected:
  ToolRun Run(const std::vector<std::string>& args) { return RunTool(SFXPACK_PATH, args); }

  std::string Put(const TempDir& dir, const std::string& name, const std::string& bytes) {
    WriteWholeFile(dir.File(name), bytes);
    return dir.File(name);
  }

  TempDir m_dir;
  std::string m_strStub = Put(m_dir, "stub.exe", MinimalStub("stub " + std::string(100, 's')));
};

// A replaced OUTPUT keeps its permission bits; a new one gets the umask's,
// as any new file.
TEST_F(SfxpackPosixTest, AReplacedOutputKeepsItsPermissions) {
  std::string input = Put(m_dir, "a.txt", "a");
  for (mode_t mode : {0600, 0750, 0644, 0444}) {
    std::string output = m_dir.File("kept.exe");
    WriteWholeFile(output, "the older installer");
    ASSERT_EQ(chmod(output.c_str(), mode), 0);
    ToolRun build = Run({"build", "-o", output, "--stub", m_strStub, input});
    ASSERT_EQ(build.nExitCode, 0) << build.strErr;
    struct stat info;
    ASSERT_EQ(stat(output.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
    unlink(output.c_str());
  }
  mode_t umaskNow = umask(0);
  umask(umaskNow);
  std::string fresh = m_dir.File("new.exe");
  ToolRun build = Run({"build", "-o", fresh, "--stub", m_strStub, input});
  ASSERT_EQ(build.nExitCode, 0) << build.strErr;
  struct stat info;
  ASSERT_EQ(stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0666 & ~umaskNow);
}

// @- reads the list of inputs from standard input, as zip -@ does.
TEST_F(SfxpackPosixTest, AtDashReadsTheListFromStandardInput) {
  std::string a = Put(m_dir, "a.txt", "a"), b = Put(m_dir, "b.txt", "b");
  std::string list = Put(m_dir, "inputs.lst", a + "\n" + b + "\n");
  std::string output = m_dir.File("setup.exe");
  // The child inherits standard input: the list file, for this one run.
  int saved = dup(0);
  int listFd = open(list.c_str(), O_RDONLY);
  ASSERT_GE(listFd, 0);
  dup2(listFd, 0);
  close(listFd);
  ToolRun build = Run({"build", "-o", output, "--stub", m_strStub, "@-"});
  dup2(saved, 0);
  close(saved);
  ASSERT_EQ(build.nExitCode, 0) << build.strErr;
  ToolRun listed = Run({"list", "-q", output});
  EXPECT_EQ(listed.strOut.substr(0, 8), "0\ta.txt\t");
  EXPECT_NE(listed.strOut.find("\n1\tb.txt\t"), std::string::npos) << listed.strOut;
}

// Names with control characters (an escape sequence, a bell) reach the
// terminal escaped as \xNN: in an error line, in list's lines and in the
// build's summary.
TEST_F(SfxpackPosixTest, ControlCharactersInNamesArePrintedEscaped) {
  const std::string odd = "red\x1b[31m\x07";
  const std::string shown = "red\\x1B[31m\\x07";
  ASSERT_TRUE(MakeFolder(m_dir.File(odd)));
  ToolRun folder = Run({"build", "-o", m_dir.File("setup.exe"), "--stub", m_strStub, m_dir.File(odd)});
  EXPECT_EQ(folder.nExitCode, 1);
  EXPECT_EQ(folder.strErr.rfind("sfxpack: " + m_dir.File(shown) + ": is a folder", 0), 0u) << folder.strErr;
  EXPECT_EQ(folder.strErr.find('\x1b'), std::string::npos);

  std::string input = Put(m_dir, "a.txt", "a");
  std::string output = m_dir.File(odd + ".exe");
  ToolRun build = Run({"build", "-o", output, "--stub", m_strStub, input});
  ASSERT_EQ(build.nExitCode, 0) << build.strErr;
  EXPECT_EQ(build.strOut, input + ": stored as a.txt\n" + m_dir.File(shown + ".exe") + ": 1 file\n");
  ToolRun list = Run({"list", output});
  ASSERT_EQ(list.nExitCode, 0) << list.strErr;
  EXPECT_NE(list.strOut.find("\n" + m_dir.File(shown + ".exe") + ": names read in code page 1252\n"),
            std::string::npos)
      << list.strOut;
  EXPECT_EQ(list.strOut.find('\x1b'), std::string::npos);
  EXPECT_EQ(list.strOut.find('\x07'), std::string::npos);
}

// A link in DIR named like an entry is replaced itself; the file it points
// to, outside DIR, is not touched, and a dangling link creates nothing.
TEST_F(SfxpackPosixTest, ExtractReplacesALinkNeverItsTarget) {
  HandArchive hand("MZ");
  hand.Add("linked.txt", "from the archive");
  hand.Add("dangling.txt", "also from the archive");
  std::string archive = Put(m_dir, "setup.exe", hand.Bytes());
  TempDir outside, out;
  std::string target = Put(outside, "precious.txt", "outside DIR");
  ASSERT_EQ(symlink(target.c_str(), out.File("linked.txt").c_str()), 0);
  ASSERT_EQ(symlink(outside.File("created.txt").c_str(), out.File("dangling.txt").c_str()), 0);

  ToolRun run = Run({"extract", archive, out.Path()});
  ASSERT_EQ(run.nExitCode, 0) << run.strErr;
  EXPECT_EQ(ReadWholeFile(target), "outside DIR");
  EXPECT_EQ(ListFolder(outside.Path()), std::vector<std::string>{"precious.txt"});
  struct stat info;
  ASSERT_EQ(lstat(out.File("linked.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode)) << "the link itself was replaced by the entry";
  EXPECT_EQ(ReadWholeFile(out.File("linked.txt")), "from the archive");
  EXPECT_EQ(ReadWholeFile(out.File("dangling.txt")), "also from the archive");
}

// A link named OUTPUT.partial is left alone, and OUTPUT becomes a file.
TEST_F(SfxpackPosixTest, ABuildNeverWritesThroughALinkBesideOutput) {
  TempDir outside;
  std::string foreign = Put(outside, "foreign.txt", "not the build's");
  std::string output = m_dir.File("out.exe");
  ASSERT_EQ(symlink(foreign.c_str(), (output + ".partial").c_str()), 0);
  ASSERT_EQ(symlink(foreign.c_str(), (output + ".~0.partial").c_str()), 0);
  std::string input = Put(m_dir, "a.txt", "a");
  ToolRun run = Run({"build", "-o", output, "--stub", m_strStub, input});
  ASSERT_EQ(run.nExitCode, 0) << run.strErr;
  EXPECT_EQ(ReadWholeFile(foreign), "not the build's");
  struct stat info;
  ASSERT_EQ(lstat(output.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  ASSERT_EQ(lstat((output + ".partial").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

struct NotAFileCase {
  const char* what;
  bool bArchive;  // true: the path is given as ARCHIVE, false: as a build input
};

class SfxpackNotAFileTest : public SfxpackPosixTest, public ::testing::WithParamInterface<NotAFileCase> {};

// Pipes and devices are refused at once: nothing waits for a writer,
// nothing reads /dev/zero for ever.
TEST_P(SfxpackNotAFileTest, IsRefusedAtOnceAsNoRegularFile) {
  std::string path = GetParam().what;
  if (path == "fifo") {
    path = m_dir.File("pipe");
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
  }
  std::string output = m_dir.File("x.exe");
  std::vector<std::vector<std::string>> commands;
  if (GetParam().bArchive) {
    commands = {{"list", path}, {"verify", path}, {"extract", path, m_dir.Path()}};
  } else {
    commands = {{"build", "-o", output, "--stub", m_strStub, path}};
  }
  for (const std::vector<std::string>& args : commands) {
    ToolRun run = Run(args);
    EXPECT_EQ(run.nExitCode, 1) << args[0];
    EXPECT_EQ(run.strErr, "sfxpack: " + path + ": cannot be opened (not a regular file)\n") << args[0];
  }
  EXPECT_FALSE(FileExists(output));
}

INSTANTIATE_TEST_SUITE_P(Cases, SfxpackNotAFileTest,
                         ::testing::Values(NotAFileCase{"fifo", true}, NotAFileCase{"/dev/zero", true},
                                           NotAFileCase{"fifo", false}, NotAFileCase{"/dev/zero", false}));

// A backslash is part of a POSIX file name: such a file cannot become an
// entry (no Windows folder could hold it), and the file x/y.txt that the
// name would mean on Windows is not packed in its place.
TEST_F(SfxpackPosixTest, ABackslashInAnInputNameIsRefusedNotTranslated) {
  ASSERT_EQ(mkdir(m_dir.File("x").c_str(), 0777), 0);
  Put(m_dir, "x/y.txt", "the other file");
  std::string odd = Put(m_dir, "x\\y.txt", "a name with a backslash");
  std::string output = m_dir.File("out.exe");
  ToolRun run = Run({"build", "-o", output, "--stub", m_strStub, odd});
  EXPECT_EQ(run.nExitCode, 1);
  EXPECT_EQ(run.strErr, "sfxpack: " + odd + ": its name holds a character Windows does not allow in file names\n");
  EXPECT_FALSE(FileExists(output));
}

TEST_F(SfxpackPosixTest, ReportsTheSystemsReasonForAFolderItCannotWriteInto) {
  std::string input = Put(m_dir, "a.txt", "a");
  std::string longName(300, 'n');
  ToolRun tooLong = Run({"build", "-o", m_dir.File(longName), "--stub", m_strStub, input});
  EXPECT_EQ(tooLong.nExitCode, 1);
  EXPECT_NE(tooLong.strErr.find("(File name too long)"), std::string::npos) << tooLong.strErr;
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders: the read-only case cannot be shown";
  TempDir readOnly;
  ASSERT_EQ(chmod(readOnly.Path().c_str(), 0555), 0);
  ToolRun denied = Run({"build", "-o", readOnly.File("out.exe"), "--stub", m_strStub, input});
  chmod(readOnly.Path().c_str(), 0755);
  EXPECT_EQ(denied.nExitCode, 1);
  EXPECT_NE(denied.strErr.find("(Permission denied)"), std::string::npos) << denied.strErr;
}

// Content for the interrupt tests: large enough that the work takes a
// while, cheap to make.
std::string LargeContent(unsigned seed) {
  std::string block = MixedContent(1 << 20, seed);
  std::string content;
  for (int i = 0; i < 48; ++i) content += block;
  return content;
}

struct SignalCase {
  int nSignal;
  int nExitCode;
  int nJobs;  // -j N
};

class SfxpackSignalTest : public SfxpackPosixTest, public ::testing::WithParamInterface<SignalCase> {};

// Interrupted while its temporary files exist: with one job the installer's
// own, with two the entries' as well, which the workers are filling. Every
// one is removed, the older OUTPUT stays exactly as it was, and the tool
// ends with 128 + the signal.
TEST_P(SfxpackSignalTest, AnInterruptedBuildLeavesTheOlderInstallerAndNoTemporaryFile) {
  std::string output = Put(m_dir, "setup.exe", "the older installer");
  std::vector<std::string> args = {"build", "-j", std::to_string(GetParam().nJobs), "-o", output, "--stub", m_strStub};
  const std::vector<std::string> inputs = {"one.bin", "two.bin", "three.bin"};
  for (unsigned i = 0; i < inputs.size(); ++i) args.push_back(Put(m_dir, inputs[i], LargeContent(i + 1)));
  // The installer's temporary file is made first (.~0); with -j 2 an
  // entry's (.~1) follows as soon as a worker begins.
  std::string awaited = output + (GetParam().nJobs == 1 ? ".~0.partial" : ".~1.partial");
  InterruptedRun run = RunToolAndSignal(SFXPACK_PATH, args, [&] { return FileExists(awaited); }, GetParam().nSignal);
  ASSERT_TRUE(run.bSignalled) << "the build ended before " << awaited << " appeared";
  EXPECT_EQ(run.run.nExitCode, GetParam().nExitCode);
  EXPECT_EQ(run.run.strErr, "sfxpack: " + output + ": interrupted; nothing was written and OUTPUT is as it was\n");
  EXPECT_EQ(ReadWholeFile(output), "the older installer");
  EXPECT_EQ(ListFolder(m_dir.Path()),
            (std::vector<std::string>{"one.bin", "setup.exe", "stub.exe", "three.bin", "two.bin"}))
      << "no temporary file left";
}

// Interrupted while an entry is being inflated: no entry is left cut short
// under its final name; each file is the older one or the whole entry.
TEST_P(SfxpackSignalTest, AnInterruptedExtractionLeavesEveryFileWholeOrAsItWas) {
  HandArchive hand("MZ");
  const std::vector<std::string> names = {"one.bin", "two.bin", "three.bin"};
  std::vector<std::string> contents;
  for (unsigned i = 0; i < names.size(); ++i) {
    contents.push_back(LargeContent(i + 2));
    hand.Add(names[i], contents.back());
  }
  std::string archive = Put(m_dir, "setup.exe", hand.Bytes());
  TempDir out;
  for (const std::string& name : names) WriteWholeFile(out.File(name), "older " + name);
  std::vector<std::string> args = {"extract", "-j", std::to_string(GetParam().nJobs), archive, out.Path()};
  InterruptedRun run = RunToolAndSignal(SFXPACK_PATH, args, [&] { return FileExists(out.File("~sfx0.partial")); },
                                        GetParam().nSignal);
  ASSERT_TRUE(run.bSignalled) << "the extraction ended before an entry was under way";
  EXPECT_EQ(run.run.nExitCode, GetParam().nExitCode);
  EXPECT_EQ(run.run.strErr, "sfxpack: " + archive + ": interrupted; the entry being extracted was not put in place\n");
  EXPECT_EQ(ListFolder(out.Path()), (std::vector<std::string>{"one.bin", "three.bin", "two.bin"}));
  for (unsigned i = 0; i < names.size(); ++i) {
    std::string now = ReadWholeFile(out.File(names[i]));
    EXPECT_TRUE(now == "older " + names[i] || now == contents[i]) << names[i] << " is cut: " << now.size() << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SfxpackSignalTest,
                         ::testing::Values(SignalCase{SIGINT, 130, 1}, SignalCase{SIGTERM, 143, 1},
                                           SignalCase{SIGINT, 130, 2}));

}  // namespace
#endif
