// An installation that does not finish takes back what it wrote: Cancel or
// the close box during the extraction stops it, and a failed extraction
// removes the files of its run before it reports. What was in the folder
// before the run stays, and no shell integration follows.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/installer/custom_installer.h"
#include "tests/installer/extraction_watch.h"
#include "tests/installer/installer_fixture.h"
#include "tests/installer/installer_run.h"
#include "tests/support/driver/message_box.h"
#include "tests/support/driver/poll.h"
#include "tests/support/driver/window_input.h"
#include "tests/support/driver/window_search.h"
#include "tests/support/temp_dir.h"

namespace {

const char kKitFolder[] = "C:\\bx-kit";
const char kDestination[] = "C:\\bx-dest";
const char kUserFile[] = "user.txt";
const char kUserContent[] = "the user's own";

// The destination as the user had it before the run: absent, or a folder
// holding a file of the user's.
void PrepareDestination(bool bFolderExists) {
  if (!bFolderExists) return;
  ASSERT_TRUE(CreateDirectoryA(kDestination, nullptr));
  ASSERT_TRUE(WriteWholeFile(std::string(kDestination) + "\\" + kUserFile, kUserContent));
}

// Types the destination into the Setup page and presses Next; answers Yes
// when the folder exists and the page asks.
void StartExtraction(CInstallerRun& run, HWND hSetup, bool bFolderExists) {
  ASSERT_TRUE(TypeText(FindControl(hSetup, IDC_DEST_DIR), kDestination));
  ASSERT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
  if (bFolderExists) {
    ASSERT_EQ(run.AnswerBox(IDYES), kOverwriteQuestion);
  }
}

struct CancelWay {
  const char* what;
  bool (*press)(HWND hSetup);
  bool bFolderExists;
};

// Names the case in the test log.
void PrintTo(const CancelWay& value, std::ostream* os) { *os << value.what; }

class CancelDuringExtractionTest : public InstallerTest, public ::testing::WithParamInterface<CancelWay> {};

TEST_P(CancelDuringExtractionTest, StopsAndLeavesTheFolderAsItWas) {
  const CancelWay& way = GetParam();
  AddScratchPath(kKitFolder);
  AddScratchPath(kDestination);
  const std::vector<CustomEntry> entries = MakeNumberedEntries(10, kWatchableEntrySize);
  const std::string installer = BuildCustomInstaller(kKitFolder, entries);
  ASSERT_FALSE(installer.empty());
  PrepareDestination(way.bFolderExists);

  CInstallerRun run(installer);
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  StartExtraction(run, hSetup, way.bFolderExists);
  ASSERT_TRUE(WaitForAnEarlyEntry(run, hSetup, entries));
  ASSERT_TRUE(PathExists(std::string(kDestination) + "\\" + entries.back().strName))
      << "the first entry's file is in place before the cancel";
  ASSERT_TRUE(way.press(hSetup)) << way.what;

  // The run ends by itself, without an outcome message.
  ASSERT_TRUE(PollUntil([&run] { return !run.IsRunning() || run.CurrentBox() != nullptr; }));
  HWND hBox = run.CurrentBox();
  EXPECT_EQ(hBox, nullptr) << way.what << " still ended in \"" << ReadMessageBoxText(hBox) << "\"";
  if (hBox != nullptr) AnswerMessageBox(hBox, IDOK);
  EXPECT_TRUE(run.WaitForExit());

  if (way.bFolderExists) {
    EXPECT_EQ(ListFolder(kDestination), std::vector<std::string>{kUserFile}) << way.what;
    EXPECT_EQ(ReadWholeFile(std::string(kDestination) + "\\" + kUserFile), kUserContent) << way.what;
  } else {
    EXPECT_FALSE(PathExists(kDestination)) << way.what << ": the folder this run made is gone";
  }
  ExpectNoIntegration();
}

bool PressCancel(HWND hSetup) { return ClickButton(FindControl(hSetup, IDCANCEL)); }

INSTANTIATE_TEST_SUITE_P(
    Ways, CancelDuringExtractionTest,
    ::testing::Values(CancelWay{"Cancel into a new folder", PressCancel, false},
                      CancelWay{"Cancel into an existing folder", PressCancel, true},
                      CancelWay{"the close box into a new folder", CloseWithCloseBox, false},
                      CancelWay{"the close box into an existing folder", CloseWithCloseBox, true}));

struct DamagedRun {
  const char* what;
  bool bFolderExists;
};

// Names the case in the test log.
void PrintTo(const DamagedRun& value, std::ostream* os) { *os << value.what; }

class DamagedExtractionTest : public InstallerTest, public ::testing::WithParamInterface<DamagedRun> {};

TEST_P(DamagedExtractionTest, RemovesThisRunsFilesBeforeItsMessage) {
  const DamagedRun& damaged = GetParam();
  AddScratchPath(kKitFolder);
  AddScratchPath(kDestination);
  const std::vector<CustomEntry> entries = MakeNumberedEntries(4, 64 * 1024);
  const std::string installer = BuildCustomInstaller(kKitFolder, entries);
  ASSERT_FALSE(installer.empty());
  // The first entry is extracted last, after the three others are in place.
  ASSERT_TRUE(DamageEntryStream(installer, 0));
  PrepareDestination(damaged.bFolderExists);
  const std::string olderFirst = std::string(kDestination) + "\\" + entries[0].strName;
  if (damaged.bFolderExists) {
    ASSERT_TRUE(WriteWholeFile(olderFirst, "older"));
  }

  CInstallerRun run(installer);
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  StartExtraction(run, hSetup, damaged.bFolderExists);
  HWND hBox = run.WaitForBox();
  ASSERT_NE(hBox, nullptr);
  EXPECT_EQ(ReadMessageBoxText(hBox), kInternalError);

  // While the message shows, the run's files are gone already; the older
  // file of the damaged entry's name was never replaced.
  if (damaged.bFolderExists) {
    EXPECT_EQ(ListFolder(kDestination), (std::vector<std::string>{entries[0].strName, kUserFile}));
    EXPECT_EQ(ReadWholeFile(olderFirst), "older");
    EXPECT_EQ(ReadWholeFile(std::string(kDestination) + "\\" + kUserFile), kUserContent);
  } else {
    EXPECT_FALSE(PathExists(kDestination)) << "the folder this run made is gone";
  }
  ASSERT_TRUE(AnswerMessageBox(hBox, IDOK));
  EXPECT_TRUE(run.WaitForExit());
  ExpectNoIntegration();
}

INSTANTIATE_TEST_SUITE_P(Folders, DamagedExtractionTest,
                         ::testing::Values(DamagedRun{"a new folder", false}, DamagedRun{"an existing folder", true}));

}  // namespace
