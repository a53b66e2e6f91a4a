/*
 * Answers each question by asking Windows directly; Default hands every caller the same
 * function-local static object.
 */
#include "payload/uninstall_system.h"

#include <windows.h>

#include "shell/special_folder.h"

CUninstallSystem* CUninstallSystem::Default() {
  static CUninstallSystem s_system;
  return &s_system;
}

std::string CUninstallSystem::GetSpecialFolder(int csidl, bool* pbNoAnsiForm) {
  return GetSpecialFolderPath(csidl, pbNoAnsiForm).str();
}

std::string CUninstallSystem::GetTemporaryFolder() { return GetTemporaryFolderPath().str(); }

bool CUninstallSystem::ScheduleRemovalAtRestart(const std::string& path) {
  // A null new name with MOVEFILE_DELAY_UNTIL_REBOOT asks for deletion at restart; FALSE means
  // nothing was recorded.
  return MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}
