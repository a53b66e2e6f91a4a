// Each failure told with its real cause: one table of situations, each
// with the exact line sfxpack prints and its exit status. The installers
// are made without the tool where the case needs a damaged or odd one
// (HandArchive, from the format), and the program in front of the archive
// is judged as a stub is: a Windows program whose headers are whole, not
// itself an installer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/sfx/hand_archive.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_tool.h"
#include "tests/tools/test_stub.h"

namespace {

// A stub longer than 4096 bytes, so that zeroing its first 4096 bytes
// leaves the archive behind it whole.
std::string LongStub() { return MinimalStub("message test stub " + MixedContent(6000, 5)); }

// An installer of two files behind `stub`, made from the format.
std::string InstallerBehind(const std::string& stub) {
  HandArchive hand(stub);
  hand.Add("alpha.txt", "alpha\n");
  hand.Add("beta.bin", MixedContent(3000, 7));
  return hand.Bytes();
}

// `bytes` with `count` bytes from `at` on set to zero.
std::string Zeroed(std::string bytes, size_t at, size_t count) {
  bytes.replace(at, count, std::string(count, '\0'));
  return bytes;
}

// What a case works in: a folder of its own, with an installer W.exe.
struct Scene {
  TempDir dir;
  std::string Installer() const { return dir.File("w.exe"); }
};

struct MessageCase {
  const char* label;
  // Puts the case's files in place; returns the arguments of the run.
  std::function<std::vector<std::string>(const Scene&)> prepare;
  // The line on stderr, "sfxpack: " left out, made from the scene's paths.
  std::function<std::string(const Scene&)> line;
  int nExitCode;
};

class SfxpackMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(SfxpackMessageTest, TellsTheRealCause) {
  const MessageCase& c = GetParam();
  Scene scene;
  std::vector<std::string> args = c.prepare(scene);
  ToolRun run = RunTool(BuiltProgramPath(SFXPACK_PATH), args);
  EXPECT_EQ(run.nExitCode, c.nExitCode) << run.strErr;
  EXPECT_EQ(run.strErr, "sfxpack: " + c.line(scene) + "\n");
  EXPECT_EQ(run.strOut.find("intact"), std::string::npos) << run.strOut;
}

// verify of an installer whose program in front of the archive is `program`.
std::function<std::vector<std::string>(const Scene&)> VerifyBehind(std::function<std::string()> program) {
  return [program](const Scene& scene) {
    WriteWholeFile(scene.Installer(), InstallerBehind(program()));
    return std::vector<std::string>{"verify", scene.Installer()};
  };
}

// The line of verify for a program that `fault` (as a stub is judged).
std::function<std::string(const Scene&)> NotIntact(const std::string& fault) {
  return [fault](const Scene& scene) {
    return scene.Installer() + ": is not intact: the program in front of its archive " + fault +
           ", so Windows cannot run it";
  };
}

const char kNoMz[] = "is no Windows program (it does not start with MZ)";

std::vector<MessageCase> MessageCases() {
  std::vector<MessageCase> cases = {
      {"verify_first_4096_bytes_zeroed", VerifyBehind([] { return Zeroed(LongStub(), 0, 4096); }), NotIntact(kNoMz), 1},
      {"verify_MZ_gone", VerifyBehind([] { return Zeroed(LongStub(), 0, 2); }), NotIntact(kNoMz), 1},
      {"verify_PE_signature_gone", VerifyBehind([] { return Zeroed(LongStub(), 0x40, 4); }),
       NotIntact("is no Windows program (it has no PE header)"), 1},
      {"verify_an_installer_as_the_program", VerifyBehind([] { return InstallerBehind(LongStub()); }),
       NotIntact("is an installer, not a stub (it carries an archive of its own; take the stub without its payload)"),
       1},
      {"extract_into_a_file",
       [](const Scene& scene) {
         WriteWholeFile(scene.Installer(), InstallerBehind(LongStub()));
         WriteWholeFile(scene.dir.File("out"), "a file where DIR should be");
         return std::vector<std::string>{"extract", scene.Installer(), scene.dir.File("out")};
       },
       [](const Scene& scene) { return scene.dir.File("out") + ": cannot be extracted into: it is a file, not a folder"; },
       1},
      {"extract_into_a_folder_below_a_file",
       [](const Scene& scene) {
         WriteWholeFile(scene.Installer(), InstallerBehind(LongStub()));
         WriteWholeFile(scene.dir.File("out"), "a file where a folder should be");
         return std::vector<std::string>{"extract", scene.Installer(), scene.dir.File("out") + PathSeparator() + "sub"};
       },
       [](const Scene& scene) { return scene.dir.File("out") + ": cannot be extracted into: it is a file, not a folder"; },
       1},
      {"a_name_with_an_escape_sequence_is_shown_escaped",
       [](const Scene& scene) {
         WriteWholeFile(scene.Installer(), InstallerBehind(LongStub()));
         return std::vector<std::string>{"extract", scene.Installer(), scene.dir.File("out"), "\x1b[2Jgone\x07.txt"};
       },
       [](const Scene& scene) {
         return scene.Installer() + ": \\x1B[2Jgone\\x07.txt: the archive holds no entry of that name";
       },
       1},
      {"a_pattern_that_matches_nothing",
       [](const Scene& scene) {
         WriteWholeFile(scene.Installer(), InstallerBehind(LongStub()));
         return std::vector<std::string>{"extract", scene.Installer(), scene.dir.File("out"), "*.none"};
       },
       [](const Scene& scene) { return scene.Installer() + ": *.none: no entry of the archive matches"; }, 1},
  };
#if defined(_WIN32)
  // Windows takes paths of at most 259 characters: OUTPUT beyond that, or
  // one whose build's temporary file beside it would be, is told as such,
  // although its folder exists.
  auto longOutput = [](const Scene& scene, size_t nLength) {
    std::string prefix = scene.dir.Path() + "\\";
    return prefix + std::string(nLength - prefix.size() - 4, 'x') + ".exe";
  };
  cases.push_back({"an_output_path_too_long_for_windows",
                   [longOutput](const Scene& scene) {
                     WriteWholeFile(scene.dir.File("stub.exe"), LongStub());
                     WriteWholeFile(scene.dir.File("a.txt"), "a");
                     return std::vector<std::string>{"build", "-o", longOutput(scene, 270), "--stub",
                                                     scene.dir.File("stub.exe"), scene.dir.File("a.txt")};
                   },
                   [longOutput](const Scene& scene) {
                     return longOutput(scene, 270) +
                            ": cannot be written: it is too long for Windows: its full path has 270 characters, and "
                            "Windows takes at most 259";
                   },
                   1});
  cases.push_back({"an_output_whose_temporary_file_is_too_long_for_windows",
                   [longOutput](const Scene& scene) {
                     WriteWholeFile(scene.dir.File("stub.exe"), LongStub());
                     WriteWholeFile(scene.dir.File("a.txt"), "a");
                     return std::vector<std::string>{"build", "-o", longOutput(scene, 250), "--stub",
                                                     scene.dir.File("stub.exe"), scene.dir.File("a.txt")};
                   },
                   [longOutput](const Scene& scene) {
                     std::string output = longOutput(scene, 250);
                     return output + ": cannot be written: the build's temporary file beside it, " +
                            output.substr(scene.dir.Path().size() + 1) +
                            ".~999.partial, is too long for Windows: its full path has 263 characters, and Windows "
                            "takes at most 259; take a shorter path";
                   },
                   1});
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, SfxpackMessageTest, ::testing::ValuesIn(MessageCases()),
                         [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.label); });

}  // namespace
