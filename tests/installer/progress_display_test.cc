// What the Setup page shows while the files come out: the label names each
// entry in turn and both bars move. The installer moves the file bar at most
// every 25 ms during a transfer, and an entry's last step reports no
// progress, so an entry that takes less than that never moves it: the
// entries here are large enough to take several such intervals each even on
// a fast machine (hardly compressible data inflates at some 500 MB/s under
// Wine, so 24 MiB take about 50 ms).
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/installer/custom_installer.h"
#include "tests/installer/installer_fixture.h"
#include "tests/installer/installer_run.h"
#include "tests/installer/window_snapshot.h"
#include "tests/support/driver/message_box.h"
#include "tests/support/driver/poll.h"
#include "tests/support/driver/window_input.h"
#include "tests/support/driver/window_search.h"
#include "tests/support/driver/window_state.h"
#include "tests/support/temp_dir.h"

namespace {

const char kKitFolder[] = "C:\\bx-progress-kit";
const char kDestination[] = "C:\\bx-progress";

TEST_F(InstallerTest, TheLabelAndBothBarsFollowTheExtraction) {
  AddScratchPath(kKitFolder);
  AddScratchPath(kDestination);
  // Entries that take several of the page's 25 ms repaint intervals each on
  // a fast machine: content deflate can shrink, which inflates by decoding
  // (hardly compressible bytes are stored, and inflate at copying speed,
  // often within one interval, which never moves the file bar).
  std::vector<CustomEntry> entries;
  for (unsigned i = 1; i <= 6; ++i) {
    entries.push_back({"Part" + std::to_string(i) + ".bin", MixedContent(24 * 1024 * 1024, i)});
  }
  const std::string installer = BuildCustomInstaller(kKitFolder, entries);
  ASSERT_FALSE(installer.empty());

  CInstallerRun run(installer);
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  HWND hFileBar = FindControl(hSetup, IDC_FILE_PROGRESS);
  HWND hTotalBar = FindControl(hSetup, IDC_TOTAL_PROGRESS);
  HWND hFileLabel = FindControl(hSetup, IDC_FILE_LABEL);
  ASSERT_TRUE(TypeText(FindControl(hSetup, IDC_DEST_DIR), kDestination));
  ASSERT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));

  // Until the outcome shows: what the label says and what each bar shows.
  // The installer answers the label's text request when it pumps messages,
  // so each sample is taken at one of those moments.
  std::set<std::string> labels;
  std::set<ScreenPixels> fileBarPictures;
  std::set<ScreenPixels> totalBarPictures;
  ASSERT_TRUE(PollUntil([&] {
    if (run.CurrentBox() != nullptr) return true;
    std::string label = ReadWindowText(hFileLabel);
    if (!label.empty()) labels.insert(label);
    if (IsShown(hFileBar)) fileBarPictures.insert(CaptureFromScreen(hFileBar));
    if (IsShown(hTotalBar)) totalBarPictures.insert(CaptureFromScreen(hTotalBar));
    return false;
  })) << "no outcome was shown";
  std::set<std::string> entryLabels;
  for (const CustomEntry& entry : entries) entryLabels.insert("Extracting " + entry.strName);
  for (const std::string& label : labels) EXPECT_EQ(entryLabels.count(label), 1u) << "label: " << label;
  EXPECT_GE(labels.size(), 3u) << "the label follows the entries";
  EXPECT_GE(fileBarPictures.size(), 2u) << "the file bar moves";
  EXPECT_GE(totalBarPictures.size(), 2u) << "the total bar moves";
  EXPECT_EQ(run.AnswerBox(IDOK), kInstallSuccess);
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_NE(WaitForGroupWindow(), nullptr) << "the installation ends with its group window";
}

}  // namespace
