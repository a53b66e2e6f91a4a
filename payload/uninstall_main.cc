// Bxuninstall.exe: removes what the Brindlewax installer created. Started
// from the installation folder it asks for confirmation and hands the work to
// a copy of itself in a private folder under the temporary folder (see
// self_removal.h), which waits for it to end, removes the installation
// (uninstall_steps.h: what cannot be removed now is left to the next
// restart, or the uninstaller and its entry are kept so that it can be run
// again), leaves itself to the next restart and reports the outcome.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "payload/self_removal.h"
#include "payload/uninstall_codes.h"
#include "payload/uninstall_report.h"
#include "payload/uninstall_steps.h"
#include "payload/uninstall_system.h"

namespace {

const char kConfirmText[] = "Do you want to remove Brindlewax and all of its components from this computer?";
const char kNoOwnPathText[] =
    "The uninstaller cannot find its own folder: its path cannot be written in this system's code page. "
    "Nothing was removed.";
const char kNoCopyText[] =
    "The uninstaller could not prepare its clean-up in the temporary folder. Nothing was removed.";

int RunFromInstallFolder() {
  if (MessageBoxA(nullptr, kConfirmText, BX_UNINSTALL_CAPTION, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return kUninstallDeclined;
  }
  // Its own folder is what is removed: a path the code page cannot name
  // stops the run here, with nothing done. A shell folder it cannot name is
  // reported by the removal, for the shortcut in it.
  std::string ownPath = GetOwnPath();
  std::string::size_type nSlash = ownPath.rfind('\\');
  if (nSlash == std::string::npos) {
    MessageBoxA(nullptr, kNoOwnPathText, BX_UNINSTALL_CAPTION, MB_OK | MB_ICONERROR);
    return kUninstallNoCleanupCopy;
  }
  if (!StartCleanupCopy(ownPath.substr(0, nSlash), CUninstallSystem::Default())) {
    MessageBoxA(nullptr, kNoCopyText, BX_UNINSTALL_CAPTION, MB_OK | MB_ICONERROR);
    return kUninstallNoCleanupCopy;
  }
  return kUninstallDone;
}

int RunCleanup(HANDLE hOriginal, const std::string& installFolder) {
  WaitForOriginalToEnd(hOriginal);

  CUninstallReport report;
  RemoveInstallation(installFolder, CUninstallSystem::Default(), &report);
  RemoveCopyAtRestart(GetOwnPath(), CUninstallSystem::Default(), &report);

  UINT nIcon = report.HasWarnings() ? MB_ICONWARNING : MB_ICONINFORMATION;
  MessageBoxA(nullptr, report.ComposeText().c_str(), BX_UNINSTALL_CAPTION, MB_OK | nIcon);
  if (report.HasFailures()) return kUninstallIncomplete;
  return report.HasScheduled() ? kUninstallAtRestart : kUninstallDone;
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
