// The test driver against a real dialog of another process (driver_target.exe)
// under Wine: each call of the driver is shown to act on, or read, what the
// other process really shows.
#include <gtest/gtest.h>

#include "tests/support/driver/driven_process.h"
#include "tests/support/driver/driver_target_ids.h"
#include "tests/support/driver/host_path.h"
#include "tests/support/driver/message_box.h"
#include "tests/support/driver/window_input.h"
#include "tests/support/driver/window_search.h"
#include "tests/support/driver/window_state.h"

namespace {

// How long a search that must fail is given: a bound, not a measurement.
const DWORD kShortTimeoutMs = 300;

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_target.Start("\"" + HostPathToWindows(BX_DRIVER_TARGET) + "\"")) << GetLastError();
    m_hDialog = FindTopLevelWindow(m_target.GetId(), kTargetCaption);
    ASSERT_NE(m_hDialog, nullptr) << "the target's dialog did not appear";
  }

  // Waits for the target to end and returns its exit code.
  DWORD EndCode() {
    EXPECT_TRUE(m_target.WaitForExit());
    return m_target.GetExitCode();
  }

  CDrivenProcess m_target;
  HWND m_hDialog = nullptr;
};

TEST(HostPathTest, MapsHostPathsToDriveZ) {
  struct Case {
    const char* host;
    const char* windows;
  } cases[] = {
      {"/tmp/build/payload", "Z:\\tmp\\build\\payload"},
      {"/", "Z:\\"},
      {"C:/Windows", "C:\\Windows"},
      {"C:\\Program Files", "C:\\Program Files"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HostPathToWindows(c.host), c.windows) << c.host;
}

TEST_F(DriverTest, FindsTheWindowOnlyByItsExactCaptionAndProcess) {
  EXPECT_EQ(GetWindowProcess(m_hDialog), m_target.GetId());
  EXPECT_EQ(FindTopLevelWindow(0, kTargetCaption), m_hDialog);
  EXPECT_EQ(FindTopLevelWindow(m_target.GetId(), "Driver", nullptr, kShortTimeoutMs), nullptr);
  EXPECT_EQ(FindTopLevelWindow(m_target.GetId() + 4, kTargetCaption, nullptr, kShortTimeoutMs), nullptr);
  EXPECT_EQ(FindTopLevelWindow(m_target.GetId(), kTargetCaption, "Edit", kShortTimeoutMs), nullptr);
  EXPECT_EQ(FindControl(m_hDialog, 999), nullptr);
  EXPECT_EQ(ReadWindowText(m_hDialog), kTargetCaption);
}

TEST_F(DriverTest, TypedTextReplacesTheEditContents) {
  HWND hEdit = FindControl(m_hDialog, kTargetEditId);
  ASSERT_NE(hEdit, nullptr);
  EXPECT_EQ(ReadWindowText(hEdit), "");
  ASSERT_TRUE(TypeText(hEdit, "C:\\First Folder"));
  EXPECT_EQ(ReadWindowText(hEdit), "C:\\First Folder");
  ASSERT_TRUE(TypeText(hEdit, "D:\\x"));
  EXPECT_EQ(ReadWindowText(hEdit), "D:\\x");
  ASSERT_TRUE(TypeText(hEdit, ""));
  EXPECT_EQ(ReadWindowText(hEdit), "");
}

TEST_F(DriverTest, ClickTogglesACheckBox) {
  HWND hCheck = FindControl(m_hDialog, kTargetCheckId);
  EXPECT_EQ(ReadCheckState(hCheck), BST_UNCHECKED);
  ASSERT_TRUE(ClickButton(hCheck));
  EXPECT_TRUE(PollUntil([hCheck] { return ReadCheckState(hCheck) == BST_CHECKED; }));
  ASSERT_TRUE(ClickButton(hCheck));
  EXPECT_TRUE(PollUntil([hCheck] { return ReadCheckState(hCheck) == BST_UNCHECKED; }));
}

TEST_F(DriverTest, HiddenAndDisabledButtonsCannotBeClicked) {
  HWND hDisabled = FindControl(m_hDialog, kTargetDisabledId);
  HWND hHidden = FindControl(m_hDialog, kTargetHiddenId);
  EXPECT_TRUE(IsShown(hDisabled));
  EXPECT_FALSE(IsEnabled(hDisabled));
  EXPECT_FALSE(IsShown(hHidden));
  EXPECT_TRUE(IsEnabled(hHidden));
  EXPECT_FALSE(ClickButton(hDisabled));
  EXPECT_FALSE(ClickButton(hHidden));
  EXPECT_FALSE(TypeText(hDisabled, "x"));
  // The command itself still reaches the dialog when posted directly.
  ASSERT_TRUE(PostButtonCommand(m_hDialog, kTargetDisabledId));
  EXPECT_EQ(EndCode(), (DWORD)kTargetEndedByDisabledButton);
}

// A way to end the dialog from outside, and the exit code it ends with.
struct EndWay {
  const char* pszName;
  bool (*pfnEnd)(HWND);
  int nExitCode;
};

class DriverEndTest : public DriverTest, public ::testing::WithParamInterface<EndWay> {};

// The window is gone afterwards, and the same call on it then reports failure.
TEST_P(DriverEndTest, EndsTheDialog) {
  ASSERT_TRUE(GetParam().pfnEnd(m_hDialog));
  EXPECT_EQ(EndCode(), (DWORD)GetParam().nExitCode);
  EXPECT_TRUE(WaitForWindowGone(m_hDialog));
  EXPECT_FALSE(GetParam().pfnEnd(m_hDialog));
}

INSTANTIATE_TEST_SUITE_P(Ways, DriverEndTest,
                         ::testing::Values(EndWay{"Escape", PressEscape, kTargetEndedByCancel},
                                           EndWay{"CloseBox", CloseWithCloseBox, kTargetEndedByCloseBox}),
                         [](const ::testing::TestParamInfo<EndWay>& info) { return info.param.pszName; });

// Answering the box with a button ends the target with that button's id.
class DriverMessageBoxTest : public DriverTest, public ::testing::WithParamInterface<int> {};

TEST_P(DriverMessageBoxTest, MessageBoxIsFoundReadAndAnswered) {
  // The dialog itself has the same caption and class but is no message box.
  EXPECT_EQ(FindMessageBox(m_target.GetId(), kTargetCaption, kShortTimeoutMs), nullptr);
  ASSERT_TRUE(ClickButton(FindControl(m_hDialog, kTargetAskId)));
  HWND hBox = FindMessageBox(m_target.GetId(), kTargetCaption);
  ASSERT_NE(hBox, nullptr);
  EXPECT_EQ(ReadMessageBoxText(hBox), kTargetQuestion);
  EXPECT_TRUE(HasMessageBoxButton(hBox, IDYES));
  EXPECT_TRUE(HasMessageBoxButton(hBox, IDNO));
  EXPECT_FALSE(HasMessageBoxButton(hBox, IDOK));
  EXPECT_FALSE(AnswerMessageBox(hBox, IDOK, kShortTimeoutMs));
  ASSERT_TRUE(AnswerMessageBox(hBox, GetParam()));
  EXPECT_EQ(EndCode(), (DWORD)GetParam());
}

INSTANTIATE_TEST_SUITE_P(YesAndNo, DriverMessageBoxTest, ::testing::Values(IDYES, IDNO));

TEST_F(DriverTest, ProcessThatIsKeptRunningIsReportedAsSuch) {
  EXPECT_TRUE(m_target.IsRunning());
  EXPECT_EQ(m_target.GetExitCode(), (DWORD)STILL_ACTIVE);
  EXPECT_FALSE(m_target.WaitForExit(kShortTimeoutMs));
  EXPECT_FALSE(m_target.Start("\"" + HostPathToWindows(BX_DRIVER_TARGET) + "\""));

  CDrivenProcess attached;
  ASSERT_TRUE(attached.Attach(m_target.GetId()));
  EXPECT_NE(attached.GetImagePath().find("driver_target.exe"), std::string::npos) << attached.GetImagePath();
  ASSERT_TRUE(CloseWithCloseBox(m_hDialog));
  EXPECT_TRUE(attached.WaitForExit());
  EXPECT_EQ(attached.GetExitCode(), (DWORD)kTargetEndedByCloseBox);
}

TEST(DrivenProcessTest, GuiStartReturnsOnceTheProgramIsReadyForInput) {
  CDrivenProcess target;
  ASSERT_TRUE(target.StartGui("\"" + HostPathToWindows(BX_DRIVER_TARGET) + "\""));
  EXPECT_TRUE(target.IsRunning());
  // Its dialog is up when it takes input: no waiting for it.
  EXPECT_NE(FindTopLevelWindow(target.GetId(), kTargetCaption, nullptr, 0), nullptr);
}

// A first start that fails one way (the target's option), then a good one.
class GuiStartRetryTest : public ::testing::TestWithParam<const char*> {};

TEST_P(GuiStartRetryTest, FailedFirstStartIsEndedAndMadeAgain) {
  char szTemp[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, szTemp), 0u);
  std::string marker = std::string(szTemp) + "bx_fail_once_" + std::to_string(GetCurrentProcessId());
  ASSERT_EQ(GetFileAttributesA(marker.c_str()), INVALID_FILE_ATTRIBUTES) << marker << " is in the way";
  CDrivenProcess target;
  // A stalled first start is given up at the limit.
  bool bStarted = target.StartGui("\"" + HostPathToWindows(BX_DRIVER_TARGET) + "\" " + GetParam() + " " + marker, "",
                                  kDriverTimeoutMs / 2);
  EXPECT_NE(GetFileAttributesA(marker.c_str()), INVALID_FILE_ATTRIBUTES) << "the first start did not run";
  DeleteFileA(marker.c_str());
  ASSERT_TRUE(bStarted);
  HWND hDialog = FindTopLevelWindow(target.GetId(), kTargetCaption);
  ASSERT_NE(hDialog, nullptr) << "the second start shows no dialog";
  ASSERT_TRUE(CloseWithCloseBox(hDialog));
  EXPECT_TRUE(target.WaitForExit());
  EXPECT_EQ(target.GetExitCode(), (DWORD)kTargetEndedByCloseBox);
}

INSTANTIATE_TEST_SUITE_P(StallsOrEnds, GuiStartRetryTest, ::testing::Values("--stall-once", "--end-once"));

TEST(DrivenProcessTest, StartOfAMissingProgramFails) {
  CDrivenProcess process;
  EXPECT_FALSE(process.Start("\"C:\\no such folder\\nothing.exe\""));
  EXPECT_FALSE(process.StartGui("\"C:\\no such folder\\nothing.exe\""));
  EXPECT_FALSE(process.IsRunning());
  EXPECT_EQ(process.GetExitCode(), (DWORD)-1);
  EXPECT_FALSE(process.WaitForExit(kShortTimeoutMs));
  EXPECT_FALSE(process.Attach(0));
}

}  // namespace
