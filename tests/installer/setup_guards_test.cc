// What the Setup page refuses to do: a second Next, a Change or a Back
// while it extracts; Next and Change on a page that has no data; and a
// destination whose output paths would not fit, before anything is made.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "res/resource.h"
#include "sfx/sfx_archive.h"
#include "tests/installer/custom_installer.h"
#include "tests/installer/extraction_watch.h"
#include "tests/installer/installer_fixture.h"
#include "tests/installer/installer_paths.h"
#include "tests/installer/installer_run.h"
#include "tests/support/driver/message_box.h"
#include "tests/support/driver/poll.h"
#include "tests/support/driver/window_input.h"
#include "tests/support/driver/window_search.h"
#include "tests/support/installed_items.h"
#include "tests/support/temp_dir.h"

namespace {

// The longest path a file system call takes, without the terminating zero.
const size_t kLongestPath = 259;

// Waits until the run shows a message box, the folder browser or the
// licence page; returns the box (nullptr if something else came, or nothing)
// and sets *phOther to the browser or licence page if one came.
HWND WaitForBoxOrPage(CInstallerRun& run, HWND* phOther) {
  HWND hBox = nullptr;
  *phOther = nullptr;
  PollUntil([&] {
    hBox = run.CurrentBox();
    *phOther = FindTopLevelWindow(run.GetId(), kBrowserCaption, nullptr, 0);
    if (*phOther == nullptr) *phOther = FindTopLevelWindow(run.GetId(), kLicenceCaption, "#32770", 0);
    return hBox != nullptr || *phOther != nullptr;
  });
  return hBox;
}

std::string WindowCaption(HWND hWnd) {
  char caption[256] = "";
  GetWindowTextA(hWnd, caption, sizeof caption);
  return caption;
}

struct LateCommand {
  const char* what;
  int nId;
};

// Names the case in the test log.
void PrintTo(const LateCommand& value, std::ostream* os) { *os << value.what; }

class CommandDuringExtractionTest : public InstallerTest, public ::testing::WithParamInterface<LateCommand> {};

TEST_P(CommandDuringExtractionTest, IsIgnoredAndTheRunInstallsWhereItBegan) {
  const char kKit[] = "C:\\bx-kit";
  const std::string destination = "C:\\bx-dest";
  AddScratchPath(kKit);
  AddScratchPath(destination);
  const std::vector<CustomEntry> entries = MakeNumberedEntries(10, kWatchableEntrySize);
  const std::string installer = BuildCustomInstaller(kKit, entries);
  ASSERT_FALSE(installer.empty());

  CInstallerRun run(installer);
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  ASSERT_TRUE(TypeText(FindControl(hSetup, IDC_DEST_DIR), destination));
  ASSERT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
  ASSERT_TRUE(WaitForAnEarlyEntry(run, hSetup, entries));
  // Posted as the button would send it, whether it is enabled or not.
  ASSERT_TRUE(PostButtonCommand(hSetup, GetParam().nId));

  HWND hOther = nullptr;
  HWND hBox = WaitForBoxOrPage(run, &hOther);
  EXPECT_EQ(hOther, nullptr) << GetParam().what << " during the extraction opened \"" << WindowCaption(hOther)
                                << "\"";
  ASSERT_NE(hBox, nullptr);
  EXPECT_EQ(ReadMessageBoxText(hBox), kInstallSuccess) << GetParam().what;
  ASSERT_TRUE(AnswerMessageBox(hBox, IDOK));
  ASSERT_TRUE(run.WaitForExit());

  std::vector<std::string> names;
  for (const CustomEntry& entry : entries) {
    names.push_back(entry.strName);
    EXPECT_TRUE(ReadWholeFile(destination + "\\" + entry.strName) == entry.strContent) << entry.strName << " differs";
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(ListFolder(destination), names) << "exactly the archive's files, nothing left over";
  ShortcutRead shortcut = ReadShortcut(GetDesktopShortcut());
  EXPECT_EQ(_stricmp(shortcut.strTarget.c_str(), (destination + "\\Brindlewax.exe").c_str()), 0)
      << "the integration names the folder extracted into: " << shortcut.strTarget;
  EXPECT_NE(WaitForGroupWindow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandDuringExtractionTest,
                         ::testing::Values(LateCommand{"a second Next", IDC_NEXT}, LateCommand{"Change", IDC_CHANGE},
                                           LateCommand{"Back", IDC_BACK}));

TEST_F(InstallerTest, TheNoDataPageIgnoresNextAndChangeHoweverTheyArrive) {
  CInstallerRun run(GetBareStub());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  ASSERT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
  ASSERT_TRUE(PostButtonCommand(hSetup, IDC_CHANGE));
  // Back, handled after the two, shows what they did.
  ASSERT_TRUE(ClickButton(FindControl(hSetup, IDC_BACK)));

  HWND hOther = nullptr;
  HWND hBox = WaitForBoxOrPage(run, &hOther);
  EXPECT_EQ(hBox, nullptr) << "the no-data page asked \"" << ReadMessageBoxText(hBox) << "\"";
  if (hBox != nullptr) AnswerMessageBox(hBox, IDNO);
  EXPECT_EQ(WindowCaption(hOther), kLicenceCaption) << "Back leads to the licence page, nothing else opens";
  ExpectNoIntegration();
}

// A folder path of exactly `nLength` characters under C:\bx-long, its
// parent folders created; the folder itself only when `bCreate` is set.
std::string MakeLongFolder(size_t nLength, bool bCreate) {
  std::string path = "C:\\bx-long";
  CreateDirectoryA(path.c_str(), nullptr);
  for (;;) {
    size_t nRest = nLength - path.size();
    size_t nPart = nRest <= 61 ? nRest - 1 : (nRest - 61 == 1 ? 59 : 60);
    path += "\\" + std::string(nPart, static_cast<char>('a' + path.size() % 26));
    if (path.size() == nLength) break;
    CreateDirectoryA(path.c_str(), nullptr);
  }
  if (bCreate) CreateDirectoryA(path.c_str(), nullptr);
  return path;
}

struct LongDestination {
  const char* what;
  size_t nBeyond;  // characters by which the longest output path exceeds the limit
  bool bFolderExists;
};

// Names the case in the test log.
void PrintTo(const LongDestination& value, std::ostream* os) { *os << value.what; }

class LongDestinationTest : public InstallerTest, public ::testing::WithParamInterface<LongDestination> {};

TEST_P(LongDestinationTest, IsRefusedBeforeAnythingIsWritten) {
  const LongDestination& test = GetParam();
  AddScratchPath("C:\\bx-long");
  size_t nLongestName = 0;
  for (const std::string& file : GetPayloadFiles()) nLongestName = std::max(nLongestName, BareName(file).size());
  // Folder, backslash, name.
  const std::string folder = MakeLongFolder(kLongestPath + test.nBeyond - 1 - nLongestName, test.bFolderExists);
  ASSERT_EQ(IsFolder(folder), test.bFolderExists);
  if (test.bFolderExists) {
    ASSERT_TRUE(WriteWholeFile(folder + "\\user.txt", "mine"));
  }

  CInstallerRun run(GetBuiltInstaller());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  ASSERT_TRUE(TypeText(FindControl(hSetup, IDC_DEST_DIR), folder));
  ASSERT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
  HWND hBox = run.WaitForBox();
  ASSERT_NE(hBox, nullptr);
  // The detail names the longest path that does not fit, the folder's own.
  const std::string detail = OutputFileDetail(ReadMessageBoxText(hBox));
  EXPECT_EQ(detail.compare(0, folder.size() + 1, folder + "\\"), 0) << test.what << ": " << detail;
  EXPECT_NE(detail.find("259"), std::string::npos) << test.what << ": " << detail;
  if (test.bFolderExists) {
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"user.txt"}) << test.what;
  } else {
    EXPECT_FALSE(PathExists(folder)) << test.what << ": no folder is made";
  }
  ASSERT_TRUE(AnswerMessageBox(hBox, IDOK));
  EXPECT_TRUE(run.WaitForExit());
  ExpectNoIntegration();
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, LongDestinationTest,
    ::testing::Values(LongDestination{"one character too long, a new folder", 1, false},
                      LongDestination{"one character too long, an existing folder", 1, true},
                      LongDestination{"three characters too long, an existing folder", 3, true}));

TEST_F(InstallerTest, ADestinationWhoseLongestPathJustFitsInstalls) {
  AddScratchPath("C:\\bx-long");
  size_t nLongestName = 0;
  for (const std::string& file : GetPayloadFiles()) nLongestName = std::max(nLongestName, BareName(file).size());
  // The temporary name each entry is written under first is shorter than
  // the payload's longest name, so this name decides.
  ASSERT_GE(nLongestName, static_cast<size_t>(CSfxArchive::GetTemporaryNameLength()));
  const std::string folder = MakeLongFolder(kLongestPath - 1 - nLongestName, false);

  CInstallerRun run(GetBuiltInstaller());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  ASSERT_TRUE(TypeText(FindControl(hSetup, IDC_DEST_DIR), folder));
  ASSERT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
  EXPECT_EQ(run.AnswerBox(IDOK), kInstallSuccess);
  ASSERT_TRUE(run.WaitForExit());
  ExpectPayloadInstalledIn(folder);
  EXPECT_NE(WaitForGroupWindow(), nullptr);
}

}  // namespace
