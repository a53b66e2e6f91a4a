// Reading back what an installation leaves in the shell and the registry:
// where its shell items belong, shell link files, the values of registry keys
// and windows by their caption. Files and folders: tests/support/temp_dir.h.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The key the installer registers its uninstall entry under (in
// HKEY_LOCAL_MACHINE), as the product's description gives it: the tests'
// own copy, not the product's constant.
extern const char kExpectedUninstallKey[];

// The shell's path of a special folder (a CSIDL number), read straight from
// the shell (SHGetSpecialFolderPathA), not through the product's lookup;
// empty when unknown.
std::string GetShellFolder(int nFolder);

// Where an installation's shell items belong, as the product's description
// places them: the desktop shortcut, the program group and its shortcut.
std::string GetDesktopShortcut();
std::string GetGroupFolder();
std::string GetGroupShortcut();

// A shell link file as IShellLinkA reads it back.
struct ShortcutRead {
  bool bLoaded = false;  // the file could be loaded as a shell link
  std::string strTarget;
  std::string strDescription;
};
// Needs COM on the calling thread.
ShortcutRead ReadShortcut(const std::string& linkPath);

// One registry value as stored: its type and its data bytes exactly.
struct RegistryValue {
  bool bExists = false;
  DWORD nType = REG_NONE;
  std::string data;
};
RegistryValue ReadRegistryValue(HKEY hRoot, const std::string& keyPath, const char* name);
bool RegistryKeyExists(HKEY hRoot, const std::string& keyPath);
// Creates the key when needed and writes `data` (bytes as given) as REG_SZ.
bool WriteRegistryString(HKEY hRoot, const std::string& keyPath, const char* name, const std::string& data);

// Visible top-level windows whose caption is `caption`, of any process.
std::vector<HWND> FindWindowsCaptioned(const std::string& caption);
