// sfxpack as a publisher uses it: names outside ASCII in the code page of
// the Windows that installs, inputs that a build never destroys, stubs that
// are Windows programs, and the habits of zip and tar (@LIST, -q, -n,
// wildcards on Windows, every output checked).
//
// Expected name bytes come from Python's codecs (str.encode('cp1252') and
// the like), never from the tool.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/sfx/hand_archive.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_tool.h"
#include "tests/tools/test_stub.h"
#include "tests/tools/tool_code_page.h"

namespace {

class SfxpackPublisherTest : public ::testing::Test {
 protected:
  ToolRun Run(const std::vector<std::string>& args) { return RunTool(BuiltProgramPath(SFXPACK_PATH), args); }

  std::string Put(const std::string& name, const std::string& bytes) {
    WriteWholeFile(m_dir.File(name), bytes);
    return m_dir.File(name);
  }

  TempDir m_dir;
  std::string m_strStub = Put("stub.exe", MinimalStub("publisher test stub"));
  std::string m_strOutput = m_dir.File("setup.exe");
};

uint32_t Uint32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The names of an installer's directory, read as the format lays it out:
// records parsed from the trailer backward.
std::vector<std::string> StoredNames(const std::string& installer) {
  size_t end = installer.size() - 18;
  uint32_t nCount = Uint32At(installer, end);
  std::vector<std::string> names(nCount);
  for (uint32_t i = nCount; i-- > 0;) {
    uint32_t nLength = Uint32At(installer, end - 4);
    names[i] = installer.substr(end - 4 - nLength, nLength);
    end -= 4 + nLength + 12;
  }
  return names;
}

#if !defined(_WIN32)
// A name as the publisher wrote it (UTF-8, the locale's encoding), the code
// page of the Windows that installs, and the bytes it holds there.
struct NameCase {
  const char* local;
  const char* codePage;
  std::string stored;  // empty: the code page cannot hold the name
};

class SfxpackNameTest : public SfxpackPublisherTest, public ::testing::WithParamInterface<NameCase> {};

// Built, listed, extracted by name and extracted whole: the name is stored
// in the code page and comes back as it was written.
TEST_P(SfxpackNameTest, ANameIsStoredInTheCodePageAndComesBackAsWritten) {
  const NameCase& c = GetParam();
  std::string input = Put(c.local, "content of " + std::string(c.local));
  ToolRun build = Run({"build", "--codepage", c.codePage, "-o", m_strOutput, "--stub", m_strStub, input});
  if (c.stored.empty()) {
    EXPECT_EQ(build.nExitCode, 1);
    EXPECT_EQ(build.strErr, "sfxpack: " + input + ": its name cannot be written in code page " + c.codePage +
                                ", the code page of the Windows that installs (names in an installer are in that "
                                "code page): a character of it is not in the code page\n");
    EXPECT_FALSE(FileExists(m_strOutput));
    return;
  }
  ASSERT_EQ(build.nExitCode, 0) << build.strErr;
  EXPECT_EQ(StoredNames(ReadWholeFile(m_strOutput)), std::vector<std::string>{c.stored});

  ToolRun list = Run({"list", "-q", "--codepage", c.codePage, m_strOutput});
  ASSERT_EQ(list.nExitCode, 0) << list.strErr;
  EXPECT_EQ(list.strOut.substr(0, 2 + std::string(c.local).size() + 1), "0\t" + std::string(c.local) + "\t");

  TempDir byName;
  ToolRun one = Run({"extract", "--codepage=" + std::string(c.codePage), m_strOutput, byName.Path(), c.local});
  ASSERT_EQ(one.nExitCode, 0) << one.strErr;
  EXPECT_EQ(ListFolder(byName.Path()), std::vector<std::string>{c.local});
  EXPECT_EQ(ReadWholeFile(byName.File(c.local)), "content of " + std::string(c.local));
}

INSTANTIATE_TEST_SUITE_P(
    Names, SfxpackNameTest,
    ::testing::Values(NameCase{"Café.txt", "1252", "Caf\xe9.txt"}, NameCase{"Fuß.txt", "1252", "Fu\xdf.txt"},
                      NameCase{"Łódź.txt", "1250", "\xa3\xf3" "d\x9f.txt"},
                      NameCase{"Žluťoučký.txt", "1250", "\x8elu\x9dou\xe8k\xfd.txt"},
                      NameCase{"Привет.txt", "1251", "\xcf\xf0\xe8\xe2\xe5\xf2.txt"},
                      // 表's trail byte is a backslash's: the character is taken whole.
                      NameCase{"表.txt", "932", "\x95\\.txt"}, NameCase{"データ.bin", "932", "\x83" "f\x81[\x83^.bin"},
                      NameCase{"ｱ.txt", "932", "\xb1.txt"},
                      // Names the code page cannot hold are refused, never made look-alikes.
                      NameCase{"Café.txt", "932", ""}, NameCase{"Á.txt", "932", ""}, NameCase{"表.txt", "1252", ""},
                      NameCase{"Łódź.txt", "1252", ""}));

// Names written by Windows in its code page (an installer made by
// sfxpack.exe, here made by hand) list and extract under this machine's
// names.
TEST_F(SfxpackPublisherTest, NamesWrittenInACodePageExtractAsThisMachinesNames) {
  HandArchive hand(MinimalStub("hand"));
  hand.Add("Caf\xe9.txt", "cafe");
  hand.Add("\x8elu\x9d.txt", "zlut");
  WriteWholeFile(m_strOutput, hand.Bytes());
  TempDir out;
  ToolRun extract = Run({"extract", "--codepage", "1250", m_strOutput, out.Path()});
  ASSERT_EQ(extract.nExitCode, 0) << extract.strErr;
  EXPECT_EQ(ListFolder(out.Path()), (std::vector<std::string>{"Café.txt", "Žluť.txt"}));
  // Read in the wrong code page, 1252, which has no character 0x9D.
  ToolRun list = Run({"list", m_strOutput});
  EXPECT_EQ(list.nExitCode, 1);
  EXPECT_NE(list.strOut.find("\n0\tCafé.txt\t"), std::string::npos) << list.strOut;
  EXPECT_NE(list.strOut.find("\n1\t\\x8Elu\\x9D.txt\t"), std::string::npos) << "bytes of a name that is no text: " << list.strOut;
  EXPECT_EQ(list.strErr, "sfxpack: " + m_strOutput + ": entry 1: its name is no text in code page 1252 (shown with "
                         "\\xNN); the archive was made for another code page: name it with --codepage\n");
}

// Under 932 a name that is no text of the code page cannot be extracted
// faithfully: it is refused before anything is written, and list shows it
// with escapes and fails.
TEST_F(SfxpackPublisherTest, ANameThatIsNoTextOfTheCodePageIsRefused) {
  HandArchive hand(MinimalStub("hand"));
  hand.Add("ok.txt", "ok");
  hand.Add("\x81\x20.txt", "a lead byte without its trail");
  WriteWholeFile(m_strOutput, hand.Bytes());
  TempDir out;
  ToolRun extract = Run({"extract", "--codepage", "932", m_strOutput, out.Path()});
  EXPECT_EQ(extract.nExitCode, 1);
  EXPECT_EQ(extract.strErr, "sfxpack: " + m_strOutput + ": entry 1: \\x81 .txt: its name is no text in code page 932 "
                            "(shown with \\xNN); the archive was made for another code page: name it with --codepage\n");
  EXPECT_TRUE(ListFolder(out.Path()).empty());
  ToolRun list = Run({"list", "-q", "--codepage", "932", m_strOutput});
  EXPECT_EQ(list.nExitCode, 1);
  EXPECT_NE(list.strOut.find("1\t\\x81 .txt\t"), std::string::npos) << list.strOut;
}

// A folder on the command line is refused at once, saying why and what to do.
TEST_F(SfxpackPublisherTest, AFolderAsInputIsRefusedSayingWhatToDoInstead) {
  TempDir folder;
  ToolRun build = Run({"build", "-o", m_strOutput, "--stub", m_strStub, folder.Path()});
  EXPECT_EQ(build.nExitCode, 1);
  EXPECT_EQ(build.strErr, "sfxpack: " + folder.Path() + ": is a folder: an installer holds files under their bare "
                          "names, without folders, so a folder cannot be stored; name the files in it instead (" +
                          folder.Path() + "/*)\n");
  EXPECT_FALSE(FileExists(m_strOutput));
}

// Every write to stdout is checked: a full disk fails the run with one line.
TEST_F(SfxpackPublisherTest, AFailedWriteToStandardOutputFailsTheRun) {
  std::string input = Put("a.txt", "a");
  ASSERT_EQ(Run({"build", "-q", "-o", m_strOutput, "--stub", m_strStub, input}).nExitCode, 0);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"list", m_strOutput},
                                               std::vector<std::string>{"verify", m_strOutput}, {"--help"}}) {
    std::string command = "exec \"$0\" \"$@\" >/dev/full";
    std::vector<std::string> shellArgs = {"-c", command, BuiltProgramPath(SFXPACK_PATH)};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    ToolRun run = RunTool("/bin/sh", shellArgs);
    EXPECT_EQ(run.nExitCode, 1) << args[0];
    EXPECT_EQ(run.strErr, "sfxpack: standard output: cannot be written (No space left on device)\n") << args[0];
  }
}

// A link or a second hard link to OUTPUT among the inputs is OUTPUT itself.
TEST_F(SfxpackPublisherTest, AnInputThatIsOutputUnderAnotherNameIsRefused) {
  std::string output = Put("MySetup.exe", "the user's own file, not an installer");
  std::string link = m_dir.File("alias.exe");
  ASSERT_EQ(RunTool("/bin/ln", {output, link}).nExitCode, 0);
  ToolRun build = Run({"build", "-o", output, "--stub", m_strStub, link});
  EXPECT_EQ(build.nExitCode, 1);
  EXPECT_EQ(build.strErr, "sfxpack: " + output + ": is the input " + link + " itself, which the build would "
                          "replace; name another OUTPUT, or leave it out of the inputs\n");
  EXPECT_EQ(ReadWholeFile(output), "the user's own file, not an installer");
}
#endif

// `sfxpack build -o readme.txt readme.txt ...` and a rebuild with every
// file of OUTPUT's folder: OUTPUT is one of the inputs, refused before
// anything is written.
TEST_F(SfxpackPublisherTest, AnOutputThatIsOneOfTheInputsIsRefused) {
  std::string readme = Put("readme.txt", "read me");
  std::string program = Put("program.exe", "program");
  ToolRun build = Run({"build", "-o", readme, "--stub", m_strStub, readme, program});
  EXPECT_EQ(build.nExitCode, 1);
  EXPECT_EQ(build.strErr, "sfxpack: " + readme + ": is the input " + readme + " itself, which the build would "
                          "replace; name another OUTPUT, or leave it out of the inputs\n");
  EXPECT_EQ(ReadWholeFile(readme), "read me");
  ToolRun stub = Run({"build", "-o", m_strStub, "--stub", m_strStub, program});
  EXPECT_EQ(stub.nExitCode, 1);
  EXPECT_NE(stub.strErr.find(": is the stub " + m_strStub + " itself"), std::string::npos) << stub.strErr;
  EXPECT_EQ(ReadWholeFile(m_strStub), MinimalStub("publisher test stub"));
  EXPECT_EQ(ListFolder(m_dir.Path()), (std::vector<std::string>{"program.exe", "readme.txt", "stub.exe"}));
}

struct StubCase {
  const char* label;
  std::string bytes;
  const char* fault;
};

class SfxpackStubTest : public SfxpackPublisherTest, public ::testing::WithParamInterface<StubCase> {};

// Only a Windows program without an archive of its own is a stub.
TEST_P(SfxpackStubTest, OnlyAWindowsProgramWithoutAnArchiveIsAStub) {
  std::string stub = Put("candidate.exe", GetParam().bytes);
  std::string input = Put("a.txt", "a");
  ToolRun build = Run({"build", "-o", m_strOutput, "--stub", stub, input});
  EXPECT_EQ(build.nExitCode, 1) << GetParam().label;
  EXPECT_EQ(build.strErr, "sfxpack: " + stub + ": cannot be the stub: it " + GetParam().fault + "\n");
  EXPECT_FALSE(FileExists(m_strOutput));
}

std::string InstallerBytes() {
  HandArchive hand(MinimalStub("old stub"));
  hand.Add("old.txt", "old payload");
  return hand.Bytes();
}

INSTANTIATE_TEST_SUITE_P(
    Stubs, SfxpackStubTest,
    ::testing::Values(StubCase{"text", "a text file, not a program\n", "is no Windows program (it does not start with MZ)"},
                      StubCase{"empty", "", "is no Windows program (it does not start with MZ)"},
                      StubCase{"dos", "MZ" + std::string(0x3A, '\0') + "\x40\0\0\0" + std::string(64, 'x'),
                               "is no Windows program (it has no PE header)"},
                      StubCase{"installer", InstallerBytes(),
                               "is an installer, not a stub (it carries an archive of its own; take the stub without "
                               "its payload)"}));

// The README's example: with a built-in stub the payload must hold the
// files its installer's shortcuts and uninstall entry name.
TEST_F(SfxpackPublisherTest, ABuiltInStubNeedsTheFilesItsInstallerNames) {
  if (std::string(BX_EMBEDDED_STUB_X64).empty() || std::string(BX_EMBEDDED_STUB_X86).empty()) {
    GTEST_SKIP() << "this sfxpack has no built-in stubs: a native build without the Windows builds (make test has "
                    "them)";
  }
  std::string program = Put("program.exe", "program");
  std::string readme = Put("readme.txt", "read me");
  ToolRun bare = Run({"build", "-o", m_strOutput, "--arch", "x64", program, readme});
  EXPECT_EQ(bare.nExitCode, 1);
  EXPECT_EQ(bare.strErr, "sfxpack: " + m_strOutput + ": the payload holds no Brindlewax.exe and no Bxuninstall.exe, "
                         "which the installer needs; its shortcuts open Brindlewax.exe and its uninstall entry runs "
                         "Bxuninstall.exe (add them, give --any-payload to build anyway, or --stub STUB for a stub of "
                         "your own)\n");
  EXPECT_FALSE(FileExists(m_strOutput));
  std::string brindlewax = Put("Brindlewax.exe", "the application");
  std::string uninstall = Put("bxuninstall.EXE", "the uninstaller");
  ToolRun example = Run({"build", "-o", m_strOutput, "--arch", "x64", brindlewax, uninstall, readme});
  EXPECT_EQ(example.nExitCode, 0) << example.strErr;
  ToolRun anyPayload = Run({"build", "-q", "-o", m_strOutput, "--any-payload", program});
  EXPECT_EQ(anyPayload.nExitCode, 0) << anyPayload.strErr;
  EXPECT_EQ(anyPayload.strOut, "");
}

// Two names Windows takes for one file are refused by the builder, and by
// the reader in an installer made otherwise.
TEST_F(SfxpackPublisherTest, NamesThatDifferOnlyInTheCaseOfLettersOutsideAsciiAreOneFile) {
  TempDir other;
  std::string lower = Put("caf\xe9.txt", "lower");
  std::string upper = other.File("CAF\xc9.TXT");
  WriteWholeFile(upper, "upper");
#if !defined(_WIN32)
  // This machine's names are UTF-8: the same names as the code page's bytes above.
  lower = Put("café.txt", "lower");
  upper = other.File("CAFÉ.TXT");
  WriteWholeFile(upper, "upper");
#endif
  ToolRun build = Run({"build", "-o", m_strOutput, "--stub", m_strStub, lower, upper});
  EXPECT_EQ(build.nExitCode, 1);
  EXPECT_EQ(build.strErr, "sfxpack: " + upper + ": its name is already taken by " + lower + "\n");

  HandArchive hand(MinimalStub("hand"));
  hand.Add("caf\xe9.txt", "lower");
  hand.Add("CAF\xc9.TXT", "upper");
  std::string archive = m_dir.File("twice.exe");
  WriteWholeFile(archive, hand.Bytes());
  ToolRun list = Run({"list", archive});
  EXPECT_EQ(list.nExitCode, 1);
  EXPECT_NE(list.strErr.find("entries 0 and 1 have the same name"), std::string::npos) << list.strErr;
}

// @LIST names inputs one per line; -q keeps stdout empty; -n keeps every
// existing file.
TEST_F(SfxpackPublisherTest, ListFilesQuietRunsAndKeptFiles) {
  std::string a = Put("a.txt", "new a");
  std::string b = Put("b.txt", "new b");
  std::string list = Put("inputs.lst", a + "\r\n\n" + b + "\n");
  ToolRun build = Run({"build", "-q", "--output=" + m_strOutput, "--stub", m_strStub, "@" + list});
  ASSERT_EQ(build.nExitCode, 0) << build.strErr;
  EXPECT_EQ(build.strOut, "");
  EXPECT_EQ(StoredNames(ReadWholeFile(m_strOutput)), (std::vector<std::string>{"a.txt", "b.txt"}));
  ToolRun missingList = Run({"build", "-o", m_strOutput, "--stub", m_strStub, "@" + m_dir.File("none.lst")});
  EXPECT_EQ(missingList.nExitCode, 1);
  EXPECT_EQ(missingList.strErr.rfind("sfxpack: " + m_dir.File("none.lst") + ": cannot be read (", 0), 0u)
      << missingList.strErr;

  TempDir out;
  WriteWholeFile(out.File("a.txt"), "the user's a");
  ToolRun keep = Run({"extract", "-n", m_strOutput, out.Path()});
  ASSERT_EQ(keep.nExitCode, 0) << keep.strErr;
  EXPECT_EQ(keep.strOut, m_strOutput + ": 1 file extracted to " + out.Path() + ", 1 file kept as they were\n");
  EXPECT_EQ(ReadWholeFile(out.File("a.txt")), "the user's a");
  EXPECT_EQ(ReadWholeFile(out.File("b.txt")), "new b");
  for (const char* command : {"list", "verify"}) {
    ToolRun quiet = Run({command, "--quiet", m_strOutput});
    EXPECT_EQ(quiet.nExitCode, 0) << command;
    EXPECT_EQ(quiet.strOut, std::string(command) == "list" ? "0\ta.txt\t5\t13\t" + std::to_string(MinimalStub("publisher test stub").size()) + "\n1\tb.txt\t5\t13\t" +
                                                                 std::to_string(MinimalStub("publisher test stub").size() + 13) + "\n"
                                                           : "")
        << command;
  }
}

// Options go anywhere, in every form; `--` ends them; `help COMMAND` and
// `--help` anywhere show the command's help.
TEST_F(SfxpackPublisherTest, EveryCommandTakesOptionsInEveryForm) {
  std::string input = Put("-dash.txt", "dash");
  ToolRun build = Run({"build", input.substr(0, 0) + "-o" + m_strOutput, "--stub=" + m_strStub, "-q", "--", input});
  ASSERT_EQ(build.nExitCode, 0) << build.strErr;
  EXPECT_EQ(StoredNames(ReadWholeFile(m_strOutput)), std::vector<std::string>{"-dash.txt"});
  ToolRun help = Run({"help", "extract"});
  ToolRun helpAnywhere = Run({"extract", "x.exe", "--help", "d"});
  EXPECT_EQ(help.nExitCode, 0);
  EXPECT_EQ(help.strOut.rfind("usage: sfxpack extract", 0), 0u) << help.strOut;
  EXPECT_EQ(helpAnywhere.strOut, help.strOut);
}

// extract NAME takes '*' and '?' as unzip does, matching names as Windows
// does: letters without regard to case; each entry once, however many
// patterns take it.
struct PatternCase {
  std::vector<std::string> names;     // what extract is given
  std::vector<std::string> expected;  // the files DIR then holds, sorted
};

class SfxpackPatternTest : public SfxpackPublisherTest, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(SfxpackPatternTest, ExtractTakesWildcards) {
  HandArchive hand(MinimalStub("pattern test"));
  for (const char* name : {"alpha.txt", "beta.bin", "Gamma.TXT", "readme", "a.b.c"}) hand.Add(name, name);
  WriteWholeFile(m_strOutput, hand.Bytes());
  TempDir out;
  std::vector<std::string> args = {"extract", m_strOutput, out.Path()};
  args.insert(args.end(), GetParam().names.begin(), GetParam().names.end());
  ToolRun run = Run(args);
  ASSERT_EQ(run.nExitCode, 0) << run.strErr;
  EXPECT_EQ(ListFolder(out.Path()), GetParam().expected);
  EXPECT_EQ(run.strOut, m_strOutput + ": " + std::to_string(GetParam().expected.size()) +
                            (GetParam().expected.size() == 1 ? " file" : " files") + " extracted to " + out.Path() +
                            "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, SfxpackPatternTest,
    ::testing::Values(PatternCase{{"*.txt"}, {"Gamma.TXT", "alpha.txt"}},
                      PatternCase{{"?ETA.*"}, {"beta.bin"}},
                      PatternCase{{"*"}, {"Gamma.TXT", "a.b.c", "alpha.txt", "beta.bin", "readme"}},
                      PatternCase{{"*.*.*"}, {"a.b.c"}},
                      PatternCase{{"re?dm*"}, {"readme"}},
                      PatternCase{{"*a*.txt", "ALPHA.TXT", "gamma.txt"}, {"Gamma.TXT", "alpha.txt"}},
                      PatternCase{{"?????.txt"}, {"Gamma.TXT", "alpha.txt"}}, PatternCase{{"????.bin"}, {"beta.bin"}}));

#if defined(_WIN32)
// sfxpack.exe expands wildcards itself, as Windows tools do.
TEST_F(SfxpackPublisherTest, WildcardsInInputsAreExpanded) {
  TempDir folder;
  WriteWholeFile(folder.File("b.txt"), "b");
  WriteWholeFile(folder.File("a.txt"), "a");
  WriteWholeFile(folder.File("c.dat"), "c");
  ToolRun build = Run({"build", "-o", m_strOutput, "--stub", m_strStub, folder.File("*.txt")});
  ASSERT_EQ(build.nExitCode, 0) << build.strErr;
  EXPECT_EQ(StoredNames(ReadWholeFile(m_strOutput)), (std::vector<std::string>{"a.txt", "b.txt"}));
  ToolRun none = Run({"build", "-o", m_strOutput, "--stub", m_strStub, folder.File("*.none")});
  EXPECT_EQ(none.nExitCode, 1);
  EXPECT_EQ(none.strErr, "sfxpack: " + folder.File("*.none") + ": no file matches\n");
}

// A name the system's code page cannot hold is refused: never the best-fit
// look-alike, which would name another file ("Ω" is never "O").
TEST_F(SfxpackPublisherTest, ANameTheSystemCodePageCannotHoldIsRefused) {
  std::string lookAlike = Put("O.txt", "another file");
  ToolRun build = RunToolUnicode(BuiltProgramPath(SFXPACK_PATH),
                                 {"build", "-o", m_strOutput, "--stub", m_strStub, m_dir.File("\xce\xa9.txt")});
  EXPECT_EQ(build.nExitCode, 1);
  EXPECT_NE(build.strErr.find("\xce\xa9.txt: holds a character that this system's code page " +
                              std::to_string(ToolCodePage()) + " cannot hold"),
            std::string::npos)
      << build.strErr;
  EXPECT_FALSE(FileExists(m_strOutput));
}
#endif

}  // namespace
