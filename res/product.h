// What the installer and the programs it installs agree on about the
// product: the key of its entry in the system's list of installed programs.
#pragma once

// Under HKEY_LOCAL_MACHINE.
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brindlewax";
