// CSetupApp::PostInstall: the shell integration after a successful
// extraction.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include "app/setup_app.h"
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

// Writes `text` as a REG_SZ value, with its terminating NUL.
void SetStringValue(HKEY key, const char* name, const CString& text) {
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()),
                 static_cast<DWORD>(text.GetLength()) + 1);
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
    CreateShortcut(target, group + "\\Brindlewax.lnk", kShortcutDescription);
    ShellExecuteA(nullptr, "open", group, nullptr, nullptr, SW_SHOW);
  }

  // The same join by which the extractor placed the uninstaller, in double
  // quotes: a path with blanks is otherwise read as a shorter program
  // ("C:\Program.exe") followed by arguments.
  const CString uninstall = "\"" + CSfxArchive::AddTrailingBackslash(destDir) + "Bxuninstall.exe\"";

  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  SetStringValue(key, "DisplayName", kDisplayName);
  SetStringValue(key, "UninstallString", uninstall);
  RegCloseKey(key);
}
