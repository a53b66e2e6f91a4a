// CSetupApp::PostInstall: the shell integration after a successful
// extraction.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include "app/setup_app.h"
#include "framework/env.h"
#include "framework/message_box.h"
#include "res/product.h"
#include "sfx/sfx_archive.h"
#include "shell/shortcut.h"
#include "shell/special_folder.h"

namespace {

const char kShortcutDescription[] = "Bx";
const char kDisplayName[] = "Brindlewax";
const char kNotIntegratedFormat[] =
    "Brindlewax was installed in %s, but no shortcut and no uninstall entry were made: the path of the %s "
    "folder cannot be written in this system's code page.";

const char kNoUninstallEntryFormat[] =
    "Brindlewax was installed in %s, but its uninstall entry HKEY_LOCAL_MACHINE\\%s could not be written "
    "(%s). Run Setup again as an administrator.";
const char kGroupIsNoFolderFormat[] =
    "The program group %s is not a folder of its own (it leads elsewhere): no shortcut was written into it.";

// Writes `text` as a REG_SZ value, with its terminating NUL. Returns the
// system's result.
LONG SetStringValue(HKEY key, const char* name, const CString& text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()),
                        static_cast<DWORD>(text.GetLength()) + 1);
}

// Opens the folder `path` itself (a link at its name is opened as the link,
// never followed), allowing others to read and write in it but not to
// rename, move or delete it while the handle is open. Returns the handle
// when `path` is a folder that is no link (no reparse point: no symbolic
// link, no junction); INVALID_HANDLE_VALUE otherwise.
HANDLE HoldPlainFolder(const CString& path) {
  HANDLE hFolder = CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (hFolder == INVALID_HANDLE_VALUE) return hFolder;
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(hFolder, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(hFolder);
    return INVALID_HANDLE_VALUE;
  }
  return hFolder;
}

// The message for a failed write of the uninstall entry.
CString NoUninstallEntryMessage(const CString& destDir, LONG nError) {
  CString text;
  text.Format(kNoUninstallEntryFormat, destDir.GetString(), kUninstallKey,
              SystemErrorStatus(CString(), nError).GetReason().GetString());
  return text;
}

}  // namespace

void CSetupApp::PostInstall(CString destDir) {
  const CString target = destDir + "\\Brindlewax.exe";

  // A special folder the shell cannot resolve comes back empty; the steps
  // that need it are skipped rather than writing at the root of the drive.
  // One the shell knows but this program cannot name (its path has no form
  // in the code page) stops the whole integration before any of it is
  // made, with a message: no shortcut, group or entry that the uninstaller
  // could not reach again.
  bool bDesktopUnnamable = false, bProgramsUnnamable = false;
  const CString desktop = GetSpecialFolderPath(CSIDL_DESKTOP, &bDesktopUnnamable);
  const CString programs = GetSpecialFolderPath(CSIDL_PROGRAMS, &bProgramsUnnamable);
  if (bDesktopUnnamable || bProgramsUnnamable) {
    CString text;
    text.Format(kNotIntegratedFormat, destDir.GetString(), bDesktopUnnamable ? "desktop" : "Start menu programs");
    AfxMessageBox(text, MB_OK);
    return;
  }
  if (!desktop.IsEmpty()) CreateShortcut(target, desktop + "\\Brindlewax.lnk", kShortcutDescription);

  if (!programs.IsEmpty()) {
    const CString group = programs + "\\Brindlewax";
    if (!CreateDirectoryA(group, nullptr)) {
      AfxMessageBox("Unable to program group directory", MB_OK);
      return;
    }
    // The folder just made is held while the shortcut goes in, so that it
    // cannot be swapped for a link to a folder elsewhere meanwhile.
    HANDLE hGroup = HoldPlainFolder(group);
    if (hGroup == INVALID_HANDLE_VALUE) {
      CString text;
      text.Format(kGroupIsNoFolderFormat, group.GetString());
      AfxMessageBox(text, MB_OK);
      return;
    }
    CreateShortcut(target, group + "\\Brindlewax.lnk", kShortcutDescription);
    CloseHandle(hGroup);
    ShellExecuteA(nullptr, "open", group, nullptr, nullptr, SW_SHOW);
  }

  // The same join by which the extractor placed the uninstaller, in double
  // quotes: a path with blanks is otherwise read as a shorter program
  // ("C:\Program.exe") followed by arguments.
  const CString uninstall = "\"" + CSfxArchive::AddTrailingBackslash(destDir) + "Bxuninstall.exe\"";

  // A key or value the system refuses (a user without the right to write
  // under HKEY_LOCAL_MACHINE) is said, with the system's reason: the
  // installation then has no entry to remove it by.
  HKEY key = nullptr;
  LONG nResult = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (nResult == ERROR_SUCCESS) {
    nResult = SetStringValue(key, "DisplayName", kDisplayName);
    if (nResult == ERROR_SUCCESS) nResult = SetStringValue(key, "UninstallString", uninstall);
    RegCloseKey(key);
  }
  if (nResult != ERROR_SUCCESS) AfxMessageBox(NoUninstallEntryMessage(destDir, nResult), MB_OK);
}
