// How the uninstaller removes its own file: a running program cannot delete
// itself, so it copies itself into a private folder of its own under the
// temporary folder and lets that copy do the removal once the original has
// ended. The copy cannot delete itself either, so it asks Windows to delete
// it and its folder at the next restart.
//
// The temporary folder is shared with other programs: a file planted there
// (a DLL, a file under the copy's name) must never be loaded, and the copy
// must never be replaced, renamed or written between its making and its
// start. The private folder has an unpredictable name, is created by the
// uninstaller itself and, when the uninstaller runs elevated, may be
// written by administrators and the system alone; the copy is created new,
// held open against writing, renaming and deletion until it has started,
// and started suspended: it runs only once the started image is known to be
// the file held and its bytes those written. The copy, as every program of
// the product, loads DLLs from the system folder only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "payload/uninstall_report.h"
#include "payload/uninstall_system.h"

// This program's own file in its ANSI form (framework/ansi_path.h); empty
// when it cannot be found or has no ANSI form.
std::string GetOwnPath();

// The folders, each with its trailing backslash, in which the private
// folder of the copy may be made, in the order to try them: the user's
// temporary folder, the Windows folder's "Temp", the folder that holds
// `installFolder`; each only when it has an ANSI form and is a folder of
// its own, no link. Empty when none is.
std::vector<std::string> FindFoldersForCopy(const std::string& installFolder, CUninstallSystem* pSystem);

// Creates the private folder (the first of FindFoldersForCopy where it can
// be made + "Bxuninstall-" + 16 random hexadecimal digits), copies this program into
// it under a name of the same form + ".exe", drawn anew (so that no other
// program can have put a file under that name ahead of it), and starts the
// copy with
// BX_UNINSTALL_CLEANUP_SWITCH, an inherited handle to this process and
// `installFolder`, with the private folder as its current folder (so that
// it keeps no installed folder busy). A folder in which the name is taken
// already, or whose copy was tampered with before it ran (another program
// wrote it, or another image started), is left as it is (the tampered
// copy's process ended before it ran) and another new folder is made.
// Returns true when the copy runs; false when no copy could be made and
// started in a limited number of folders (the temporary folder unknown or
// without an ANSI form among the reasons), with no copy and no folder of
// this run left behind but the folders others wrote into. Every open and
// the start outwait brief holds of other programs (payload/patience.h).
bool StartCleanupCopy(const std::string& installFolder, CUninstallSystem* pSystem);

// Waits (for at most a minute) until the process of `hProcess` has ended,
// then closes the handle. A null handle returns at once.
void WaitForOriginalToEnd(HANDLE hProcess);

// Run by the copy at `copyPath`: asks Windows to delete it and then its
// private folder at the next restart; what Windows does not record stays
// and is added to `pReport` (AddCopyLeft).
void RemoveCopyAtRestart(const std::string& copyPath, CUninstallSystem* pSystem, CUninstallReport* pReport);
