/*
 * Maps the build's host paths to Windows paths under Wine, and derives the installer's default
 * destination from the program files folder.
 */
#include "tests/installer/installer_paths.h"

#include <windows.h>
#include <shlobj.h>

#include "payload_list.h"
#include "tests/support/driver/host_path.h"
#include "tests/support/installed_items.h"

std::string GetBuiltInstaller() { return HostPathToWindows(BX_INSTALLER_PATH); }

std::string GetBareStub() { return HostPathToWindows(BX_STUB_PATH); }

std::vector<std::string> GetPayloadFiles() {
  std::vector<std::string> files;
  for (const char* path : kBuiltPayloadFiles) files.push_back(HostPathToWindows(path));
  return files;
}

std::string BareName(const std::string& path) {
  std::string::size_type nSlash = path.rfind('\\');
  // With no backslash the whole path is returned: "C:\kit\Setup.exe" gives "Setup.exe", and
  // "Setup.exe" stays as it is.
  return nSlash == std::string::npos ? path : path.substr(nSlash + 1);
}

std::string GetDefaultDestination() { return GetDefaultFolder() + "\\"; }

std::string GetDefaultFolder() { return GetShellFolder(CSIDL_PROGRAM_FILES) + "\\Brindlewax"; }
