// CFolderPicker: the initial-folder clean-up, the callback against a real
// window that records what it is sent, and real browse windows opened by
// Browse and answered from a second thread.
#include "shell/folder_picker.h"

#include <gtest/gtest.h>
#include <commctrl.h>
#include <shlobj.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/window.h"

namespace {

// A picker whose protected state the tests can see and set, and whose
// ValidateFolder records every path it is asked about.
class CProbePicker : public CFolderPicker {
 public:
  using CFolderPicker::TidyInitialFolder;
  const CString& InitialFolder() const { return m_strInitialFolder; }
  // Turns on the status line, which makes the callback send BFFM_SETSTATUSTEXTA on selection
  // changes.
  void EnableStatusText() { m_bStatusText = 1; }

  // When set, ValidateFolder answers `m_bAnswer` with status "checked <path>".
  bool m_bOverride = false;
  BOOL m_bAnswer = TRUE;
  std::vector<std::string> m_validatedPaths;

 protected:
  // Records the path first, then either defers to the base validator or, when overridden, writes a
  // status naming the path and returns m_bAnswer.
  BOOL ValidateFolder(const CString& path, CString& statusText) override {
    m_validatedPaths.push_back(path.GetString());
    if (!m_bOverride) return CFolderPicker::ValidateFolder(path, statusText);
    statusText = "checked " + path;
    return m_bAnswer;
  }
};

// One message the recorder window received, with its text copied while lParam still pointed at it.
struct RecordedMessage {
  UINT nMessage;
  WPARAM wParam;
  LPARAM lParam;
  std::string strText;  // the text that lParam pointed at, for text messages
};

// Global because RecorderProc is a plain function with no pointer to the test; SetUp clears it.
std::vector<RecordedMessage> g_recorded;

LRESULT CALLBACK RecorderProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case BFFM_SETSELECTIONA:
    case BFFM_SETSTATUSTEXTA:
    case WM_SETTEXT:
      // For these three messages lParam is a char string, which is copied into the record during
      // the call.
      g_recorded.push_back({message, wParam, lParam, reinterpret_cast<const char*>(lParam)});
      break;
    case BFFM_ENABLEOK:
      g_recorded.push_back({message, wParam, lParam, ""});
      break;
    default:
      break;
  }
  // Every message still goes to DefWindowProcA, so WM_SETTEXT really changes the caption that
  // WindowText reads.
  return DefWindowProcA(hWnd, message, wParam, lParam);
}

class FolderPickerCallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = RecorderProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "BxRecorder";
    // Its result is not checked: from the second test on, the class is already registered, and
    // CreateWindowA uses it as it stands.
    RegisterClassA(&windowClass);
    m_hRecorder = CreateWindowA("BxRecorder", "shell's own caption", WS_OVERLAPPEDWINDOW, 0, 0,
                                200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(m_hRecorder, nullptr);
    // Emptied after the window exists, so each test sees only the messages its own calls caused.
    g_recorded.clear();
  }
  void TearDown() override {
    DestroyWindow(m_hRecorder);
    CoUninitialize();
  }

  // Calls the static callback directly, with the recorder window standing in for the browse window
  // and the picker's address as the data argument.
  int Call(CFolderPicker& picker, UINT message, LPARAM lParam) {
    return CFolderPicker::BrowseCallback(m_hRecorder, message, lParam,
                                         reinterpret_cast<LPARAM>(&picker));
  }

  std::string WindowText() const {
    char szText[256] = "";
    GetWindowTextA(m_hRecorder, szText, sizeof(szText));
    return szText;
  }

  HWND m_hRecorder = nullptr;
};

// The folder handed to SetInitialFolder and the folder TidyInitialFolder should leave.
struct TidyCase {
  const char* szLabel;
  const char* szGiven;
  const char* szSelected;  // empty: no selection message at all
};

class InitialFolderTest : public FolderPickerCallbackTest,
                          public ::testing::WithParamInterface<TidyCase> {};

TEST_P(InitialFolderTest, IsCleanedThenSelected) {
  CProbePicker picker;
  picker.SetInitialFolder(GetParam().szGiven);
  // Tidied before the callback, as Browse does before its window opens.
  picker.TidyInitialFolder();
  EXPECT_STREQ(picker.InitialFolder().GetString(), GetParam().szSelected);

  EXPECT_EQ(Call(picker, BFFM_INITIALIZED, 0), 0);
  if (*GetParam().szSelected == '\0') {
    EXPECT_TRUE(g_recorded.empty());
  } else {
    ASSERT_EQ(g_recorded.size(), 1u);
    EXPECT_EQ(g_recorded[0].nMessage, static_cast<UINT>(BFFM_SETSELECTIONA));
    // A wParam of TRUE tells the shell that lParam is a path string rather than an item list.
    EXPECT_EQ(g_recorded[0].wParam, static_cast<WPARAM>(TRUE));
    EXPECT_EQ(g_recorded[0].strText, GetParam().szSelected);
  }
  // Without a caption the shell's own stays.
  EXPECT_EQ(WindowText(), "shell's own caption");
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, InitialFolderTest,
    ::testing::Values(
        TidyCase{"TrailingBackslash", "C:\\Program Files\\Brindlewax\\", "C:\\Program Files\\Brindlewax"},
        TidyCase{"NoSeparator", "C:\\Program Files\\Brindlewax", "C:\\Program Files\\Brindlewax"},
        TidyCase{"DriveRoot", "C:\\", "C:"},
        TidyCase{"TwoBackslashesKeepOne", "C:\\data\\\\", "C:\\data\\"},
        TidyCase{"BackslashThenBlanks", "C:\\data\\   ", "C:\\data"},
        TidyCase{"BackslashThenMixedWhiteSpace", "C:\\data\\ \t\r\n", "C:\\data"},
        TidyCase{"BlankBeforeBackslashStays", "C:\\data \\", "C:\\data "},
        TidyCase{"ForwardSlash", "C:/data/", "C:/data"},
        TidyCase{"OnlyOneOfMixedSeparators", "C:\\data/\\", "C:\\data/"},
        TidyCase{"OnlyABackslash", "\\", ""},
        TidyCase{"OnlyBlanks", "   ", ""},
        TidyCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<TidyCase>& info) { return std::string(info.param.szLabel); });

// With both a folder and a caption set, the selection is sent first and the caption second.
TEST_F(FolderPickerCallbackTest, InitializedSelectsThenSetsTheCaption) {
  CProbePicker picker;
  picker.SetInitialFolder("C:\\windows");
  picker.SetCaption("Select Installation Directory");
  EXPECT_EQ(Call(picker, BFFM_INITIALIZED, 0), 0);
  ASSERT_EQ(g_recorded.size(), 2u);
  EXPECT_EQ(g_recorded[0].nMessage, static_cast<UINT>(BFFM_SETSELECTIONA));
  EXPECT_EQ(g_recorded[0].strText, "C:\\windows");
  EXPECT_EQ(g_recorded[1].nMessage, static_cast<UINT>(WM_SETTEXT));
  EXPECT_EQ(WindowText(), "Select Installation Directory");
}

// Without an initial folder no selection message is sent, only the caption.
TEST_F(FolderPickerCallbackTest, InitializedWithCaptionOnlySendsNoSelection) {
  CProbePicker picker;
  picker.SetCaption("Select Installation Directory");
  Call(picker, BFFM_INITIALIZED, 0);
  ASSERT_EQ(g_recorded.size(), 1u);
  EXPECT_EQ(g_recorded[0].nMessage, static_cast<UINT>(WM_SETTEXT));
  EXPECT_EQ(WindowText(), "Select Installation Directory");
}

// An item list for `csidl`, freed by the shell's allocator when it goes.
class CItemList {
 public:
  explicit CItemList(int csidl) { SHGetSpecialFolderLocation(nullptr, csidl, &m_pidl); }
  ~CItemList() { CoTaskMemFree(m_pidl); }
  // Copying is deleted so the list is freed exactly once.
  CItemList(const CItemList&) = delete;
  CItemList& operator=(const CItemList&) = delete;
  LPARAM AsParam() const { return reinterpret_cast<LPARAM>(m_pidl); }
  bool IsValid() const { return m_pidl != nullptr; }

 private:
  LPITEMIDLIST m_pidl = nullptr;
};

// The Windows folder as the ANSI function gives it; tests compare it without regard to case
// against what the picker reports.
std::string WindowsFolder() {
  char szWindows[MAX_PATH] = "";
  GetWindowsDirectoryA(szWindows, MAX_PATH);
  return szWindows;
}

// Without a status line and without an override, the default validator sees the Windows folder's
// path, and the callback sends only BFFM_ENABLEOK with TRUE in lParam.
TEST_F(FolderPickerCallbackTest, SelectionChangeEnablesOkByDefault) {
  CItemList windows(CSIDL_WINDOWS);
  ASSERT_TRUE(windows.IsValid());
  CProbePicker picker;
  EXPECT_EQ(Call(picker, BFFM_SELCHANGED, windows.AsParam()), 0);
  ASSERT_EQ(picker.m_validatedPaths.size(), 1u);
  EXPECT_STRCASEEQ(picker.m_validatedPaths[0].c_str(), WindowsFolder().c_str());
  // No status line: only the OK state is sent.
  ASSERT_EQ(g_recorded.size(), 1u);
  EXPECT_EQ(g_recorded[0].nMessage, static_cast<UINT>(BFFM_ENABLEOK));
  EXPECT_EQ(g_recorded[0].wParam, 0u);
  EXPECT_EQ(g_recorded[0].lParam, TRUE);
}

// With the status line on, the validator's status text goes out first, then BFFM_ENABLEOK carries
// the validator's FALSE.
TEST_F(FolderPickerCallbackTest, SelectionChangeShowsStatusAndTheValidatorsAnswer) {
  CItemList windows(CSIDL_WINDOWS);
  ASSERT_TRUE(windows.IsValid());
  CProbePicker picker;
  picker.EnableStatusText();
  picker.m_bOverride = true;
  picker.m_bAnswer = FALSE;
  Call(picker, BFFM_SELCHANGED, windows.AsParam());
  ASSERT_EQ(g_recorded.size(), 2u);
  EXPECT_EQ(g_recorded[0].nMessage, static_cast<UINT>(BFFM_SETSTATUSTEXTA));
  EXPECT_EQ(g_recorded[0].wParam, 0u);
  EXPECT_STRCASEEQ(g_recorded[0].strText.c_str(), ("checked " + WindowsFolder()).c_str());
  EXPECT_EQ(g_recorded[1].nMessage, static_cast<UINT>(BFFM_ENABLEOK));
  EXPECT_EQ(g_recorded[1].lParam, FALSE);
}

// The drives folder has no file-system path, so the validator gets an empty string; the default
// validator leaves the status empty, and OK stays enabled.
TEST_F(FolderPickerCallbackTest, ItemWithoutPathIsValidatedAsEmptyAndStillEnablesOk) {
  CItemList computer(CSIDL_DRIVES);
  ASSERT_TRUE(computer.IsValid());
  CProbePicker picker;
  picker.EnableStatusText();
  Call(picker, BFFM_SELCHANGED, computer.AsParam());
  ASSERT_EQ(picker.m_validatedPaths.size(), 1u);
  EXPECT_EQ(picker.m_validatedPaths[0], "");
  ASSERT_EQ(g_recorded.size(), 2u);
  EXPECT_EQ(g_recorded[0].nMessage, static_cast<UINT>(BFFM_SETSTATUSTEXTA));
  EXPECT_EQ(g_recorded[0].strText, "");  // the default leaves the status text empty
  EXPECT_EQ(g_recorded[1].lParam, TRUE);
}

// Messages other than BFFM_INITIALIZED and BFFM_SELCHANGED return 0 and send nothing, even with a
// folder and a caption set.
TEST_F(FolderPickerCallbackTest, OtherMessagesDoNothing) {
  CProbePicker picker;
  picker.SetInitialFolder("C:\\windows");
  picker.SetCaption("caption");
  EXPECT_EQ(Call(picker, BFFM_VALIDATEFAILEDA, 0), 0);
  EXPECT_EQ(Call(picker, BFFM_IUNKNOWN, 0), 0);
  EXPECT_TRUE(g_recorded.empty());
  EXPECT_TRUE(picker.m_validatedPaths.empty());
}

TEST(FolderPicker, StartsEmpty) {
  CProbePicker picker;
  EXPECT_TRUE(picker.GetFolderPath().IsEmpty());
  EXPECT_TRUE(picker.InitialFolder().IsEmpty());
}

// What a second thread saw of the browse window that Browse opened.
struct BrowseWindowSeen {
  // Written by the answering thread and read by the test after it joins.
  std::atomic<bool> bFound{false};
  std::atomic<HWND> hOwner{nullptr};
};

// Posts IDCANCEL to each window EnumThreadWindows passes; returning TRUE keeps the enumeration
// going.
BOOL CALLBACK CancelDialogWindow(HWND hWnd, LPARAM) {
  PostMessageA(hWnd, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}

// The browse window has selected its initial folder and enabled OK.
bool HasFinishedStartUp(HWND hBrowse) {
  HWND hOk = GetDlgItem(hBrowse, IDOK);
  HWND hTree = FindWindowExA(hBrowse, nullptr, "SysTreeView32", nullptr);
  // TVGN_CARET asks for the selected item; a nonzero handle means the tree has a selection.
  return hOk != nullptr && IsWindowEnabled(hOk) && hTree != nullptr &&
         SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_CARET, 0) != 0;
}

// Waits (bounded) for the window captioned `caption` on thread `threadId`,
// notes its owner and answers it with `command` (IDOK or IDCANCEL). If it
// never appears, every dialog of that thread is cancelled so that Browse
// returns and the test fails instead of hanging.
void AnswerBrowseWindow(const char* caption, DWORD threadId, WPARAM command,
                        BrowseWindowSeen* seen) {
  // 600 tries of 50 ms bound the search at about 30 seconds.
  for (int nTry = 0; nTry < 600; ++nTry) {
    HWND hWnd = FindWindowA(nullptr, caption);
    // The thread check keeps another window with the same caption from being answered.
    if (hWnd != nullptr && GetWindowThreadProcessId(hWnd, nullptr) == threadId) {
      // Let the window finish its start-up first: its tree has a selection
      // and its OK button is enabled (bounded: 15 s).
      for (int nPolls = 0; nPolls < 300 && !HasFinishedStartUp(hWnd); ++nPolls) Sleep(50);
      // The owner is read before answering, while the window still exists.
      seen->hOwner = GetWindow(hWnd, GW_OWNER);
      seen->bFound = true;
      // Posting rather than sending keeps this thread from waiting on the browse window's message
      // loop.
      PostMessageA(hWnd, WM_COMMAND, command, 0);
      return;
    }
    Sleep(50);
  }
  EnumThreadWindows(threadId, CancelDialogWindow, 0);
}

class FolderPickerBrowseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    m_hOwnerWindow = CreateWindowA("STATIC", "Bx owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                   300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(m_hOwnerWindow, nullptr);
    // Attaching the window to m_owner lets the tests pass it to Browse as a CWnd owner.
    ASSERT_TRUE(m_owner.SubclassWindow(m_hOwnerWindow));
  }
  void TearDown() override {
    m_owner.UnsubclassWindow();
    DestroyWindow(m_hOwnerWindow);
    CoUninitialize();
  }

  int BrowseAndAnswer(CProbePicker& picker, CWnd* owner, const char* caption, WPARAM command,
                      BrowseWindowSeen* seen) {
    picker.SetCaption(caption);
    // The answerer starts before Browse because Browse does not return until its window is
    // answered. The answerer looks for windows on this thread, which is the thread that owns
    // Browse's window.
    std::thread answerer(AnswerBrowseWindow, caption, GetCurrentThreadId(), command, seen);
    int nResult = picker.Browse(owner);
    // Joined only after Browse returns, so seen is complete when the test reads it.
    answerer.join();
    return nResult;
  }

  HWND m_hOwnerWindow = nullptr;
  CWnd m_owner;
};

// Cancel returns 0, the browse window is owned by the given owner, and the trailing backslash was
// already removed.
TEST_F(FolderPickerBrowseTest, CancelReturnsZero) {
  CProbePicker picker;
  picker.SetInitialFolder(WindowsFolder() + "\\");
  BrowseWindowSeen seen;
  EXPECT_EQ(BrowseAndAnswer(picker, &m_owner, "Bx Browse Cancel", IDCANCEL, &seen), 0);
  ASSERT_TRUE(seen.bFound);
  EXPECT_EQ(seen.hOwner.load(), m_hOwnerWindow);
  // Browse cleaned the initial folder before the window opened.
  EXPECT_STREQ(picker.InitialFolder().GetString(), WindowsFolder().c_str());
}

// With no owner the window has none; OK returns 1, and the chosen path, without a backslash, also
// went through ValidateFolder.
TEST_F(FolderPickerBrowseTest, OkReturnsTheInitialFolderWithoutBackslash) {
  CProbePicker picker;
  picker.SetInitialFolder(WindowsFolder() + "\\");
  BrowseWindowSeen seen;
  EXPECT_EQ(BrowseAndAnswer(picker, nullptr, "Bx Browse Ok", IDOK, &seen), 1);
  ASSERT_TRUE(seen.bFound);
  EXPECT_EQ(seen.hOwner.load(), nullptr);
  EXPECT_STRCASEEQ(picker.GetFolderPath().GetString(), WindowsFolder().c_str());
  // The window's selection went through the validator.
  ASSERT_FALSE(picker.m_validatedPaths.empty());
  EXPECT_STRCASEEQ(picker.m_validatedPaths.back().c_str(), WindowsFolder().c_str());
}

}  // namespace
