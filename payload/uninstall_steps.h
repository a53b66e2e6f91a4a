// The removal steps of the uninstaller, each for one kind of item that the
// installer creates. Items that are already gone count as removed; an item
// that exists and cannot be removed is added to the report as a failure.
// Nothing but the named items is touched, and nothing through a link: a
// folder that is a link (junction or symbolic link) is left with all it
// leads to and reported so, a file that is a link is removed itself, and a
// name that leads out of its folder is left and reported so.
#pragma once

#include <string>

#include "payload/held_folder.h"
#include "payload/uninstall_report.h"

// The uninstall entry the installer writes, under HKEY_LOCAL_MACHINE.

// Deletes every payload file (by the build's list of names) from the
// installation folder, clearing a read-only attribute first. When the
// folder is a link, nothing is removed and the folder is reported.
void RemovePayloadFiles(CHeldFolder* pInstallFolder, CUninstallReport* pReport);

// Finishes, from its record, an installation that was killed in
// `installFolder` (sfx/replacement_journal.h): its temporary files and new
// files removed, the older files it kept under backup names put back (for
// RemovePayloadFiles to remove), its record removed. Files no record of the
// installer's names are left alone, whatever their names.
void RemoveInstallerLeftovers(const std::string& installFolder, CUninstallReport* pReport);

// Deletes desktop + "\Brindlewax.lnk", then programs + "\Brindlewax\Brindlewax.lnk"
// and the program group folder when it is then empty (else it is reported as
// kept). A special folder that cannot be resolved is skipped; one that the
// shell knows but whose path has no ANSI form (shell/special_folder.h) is
// reported as a failure for the shortcut in it; a desktop or program group
// that is a link is reported, and nothing in it removed.
void RemoveShortcuts(CUninstallReport* pReport);

// The role of the first shell folder the uninstaller removes from
// ("desktop", "Start menu programs") that the shell knows but whose path has
// no ANSI form, so that nothing in it could be removed; empty when both can
// be named (or are unknown to the shell).
std::string FindShellFolderWithoutAnsiForm();

// Deletes the uninstall key HKEY_LOCAL_MACHINE\<kUninstallKey> with its values.
void RemoveUninstallKey(CUninstallReport* pReport);

// Removes the held folder when it holds nothing; when it still holds
// something it is reported as kept; when it is empty and still cannot be
// removed, as a failure. A link or a missing folder is left alone (a link
// is reported by the step that found it).
void RemoveFolderIfEmpty(CHeldFolder* pFolder, CUninstallReport* pReport);

// Adds `folder`, a link that leads elsewhere, to the report's failures with
// the reason that nothing in it was removed.
void ReportLinkedFolder(const std::string& folder, CUninstallReport* pReport);

// `folder` and `name` joined by exactly one backslash.
std::string JoinPath(const std::string& folder, const std::string& name);
