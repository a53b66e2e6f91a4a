// CUninstallSystem: the answers of the system that decide what the
// uninstaller can reach and what it can leave to the next restart: where
// the shell's folders and the temporary folder are (in their ANSI form),
// and the request to delete a file or folder at the next restart. The
// default one asks Windows; tests put a double in its place to answer as
// Windows does where Wine cannot (Wine always makes short names, and runs
// every program as an administrator, who may always schedule a removal).
// Windows only.
#pragma once

#include <string>

class CUninstallSystem {
 public:
  virtual ~CUninstallSystem() = default;

  // The one that asks Windows; lives as long as the program.
  static CUninstallSystem* Default();

  // The path of special folder `csidl` without a trailing backslash, as
  // shell/special_folder.h gives it; empty when unknown or when it has no
  // ANSI form, and then `*pbNoAnsiForm` says which.
  virtual std::string GetSpecialFolder(int csidl, bool* pbNoAnsiForm);

  // The user's temporary folder with its trailing backslash; empty when the
  // system cannot say or its path has no ANSI form.
  virtual std::string GetTemporaryFolder();

  // Asks Windows to delete the file or folder (empty by then) at `path` at
  // the next restart (MoveFileEx, MOVEFILE_DELAY_UNTIL_REBOOT); requests
  // are carried out in the order made. False when it was not recorded:
  // Windows records it for administrators only, and never for a file on a
  // removable or network drive.
  virtual bool ScheduleRemovalAtRestart(const std::string& path);
};
