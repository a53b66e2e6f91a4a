// A user whose name the ANSI code page cannot hold (Łukasz on code page
// 1252): the installer, downloaded into that user's Downloads folder and
// started from there as the shell starts it (by its wide path), installs
// every file, both shortcuts into that user's desktop and programs folders
// and the uninstall entry; the uninstaller, with its temporary folder in
// that user's profile, then removes all of it.
//
// On a volume that keeps no 8.3 names that user's desktop has no name in the
// code page at all. Wine makes a short name for every name, so that case
// runs the installer linked with a short-name query that answers as such a
// volume does (no_short_names.cc): it refuses before anything is created.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "payload/uninstall_codes.h"
#include "res/resource.h"
#include "tests/installer/installer_fixture.h"
#include "tests/installer/installer_paths.h"
#include "tests/installer/installer_run.h"
#include "tests/installer/user_outside_code_page.h"
#include "tests/support/driver/driven_process.h"
#include "tests/support/driver/host_path.h"
#include "tests/support/driver/message_box.h"
#include "tests/support/driver/poll.h"
#include "tests/support/driver/window_input.h"
#include "tests/support/driver/window_search.h"
#include "tests/support/driver/window_state.h"
#include "tests/support/installed_items.h"
#include "tests/support/temp_dir.h"

namespace {

// C:\users\Łukasz: L with stroke is in code page 1250, not in 1252.
const wchar_t kProfile[] = L"C:\\users\\\x0141ukasz";
const char kInstallerCaption[] = "BxSetup";
const char kUninstallerConfirmation[] =
    "Do you want to remove Brindlewax and all of its components from this computer?";
const char kRemovedText[] = "Brindlewax was removed from this computer.";

std::wstring Widen(const std::string& ansi) {
  int nLength = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
  std::vector<wchar_t> buffer(static_cast<size_t>(nLength > 0 ? nLength : 1));
  MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, buffer.data(), nLength);
  return buffer.data();
}

// True when `wide` has no exact form in the ANSI code page.
bool OutsideCodePage(const std::wstring& wide) {
  BOOL bUsedDefault = FALSE;
  char buffer[MAX_PATH];
  int nLength = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, buffer, sizeof buffer, nullptr,
                                    &bUsedDefault);
  return nLength == 0 || bUsedDefault;
}

// Starts `commandLine` with CreateProcessW, as the shell starts a program
// whose path the code page cannot hold, and hands the process to
// `pProcess`.
bool StartWide(const std::wstring& commandLine, const std::wstring& currentFolder, CDrivenProcess* pProcess) {
  std::wstring line = commandLine;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                      currentFolder.empty() ? nullptr : currentFolder.c_str(), &si, &pi)) {
    ADD_FAILURE() << "cannot start " << ForMessage(commandLine) << ": error " << GetLastError();
    return false;
  }
  bool bAttached = pProcess->Attach(pi.dwProcessId);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_TRUE(bAttached) << "the started process could not be held";
  return bAttached;
}

// The text of a message box, read in UTF-16 (the driver reads it in the
// code page, which cannot show the user's name).
std::wstring ReadWideBoxText(HWND hBox) {
  HWND hText = GetDlgItem(hBox, 0xFFFF);
  if (hText == nullptr) return std::wstring();
  wchar_t buffer[2048] = L"";
  GetWindowTextW(hText, buffer, 2048);
  return buffer;
}

// The names in `folder`, "." and ".." aside.
std::vector<std::wstring> ListFolderWide(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE hFind = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (hFind == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(hFind, &data));
  FindClose(hFind);
  return names;
}

// A shell link file's target, read through the wide interfaces; empty when
// it cannot be loaded. Needs COM on the calling thread.
std::wstring ReadShortcutTarget(const std::wstring& linkPath) {
  std::wstring target;
  IShellLinkW* pLink = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&pLink)))) {
    return target;
  }
  IPersistFile* pFile = nullptr;
  if (SUCCEEDED(pLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pFile)))) {
    if (SUCCEEDED(pFile->Load(linkPath.c_str(), STGM_READ))) {
      wchar_t buffer[MAX_PATH] = L"";
      if (SUCCEEDED(pLink->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH))) target = buffer;
    }
    pFile->Release();
  }
  pLink->Release();
  return target;
}

// The names in `folder` that begin with `prefix`.
std::vector<std::wstring> NamesStartingWith(const std::wstring& folder, const std::wstring& prefix) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE hFind = FindFirstFileW((folder + L"\\" + prefix + L"*").c_str(), &data);
  if (hFind == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(data.cFileName);
  } while (FindNextFileW(hFind, &data));
  FindClose(hFind);
  return names;
}

class UserOutsideCodePageTest : public InstallerTest {
 protected:
  // Starts the installer at `installer` by its wide path and answers its
  // confirmation; a start that shows no confirmation is ended and made once
  // more (a start under 32-bit Wine now and then gets no window). The
  // licence page, or nullptr with a test failure.
  HWND StartInstallerAndConfirm(const std::wstring& installer, const std::wstring& folder) {
    for (int attempt = 1; attempt <= 2; ++attempt) {
      m_installer = std::make_unique<CDrivenProcess>();  // ends the one before, if any
      if (!StartWide(L"\"" + installer + L"\"", folder, m_installer.get())) return nullptr;
      HWND hBox = FindMessageBox(m_installer->GetId(), kInstallerCaption);
      if (hBox != nullptr) {
        EXPECT_EQ(ReadMessageBoxText(hBox), kConfirmationText);
        if (!AnswerMessageBox(hBox, IDYES)) return nullptr;
        HWND hLicence = FindTopLevelWindow(m_installer->GetId(), kLicenceCaption, "#32770");
        EXPECT_NE(hLicence, nullptr) << "no licence page; the installer shows: " << CurrentBoxText();
        return hLicence;
      }
      if (!m_installer->IsRunning()) break;
      fprintf(stderr, "start %d of 2 of the installer showed no confirmation; ending it\n", attempt);
    }
    ADD_FAILURE() << "the installer showed no confirmation";
    return nullptr;
  }

  // The text of a message box the installer shows now, for failure messages.
  std::string CurrentBoxText() {
    HWND hBox = FindMessageBox(m_installer->GetId(), kInstallerCaption, 0);
    return hBox == nullptr ? "<no message box>" : ReadMessageBoxText(hBox);
  }

  // "I accept", then Next: the Setup page, or nullptr with a test failure.
  HWND AcceptLicence(HWND hLicence) {
    HWND hAccept = FindControl(hLicence, IDC_ACCEPT);
    if (!ClickButton(hAccept) || !PollUntil([hAccept] { return ReadCheckState(hAccept) == BST_CHECKED; }) ||
        !ClickButton(FindControl(hLicence, IDC_LICENCE_NEXT))) {
      ADD_FAILURE() << "the licence page could not be accepted";
      return nullptr;
    }
    if (!WaitForWindowGone(hLicence)) {
      ADD_FAILURE() << "the licence page stays";
      return nullptr;
    }
    HWND hSetup = FindTopLevelWindow(m_installer->GetId(), kSetupCaption, "#32770");
    EXPECT_NE(hSetup, nullptr) << "no Setup page; the installer shows: " << CurrentBoxText();
    return hSetup;
  }

  // Next on the Setup page; the text of the message that follows, read in
  // UTF-16 and answered with OK. Empty (with a test failure) when none comes.
  std::wstring PressNextForMessage(HWND hSetup) {
    if (!PostButtonCommand(hSetup, IDC_NEXT)) {
      ADD_FAILURE() << "Next could not be pressed";
      return std::wstring();
    }
    HWND hBox = FindMessageBox(m_installer->GetId(), kInstallerCaption);
    if (hBox == nullptr) {
      ADD_FAILURE() << "no message after Next";
      return std::wstring();
    }
    std::wstring text = ReadWideBoxText(hBox);
    EXPECT_TRUE(AnswerMessageBox(hBox, IDOK));
    return text;
  }

  // "I accept", Next, then Next on the Setup page; the outcome's text,
  // answered with OK, once the installer has ended.
  std::string AcceptAndInstall(HWND hLicence) {
    HWND hSetup = AcceptLicence(hLicence);
    if (hSetup == nullptr) return "<no Setup page>";
    std::string outcome = ForMessage(PressNextForMessage(hSetup));
    EXPECT_TRUE(m_installer->WaitForExit()) << "the installer still runs";
    return outcome;
  }

  // Runs `command` (the uninstall entry's command) as the list of programs
  // does, answers Yes and returns the clean-up copy's closing report,
  // answered with OK once the copy has ended.
  std::string Uninstall(const std::wstring& command) {
    if (!StartWide(command, std::wstring(), &m_uninstaller)) return std::string();
    HWND hBox = FindMessageBox(m_uninstaller.GetId(), BX_UNINSTALL_CAPTION);
    if (hBox == nullptr) return "<no confirmation>";
    EXPECT_EQ(ReadMessageBoxText(hBox), kUninstallerConfirmation);
    if (!AnswerMessageBox(hBox, IDYES)) return "<Yes could not be pressed>";
    if (!m_uninstaller.WaitForExit()) {
      HWND hOther = FindMessageBox(m_uninstaller.GetId(), BX_UNINSTALL_CAPTION, 0);
      return "<the uninstaller still runs> " + (hOther ? ReadMessageBoxText(hOther) : std::string());
    }
    EXPECT_EQ(m_uninstaller.GetExitCode(), static_cast<DWORD>(kUninstallDone));
    HWND hReport = FindMessageBox(0, BX_UNINSTALL_CAPTION);
    if (hReport == nullptr) return "<no closing report>";
    EXPECT_TRUE(m_cleanupCopy.Attach(GetWindowProcess(hReport)));
    std::string text = ReadMessageBoxText(hReport);
    EXPECT_TRUE(AnswerMessageBox(hReport, IDOK));
    EXPECT_TRUE(m_cleanupCopy.WaitForExit()) << "the clean-up copy still runs";
    EXPECT_EQ(m_cleanupCopy.GetExitCode(), static_cast<DWORD>(kUninstallDone));
    return text;
  }

  std::unique_ptr<CDrivenProcess> m_installer;
  CDrivenProcess m_uninstaller;
  CDrivenProcess m_cleanupCopy;
};

TEST_F(UserOutsideCodePageTest, InstallsFromDownloadsAndUninstallsEverything) {
  ASSERT_TRUE(OutsideCodePage(kProfile)) << "the ANSI code page " << GetACP() << " holds the user's name";
  // Where the shortcuts of an ordinary user go: nothing may land there.
  const std::string ordinaryDesktopShortcut = GetDesktopShortcut();
  const std::string ordinaryGroup = GetGroupFolder();

  CUserOutsideCodePage user(kProfile);
  ASSERT_TRUE(user.IsSet()) << user.GetError();
  const std::wstring installer = user.Downloads() + L"\\BxSetup.exe";
  ASSERT_TRUE(CopyFileW(Widen(GetBuiltInstaller()).c_str(), installer.c_str(), TRUE));

  HWND hLicence = StartInstallerAndConfirm(installer, user.Downloads());
  ASSERT_NE(hLicence, nullptr);
  ASSERT_EQ(AcceptAndInstall(hLicence), kInstallSuccess);
  HWND hGroupWindow = WaitForGroupWindow();
  EXPECT_NE(hGroupWindow, nullptr) << "no folder window on the program group";
  if (hGroupWindow != nullptr) CloseWithCloseBox(hGroupWindow);

  // Every file, byte for byte, in the default destination.
  ExpectPayloadInstalledIn(GetDefaultFolder());
  // Both shortcuts in the user's own folders, naming the installed program.
  const std::wstring program = Widen(GetDefaultFolder() + "\\Brindlewax.exe");
  const std::wstring desktopShortcut = user.Desktop() + L"\\Brindlewax.lnk";
  const std::wstring group = user.Programs() + L"\\Brindlewax";
  const std::wstring groupShortcut = group + L"\\Brindlewax.lnk";
  for (const std::wstring& shortcut : {desktopShortcut, groupShortcut}) {
    EXPECT_TRUE(WidePathExists(shortcut)) << ForMessage(shortcut) << " is missing";
    const std::wstring target = ReadShortcutTarget(shortcut);
    EXPECT_EQ(CompareStringOrdinal(target.c_str(), -1, program.c_str(), -1, TRUE), CSTR_EQUAL)
        << ForMessage(shortcut) << " points at " << ForMessage(target);
  }
  EXPECT_FALSE(PathExists(ordinaryDesktopShortcut));
  EXPECT_FALSE(PathExists(ordinaryGroup));
  // The uninstall entry names the uninstaller in the folder installed.
  const std::string expectedCommand = "\"" + GetDefaultDestination() + "Bxuninstall.exe\"";
  RegistryValue command = ReadRegistryValue(HKEY_LOCAL_MACHINE, kExpectedUninstallKey, "UninstallString");
  ASSERT_EQ(command.data, std::string(expectedCommand.c_str(), expectedCommand.size() + 1));
  EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE, kExpectedUninstallKey, "DisplayName").data,
            std::string("Brindlewax", sizeof "Brindlewax"));
  // The downloaded installer is left as it was.
  EXPECT_TRUE(ReadWholeFileWide(installer) == ReadWholeFile(GetBuiltInstaller()));

  EXPECT_EQ(Uninstall(Widen(expectedCommand)), kRemovedText);
  for (const std::string& source : GetPayloadFiles()) {
    EXPECT_FALSE(PathExists(GetDefaultFolder() + "\\" + BareName(source))) << BareName(source);
  }
  EXPECT_FALSE(PathExists(GetDefaultFolder()));
  EXPECT_FALSE(WidePathExists(desktopShortcut)) << ForMessage(desktopShortcut);
  EXPECT_FALSE(WidePathExists(group)) << ForMessage(group);
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kExpectedUninstallKey));
  // The clean-up copy ran from a private folder in the user's own
  // temporary folder.
  EXPECT_EQ(NamesStartingWith(user.Temp(), L"Bxuninstall-").size(), 1u);
  // The user's own files stay.
  EXPECT_TRUE(WidePathExists(installer));
}

TEST_F(UserOutsideCodePageTest, OnAVolumeWithoutShortNamesRefusesBeforeCreatingAnything) {
  ASSERT_TRUE(OutsideCodePage(kProfile)) << "the ANSI code page " << GetACP() << " holds the user's name";
  CUserOutsideCodePage user(kProfile);
  ASSERT_TRUE(user.IsSet()) << user.GetError();
  const std::wstring programFiles = Widen(GetDefaultFolder().substr(0, GetDefaultFolder().rfind('\\')));
  const std::vector<std::wstring> programFilesBefore = ListFolderWide(programFiles);

  // Started from its build folder, whose name the code page holds (as
  // C:\Setup's does); only the user's own folders are out of reach.
  HWND hLicence = StartInstallerAndConfirm(Widen(HostPathToWindows(BX_NO_SHORT_NAMES_INSTALLER)), std::wstring());
  ASSERT_NE(hLicence, nullptr);
  HWND hSetup = AcceptLicence(hLicence);
  ASSERT_NE(hSetup, nullptr);
  const std::wstring text = PressNextForMessage(hSetup);
  // The refusal names the folder and says why, before any extraction.
  EXPECT_NE(text.find(user.Desktop()), std::wstring::npos) << ForMessage(text);
  EXPECT_NE(text.find(L"code page"), std::wstring::npos) << ForMessage(text);

  // The Setup page stays, with no other message; nothing was created or
  // written anywhere the installation goes.
  EXPECT_TRUE(IsWindow(hSetup) && IsWindowVisible(hSetup)) << "the Setup page is gone";
  EXPECT_TRUE(m_installer->IsRunning());
  EXPECT_STREQ(CurrentBoxText().c_str(), "<no message box>");
  EXPECT_FALSE(PathExists(GetDefaultFolder()));
  EXPECT_EQ(ListFolderWide(programFiles), programFilesBefore);
  EXPECT_TRUE(ListFolderWide(user.Desktop()).empty());
  EXPECT_TRUE(ListFolderWide(user.Programs()).empty());
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kExpectedUninstallKey));

  // Cancel ends the installer.
  ASSERT_TRUE(PostButtonCommand(hSetup, IDCANCEL));
  EXPECT_TRUE(m_installer->WaitForExit()) << "the installer still runs";
}

}  // namespace
