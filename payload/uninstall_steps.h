// The removal of an installation, item by item, as the installer made it.
// Items that are already gone count as removed. Every open and deletion
// outwaits the brief holds of scanners (payload/patience.h). An item that
// exists and still cannot be removed is never orphaned: a plain file (or a
// folder left holding only such files) is scheduled for removal at the
// next restart; where Windows refuses that (without administrator rights,
// on a removable or network drive), the item is reported and the
// uninstaller and its uninstall entry are kept, so that it can be run
// again. Nothing but the named items is touched, and nothing through a
// link: a folder that is a link (junction or symbolic link) is left with
// all it leads to and reported so, a file that is a link is removed
// itself, and a name that leads out of its folder is left and reported so.
#pragma once

#include <string>

#include "payload/uninstall_report.h"
#include "payload/uninstall_system.h"

// Removes the installation in `installFolder` and reports into `pReport`,
// in this order: what an installation killed there left (its record
// finished, sfx/replacement_journal.h), every payload file (by the build's
// list of names) but the uninstaller, desktop + "\Brindlewax.lnk", programs
// + "\Brindlewax\Brindlewax.lnk" and that program group when it is then
// empty; then, unless an item stays that a later run may remove, the
// uninstaller `Bxuninstall.exe` and the uninstall key
// HKEY_LOCAL_MACHINE\<kUninstallKey>; last the installation folder when it
// is then empty. A folder that holds other files is kept and reported. A
// shell folder the code page cannot name is reported for the item in it,
// which is not removed; nor is it a reason to keep the uninstaller, which
// could not name it either.
void RemoveInstallation(const std::string& installFolder, CUninstallSystem* pSystem, CUninstallReport* pReport);

// `folder` and `name` joined by exactly one backslash.
std::string JoinPath(const std::string& folder, const std::string& name);
