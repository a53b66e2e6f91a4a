// Bxuninstall.exe: removes what the Brindlewax installer created. Started
// from the installation folder it asks for confirmation and hands the work to
// a copy of itself in a private folder under the temporary folder (see
// self_removal.h), which waits for it to end and then removes the payload
// files (its own among them), what an installation that was killed left
// there, the two shortcuts, the program group, the uninstall key and the
// installation folder when that is then empty, and reports the outcome.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "payload/held_folder.h"
#include "payload/self_removal.h"
#include "payload/uninstall_codes.h"
#include "payload/uninstall_report.h"
#include "payload/uninstall_steps.h"
#include "shell/special_folder.h"

namespace {

const char kConfirmText[] = "Do you want to remove Brindlewax and all of its components from this computer?";
const char kNoOwnPathText[] =
    "The uninstaller cannot find its own folder: its path cannot be written in this system's code page. "
    "Nothing was removed.";
// Follows "The uninstaller cannot reach the " and the folder's role.
const char kNoFolderTextEnd[] =
    " folder: its path cannot be written in this system's code page. Nothing was removed.";
const char kNoCopyText[] =
    "The uninstaller could not prepare its clean-up in the temporary folder. Nothing was removed.";

int RunFromInstallFolder() {
  if (MessageBoxA(nullptr, kConfirmText, BX_UNINSTALL_CAPTION, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return kUninstallDeclined;
  }
  // Every path the removal needs is checked before anything is removed: a
  // path the code page cannot name stops the run here, with nothing done.
  std::string ownPath = GetOwnPath();
  std::string::size_type nSlash = ownPath.rfind('\\');
  if (nSlash == std::string::npos) {
    MessageBoxA(nullptr, kNoOwnPathText, BX_UNINSTALL_CAPTION, MB_OK | MB_ICONERROR);
    return kUninstallNoCleanupCopy;
  }
  std::string unnamable = FindShellFolderWithoutAnsiForm();
  if (!unnamable.empty()) {
    std::string text = "The uninstaller cannot reach the " + unnamable + kNoFolderTextEnd;
    MessageBoxA(nullptr, text.c_str(), BX_UNINSTALL_CAPTION, MB_OK | MB_ICONERROR);
    return kUninstallNoCleanupCopy;
  }
  if (GetTemporaryFolderPath().IsEmpty()) {
    std::string text = std::string("The uninstaller cannot reach the temporary") + kNoFolderTextEnd;
    MessageBoxA(nullptr, text.c_str(), BX_UNINSTALL_CAPTION, MB_OK | MB_ICONERROR);
    return kUninstallNoCleanupCopy;
  }
  if (!StartCleanupCopy(ownPath.substr(0, nSlash))) {
    MessageBoxA(nullptr, kNoCopyText, BX_UNINSTALL_CAPTION, MB_OK | MB_ICONERROR);
    return kUninstallNoCleanupCopy;
  }
  return kUninstallDone;
}

int RunCleanup(HANDLE hOriginal, const std::string& installFolder) {
  WaitForOriginalToEnd(hOriginal);

  CUninstallReport report;
  // Held for the whole run, so that it cannot be swapped for another
  // folder or a link; when it is a link already, nothing in it is touched.
  // A killed installation is finished first, so that the older files it
  // kept come back under their names and go with the payload.
  CHeldFolder installation(installFolder);
  if (installation.GetState() != CHeldFolder::kLink) RemoveInstallerLeftovers(installFolder, &report);
  RemovePayloadFiles(&installation, &report);
  RemoveShortcuts(&report);
  RemoveUninstallKey(&report);
  RemoveFolderIfEmpty(&installation, &report);
  RemoveOwnCopyAtRestart();

  UINT nIcon = report.HasFailures() ? MB_ICONWARNING : MB_ICONINFORMATION;
  MessageBoxA(nullptr, report.ComposeText().c_str(), BX_UNINSTALL_CAPTION, MB_OK | nIcon);
  return report.HasFailures() ? kUninstallIncomplete : kUninstallDone;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (__argc == 1) return RunFromInstallFolder();
  if (__argc == 4 && strcmp(__argv[1], BX_UNINSTALL_CLEANUP_SWITCH) == 0) {
    HANDLE hOriginal = (HANDLE)(UINT_PTR)strtoull(__argv[2], nullptr, 10);
    return RunCleanup(hOriginal, __argv[3]);
  }
  return kUninstallBadArguments;
}
