// Nothing another program of the same user can put in the installer's way
// steers it: a link at a shortcut's name is replaced, never written through;
// a folder typed with characters the code page cannot hold is refused, never
// taken as its look-alike; and the one-at-a-time name can neither be
// bypassed (another kind of object under it) nor locked for good (a program
// merely holding the mutex).
//
// The programs run with code page 1252 (LC_ALL=en_US.UTF-8, see the
// CMakeLists). The desktop shortcut's link is a symbolic link made on the
// Linux side of the prefix by the steering_link_kit fixture: Wine follows
// such a link when a file is opened, as Windows does. Wine cannot move such
// a link (its MoveFile moves the file the link leads to), so the desktop
// comes to the link instead: the user's desktop folder is set to the kit's
// folder for the test.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <utility>
#include <vector>

#include "res/resource.h"
#include "tests/installer/folder_browser.h"
#include "tests/installer/installer_fixture.h"
#include "tests/installer/installer_paths.h"
#include "tests/installer/installer_run.h"
#include "tests/support/driver/message_box.h"
#include "tests/support/driver/poll.h"
#include "tests/support/driver/window_input.h"
#include "tests/support/driver/window_search.h"
#include "tests/support/driver/window_state.h"
#include "tests/support/installed_items.h"
#include "tests/support/temp_dir.h"

namespace {

const char kInstanceName[] = "Global\\Brindlewax.Setup.Running";
// Made by the fixture: a file of the user's and a symbolic link to it.
const char kLinkKit[] = "C:\\bx-link-kit";
const char kUsersNotes[] = "the user's own notes\n";

// The path the system resolves `path` to when it is opened (a symbolic link
// is followed); empty when it cannot be opened.
std::string FinalPathOf(const std::string& path) {
  HANDLE hFile = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return std::string();
  char buffer[MAX_PATH * 2] = "";
  DWORD nLength = GetFinalPathNameByHandleA(hFile, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  CloseHandle(hFile);
  return nLength == 0 || nLength >= sizeof buffer ? std::string() : std::string(buffer, nLength);
}

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && _stricmp(text.c_str() + text.size() - tail.size(), tail.c_str()) == 0;
}

// The text of a message box, read in UTF-16 (the driver reads it in the
// code page).
std::wstring ReadWideBoxText(HWND hBox) {
  HWND hText = GetDlgItem(hBox, 0xFFFF);
  if (hText == nullptr) return std::wstring();
  wchar_t buffer[2048] = L"";
  GetWindowTextW(hText, buffer, 2048);
  return buffer;
}

// Types `text` into the edit box as the keyboard does: each character a
// WM_CHAR in UTF-16, posted to the box's thread, which takes it through its
// own message loop. Waits (bounded) until the box holds as many characters.
bool TypeAsKeyboard(HWND hEdit, const std::wstring& text) {
  // Everything selected, then replaced by the first character.
  SendMessageW(hEdit, EM_SETSEL, 0, -1);
  for (wchar_t c : text) {
    if (!PostMessageW(hEdit, WM_CHAR, c, 1)) return false;
  }
  // The box's own text, asked of it (GetWindowText does not ask a window
  // of another process).
  std::wstring shown;
  bool bTyped = PollUntil([&] {
    wchar_t buffer[MAX_PATH] = L"";
    DWORD_PTR nCopied = 0;
    SendMessageTimeoutW(hEdit, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                        kDriverTimeoutMs, &nCopied);
    shown = buffer;
    return shown.size() == text.size();
  });
  EXPECT_TRUE(bTyped) << "the box holds " << shown.size() << " characters";
  // What the user typed is what the box holds, not a look-alike of it.
  EXPECT_TRUE(shown == text) << "the box holds " << std::string(shown.begin(), shown.end());
  return bTyped;
}

// The user's desktop folder set to `folder` (the shell's "User Shell
// Folders" and "Shell Folders" values) for the object's life, then put
// back as it was.
class CScopedDesktopFolder {
 public:
  explicit CScopedDesktopFolder(const std::string& folder) {
    for (int i = 0; i < 2; ++i) {
      HKEY hKey = nullptr;
      if (RegOpenKeyExA(HKEY_CURRENT_USER, kKeys[i], 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &hKey) != ERROR_SUCCESS) {
        continue;
      }
      char buffer[MAX_PATH] = "";
      DWORD nSize = sizeof buffer;
      DWORD dwType = 0;
      if (RegQueryValueExA(hKey, "Desktop", nullptr, &dwType, reinterpret_cast<BYTE*>(buffer), &nSize) ==
          ERROR_SUCCESS) {
        m_saved[i] = std::string(buffer);
        m_types[i] = dwType;
        m_bHad[i] = true;
      }
      DWORD dwSetType = m_bHad[i] ? dwType : REG_SZ;
      m_bSet = RegSetValueExA(hKey, "Desktop", 0, dwSetType, reinterpret_cast<const BYTE*>(folder.c_str()),
                              static_cast<DWORD>(folder.size() + 1)) == ERROR_SUCCESS ||
               m_bSet;
      RegCloseKey(hKey);
    }
  }
  ~CScopedDesktopFolder() {
    for (int i = 0; i < 2; ++i) {
      HKEY hKey = nullptr;
      if (RegOpenKeyExA(HKEY_CURRENT_USER, kKeys[i], 0, KEY_SET_VALUE, &hKey) != ERROR_SUCCESS) continue;
      if (m_bHad[i]) {
        RegSetValueExA(hKey, "Desktop", 0, m_types[i], reinterpret_cast<const BYTE*>(m_saved[i].c_str()),
                       static_cast<DWORD>(m_saved[i].size() + 1));
      } else {
        RegDeleteValueA(hKey, "Desktop");
      }
      RegCloseKey(hKey);
    }
  }
  CScopedDesktopFolder(const CScopedDesktopFolder&) = delete;
  CScopedDesktopFolder& operator=(const CScopedDesktopFolder&) = delete;
  bool IsSet() const { return m_bSet; }

 private:
  static constexpr const char* kKeys[2] = {
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"};
  std::string m_saved[2];
  DWORD m_types[2] = {REG_SZ, REG_SZ};
  bool m_bHad[2] = {false, false};
  bool m_bSet = false;
};

// Writes `bytes` into the new file `path`, named in UTF-16.
bool WriteWideNamedFile(const std::wstring& path, const std::string& bytes) {
  HANDLE hFile = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  DWORD nWritten = 0;
  BOOL bWritten = WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &nWritten, nullptr);
  return CloseHandle(hFile) && bWritten && nWritten == bytes.size();
}

// The whole file `path`, named in UTF-16; empty when it cannot be read.
std::string ReadWideNamedFile(const std::wstring& path) {
  HANDLE hFile = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return std::string();
  char buffer[4096];
  DWORD nRead = 0;
  std::string bytes;
  while (ReadFile(hFile, buffer, sizeof buffer, &nRead, nullptr) && nRead > 0) bytes.append(buffer, nRead);
  CloseHandle(hFile);
  return bytes;
}

// An empty folder named in UTF-16, removed when the object goes: the
// fixture's clean-up names paths in the code page, which cannot name it.
class CScopedEmptyFolder {
 public:
  explicit CScopedEmptyFolder(std::wstring folder) : m_folder(std::move(folder)) {}
  ~CScopedEmptyFolder() { RemoveDirectoryW(m_folder.c_str()); }
  CScopedEmptyFolder(const CScopedEmptyFolder&) = delete;
  CScopedEmptyFolder& operator=(const CScopedEmptyFolder&) = delete;

 private:
  std::wstring m_folder;
};

class SteeringTest : public InstallerTest {};

TEST_F(SteeringTest, TheDesktopShortcutReplacesALinkNeverItsTarget) {
  const std::string notes = std::string(kLinkKit) + "\\notes.txt";
  const std::string kitLink = std::string(kLinkKit) + "\\Brindlewax.lnk";
  ASSERT_EQ(ReadWholeFile(notes), kUsersNotes) << "the steering_link_kit fixture made no kit";
  ASSERT_TRUE(EndsWithNoCase(FinalPathOf(kitLink), "\\notes.txt")) << kitLink << " is no link to the notes";
  CScopedDesktopFolder desktop(kLinkKit);
  ASSERT_TRUE(desktop.IsSet());
  const std::string desktopLink = GetDesktopShortcut();
  ASSERT_EQ(_stricmp(desktopLink.c_str(), kitLink.c_str()), 0) << "the desktop is elsewhere: " << desktopLink;

  CInstallerRun run(GetBuiltInstaller());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  ASSERT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
  EXPECT_EQ(run.AnswerBox(IDOK), kInstallSuccess);
  EXPECT_TRUE(run.WaitForExit());
  HWND hGroupWindow = WaitForGroupWindow();
  if (hGroupWindow != nullptr) CloseWithCloseBox(hGroupWindow);

  EXPECT_EQ(ReadWholeFile(notes), kUsersNotes) << "the shortcut was written into the link's target";
  EXPECT_TRUE(EndsWithNoCase(FinalPathOf(desktopLink), "\\Brindlewax.lnk")) << "the link is still there";
  ShortcutRead shortcut = ReadShortcut(desktopLink);
  EXPECT_TRUE(shortcut.bLoaded);
  EXPECT_EQ(_stricmp(shortcut.strTarget.c_str(), (GetDefaultFolder() + "\\Brindlewax.exe").c_str()), 0)
      << shortcut.strTarget;
  EXPECT_EQ(shortcut.strDescription, "Bx");
  DeleteFileA(desktopLink.c_str());
  DeleteFileA(notes.c_str());
}

TEST_F(SteeringTest, AFolderTheCodePageCannotHoldIsRefusedNeverItsLookAlike) {
  // C:\bx-programy\Łódź on code page 1252 best-fits to C:\bx-programy\Lódz
  // (ó is in the code page, Ł and ź are not), where the user keeps a folder
  // of its own.
  const std::string parent = "C:\\bx-programy";
  const std::wstring lookAlike = L"C:\\bx-programy\\L\x00f3" L"dz";
  const std::wstring typed = L"C:\\bx-programy\\\x0141\x00f3" L"d\x017a";
  const std::wstring settings = lookAlike + L"\\Settings.ini";
  const std::string kSettings = "[user]\ncolour=green\n";
  AddScratchPath(parent);
  ASSERT_TRUE(CreateDirectoryA(parent.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(lookAlike.c_str(), nullptr));
  ASSERT_TRUE(WriteWideNamedFile(settings, kSettings));
  char bestFit[MAX_PATH] = "";
  WideCharToMultiByte(CP_ACP, 0, typed.c_str(), -1, bestFit, MAX_PATH, nullptr, nullptr);
  char lookAlikeAnsi[MAX_PATH] = "";
  WideCharToMultiByte(CP_ACP, 0, lookAlike.c_str(), -1, lookAlikeAnsi, MAX_PATH, nullptr, nullptr);
  ASSERT_STREQ(bestFit, lookAlikeAnsi) << "code page " << GetACP() << " gives another look-alike; run with LC_ALL=en_US.UTF-8";

  CInstallerRun run(GetBuiltInstaller());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  HWND hEdit = FindControl(hSetup, IDC_DEST_DIR);
  ASSERT_TRUE(TypeAsKeyboard(hEdit, typed));
  ASSERT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
  HWND hBox = run.WaitForBox();
  ASSERT_NE(hBox, nullptr);
  const std::wstring text = ReadWideBoxText(hBox);
  EXPECT_NE(text.find(typed), std::wstring::npos) << "the message names no folder: " << ReadMessageBoxText(hBox);
  EXPECT_TRUE(AnswerMessageBox(hBox, IDOK));
  // The page stays open; nothing was asked or written anywhere.
  EXPECT_TRUE(IsWindow(hSetup));
  EXPECT_EQ(run.CurrentBox(), nullptr);
  EXPECT_EQ(ReadWideNamedFile(settings), kSettings);
  EXPECT_EQ(ListFolder(lookAlikeAnsi), std::vector<std::string>{"Settings.ini"});
  EXPECT_EQ(GetFileAttributesW(typed.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(PostButtonCommand(hSetup, IDCANCEL));
  EXPECT_TRUE(run.WaitForExit());
  ExpectNoIntegration();
}

TEST_F(SteeringTest, AFolderBrowsedThatTheCodePageCannotHoldIsRefusedNeverItsLookAlike) {
  // The folder exists under its exact name, and its look-alike beside it.
  const std::string parent = "C:\\bx-programy";
  const std::wstring exact = L"C:\\bx-programy\\\x0141\x00f3" L"d\x017a";
  const std::wstring lookAlike = L"C:\\bx-programy\\L\x00f3" L"dz";
  AddScratchPath(parent);
  ASSERT_TRUE(CreateDirectoryA(parent.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(exact.c_str(), nullptr));
  CScopedEmptyFolder exactMade(exact);
  ASSERT_TRUE(CreateDirectoryW(lookAlike.c_str(), nullptr));

  CInstallerRun run(GetBuiltInstaller());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  HWND hEdit = FindControl(hSetup, IDC_DEST_DIR);
  ASSERT_TRUE(ClickButton(FindControl(hSetup, IDC_CHANGE)));
  HWND hBrowser = FindTopLevelWindow(run.GetId(), kBrowserCaption);
  ASSERT_NE(hBrowser, nullptr);
  // The browser has made its tree (its own first selection, a folder that
  // does not exist, selects nothing); the choice must come after that and
  // is made again until the selection has moved.
  HWND hTree = nullptr;
  ASSERT_TRUE(PollUntil([&] {
    hTree = FindWindowExA(hBrowser, nullptr, "SysTreeView32", nullptr);
    return hTree != nullptr && SendMessageA(hTree, TVM_GETCOUNT, 0, 0) > 0;
  }));
  const LRESULT firstSelected = SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_CARET, 0);
  // Chosen by its short name, which is ASCII: the browser takes it as the
  // item of the folder itself, whose path the shell gives in full.
  wchar_t shortName[MAX_PATH] = L"";
  ASSERT_GT(GetShortPathNameW(exact.c_str(), shortName, MAX_PATH), 0u);
  const std::string shortFolder(shortName, shortName + lstrlenW(shortName));
  ASSERT_TRUE(PollUntil([&] {
    return SelectFolderInBrowser(run.GetId(), hBrowser, shortFolder) &&
           SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_CARET, 0) != firstSelected;
  }));
  ASSERT_TRUE(ClickButton(FindControl(hBrowser, IDOK)));
  HWND hBox = run.WaitForBox();
  ASSERT_NE(hBox, nullptr) << "the box took " << ReadWindowText(hEdit);
  EXPECT_NE(ReadWideBoxText(hBox).find(exact), std::wstring::npos) << ReadMessageBoxText(hBox);
  EXPECT_TRUE(AnswerMessageBox(hBox, IDOK));
  EXPECT_EQ(ReadWindowText(hEdit), GetDefaultDestination()) << "the box keeps the folder it had";
  ASSERT_TRUE(PostButtonCommand(hSetup, IDCANCEL));
  EXPECT_TRUE(run.WaitForExit());
}

// Another program's object under the installer's name.
struct Squatter {
  const char* pszName;
  HANDLE (*create)(const char* pszObjectName);
};

HANDLE CreateSquattingEvent(const char* pszObjectName) { return CreateEventA(nullptr, TRUE, FALSE, pszObjectName); }
HANDLE CreateSquattingSemaphore(const char* pszObjectName) {
  return CreateSemaphoreA(nullptr, 0, 1, pszObjectName);
}

class SquattedNameTest : public SteeringTest, public ::testing::WithParamInterface<Squatter> {};

TEST_P(SquattedNameTest, StopsTheInstallerWithRetryUntilTheNameIsFree) {
  HANDLE hSquatter = GetParam().create(kInstanceName);
  ASSERT_NE(hSquatter, nullptr);

  CInstallerRun run(GetBuiltInstaller());
  ASSERT_TRUE(run.Start());
  HWND hBox = run.WaitForBox();
  ASSERT_NE(hBox, nullptr);
  const std::string text = ReadMessageBoxText(hBox);
  EXPECT_NE(text.find(kInstanceName), std::string::npos) << text;
  EXPECT_TRUE(HasMessageBoxButton(hBox, IDRETRY));
  EXPECT_TRUE(HasMessageBoxButton(hBox, IDCANCEL));
  // Retry while the name is still taken asks again.
  EXPECT_TRUE(AnswerMessageBox(hBox, IDRETRY));
  hBox = run.WaitForBox();
  ASSERT_NE(hBox, nullptr);
  EXPECT_EQ(ReadMessageBoxText(hBox), text);
  // The name freed, Retry goes on to the confirmation.
  CloseHandle(hSquatter);
  EXPECT_TRUE(AnswerMessageBox(hBox, IDRETRY));
  EXPECT_EQ(run.AnswerBox(IDNO), kConfirmationText);
  EXPECT_TRUE(run.WaitForExit());
  EXPECT_FALSE(PathExists(GetDefaultFolder()));
}

INSTANTIATE_TEST_SUITE_P(Objects, SquattedNameTest,
                         ::testing::Values(Squatter{"Event", CreateSquattingEvent},
                                           Squatter{"Semaphore", CreateSquattingSemaphore}),
                         [](const ::testing::TestParamInfo<Squatter>& info) { return std::string(info.param.pszName); });

TEST_F(SteeringTest, AProgramMerelyHoldingTheMutexBlocksNobody) {
  HANDLE hMutex = CreateMutexA(nullptr, FALSE, kInstanceName);
  ASSERT_NE(hMutex, nullptr);
  CInstallerRun run(GetBuiltInstaller());
  ASSERT_TRUE(run.Start());
  EXPECT_EQ(run.AnswerBox(IDNO), kConfirmationText);
  EXPECT_TRUE(run.WaitForExit());
  CloseHandle(hMutex);
}

}  // namespace
