#include "payload/uninstall_steps.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <vector>

#include "framework/retrying_env.h"
#include "payload/held_folder.h"
#include "payload_files.h"
#include "res/product.h"
#include "sfx/replacement_journal.h"

namespace {

const char kShortcutName[] = "Brindlewax.lnk";
const char kGroupName[] = "Brindlewax";
const char kUninstallerName[] = "Bxuninstall.exe";

const char kDesktopFolderName[] = "desktop";
const char kProgramsFolderName[] = "Start menu programs";

// How the report names an item in a shell folder whose path has no form in
// the code page: the folder by its role, the item by its name.
std::string UnnamableItem(const char* folderName, const std::string& item) {
  return item + " in the " + folderName + " folder (its path cannot be written in this system's code page)";
}

void ReportLinkedFolder(const std::string& folder, CUninstallReport* pReport) {
  pReport->AddUnreachable(folder + " (a link to another folder; nothing in it was removed)");
}

// One folder the uninstaller removes files from, held while it does
// (payload/held_folder.h), and what became of those files: the names left
// to the next restart and the names that stay.
class CFolderRemoval {
 public:
  CFolderRemoval(const std::string& path, CUninstallSystem* pSystem, CUninstallReport* pReport)
      : m_folder(path), m_pSystem(pSystem), m_pReport(pReport) {}

  CHeldFolder::State GetState() const { return m_folder.GetState(); }
  const std::string& GetPath() const { return m_folder.GetPath(); }

  // Removes the file `name`. One that cannot be removed now is scheduled
  // for removal at the next restart when it is a plain file in the held
  // folder, else it stays and is reported.
  void RemoveFile(const std::string& name) {
    const std::string path = JoinPath(m_folder.GetPath(), name);
    switch (m_folder.RemoveFile(name)) {
      case CHeldFolder::kRemoved:
      case CHeldFolder::kAbsent: return;
      case CHeldFolder::kElsewhere:
        m_pReport->AddUnreachable(path + " (its path leads elsewhere through a link; nothing there was removed)");
        return;
      case CHeldFolder::kNotRemoved: break;
    }
    if (m_folder.IsPlainFileInside(name) && m_pSystem->ScheduleRemovalAtRestart(path)) {
      m_scheduled.push_back(name);
      m_pReport->AddScheduled(path);
      return;
    }
    m_staying.push_back(name);
    m_pReport->AddFailure(path);
  }

  // Leaves the file `name` where it is, on purpose (reported by the caller).
  void Keep(const std::string& name) { m_staying.push_back(name); }

  // Removes the folder when it is empty. One that holds only files of this
  // removal is said no more of when some of them stay (they are reported),
  // and is scheduled for removal at the next restart, after them, when all
  // of them are (or it is empty and refused). One that holds other files is
  // kept and reported. A link or a missing folder is left alone.
  void RemoveFolderIfEmpty() {
    if (m_folder.GetState() != CHeldFolder::kHeld) return;
    if (m_folder.RemoveIfEmpty() == CHeldFolder::kRemoved) return;
    std::vector<std::string> ours = m_scheduled;
    ours.insert(ours.end(), m_staying.begin(), m_staying.end());
    if (!m_folder.HoldsOnly(ours)) {
      m_pReport->AddKeptFolder(m_folder.GetPath());
      return;
    }
    if (!m_staying.empty()) return;
    if (m_pSystem->ScheduleRemovalAtRestart(m_folder.GetPath())) {
      m_pReport->AddScheduled(m_folder.GetPath());
    } else {
      m_pReport->AddFailure(m_folder.GetPath());
    }
  }

 private:
  CHeldFolder m_folder;
  CUninstallSystem* m_pSystem;
  CUninstallReport* m_pReport;
  std::vector<std::string> m_scheduled;
  std::vector<std::string> m_staying;
};

// Finishes, from its record, an installation that was killed in
// `installFolder`: its temporary files and new files removed, the older
// files it kept under backup names put back (for the payload's removal),
// its record removed. What it cannot finish stays with the record, for a
// later run.
void RemoveInstallerLeftovers(const std::string& installFolder, CUninstallReport* pReport) {
  RetryingEnv env(Env::Default());
  CReplacementJournal journal(&env);
  for (const SfxFailure& failure : journal.RecoverEarlierRuns(installFolder.c_str())) {
    pReport->AddFailure(failure.m_strPath.GetString());
  }
}

void RemoveShortcuts(CUninstallSystem* pSystem, CUninstallReport* pReport) {
  bool bNoAnsiForm = false;
  std::string desktop = pSystem->GetSpecialFolder(CSIDL_DESKTOP, &bNoAnsiForm);
  if (!desktop.empty()) {
    CFolderRemoval desktopFolder(desktop, pSystem, pReport);
    if (desktopFolder.GetState() == CHeldFolder::kLink) {
      ReportLinkedFolder(desktopFolder.GetPath(), pReport);
    } else {
      desktopFolder.RemoveFile(kShortcutName);
    }
  }
  if (bNoAnsiForm) pReport->AddUnreachable(UnnamableItem(kDesktopFolderName, kShortcutName));

  bNoAnsiForm = false;
  std::string programs = pSystem->GetSpecialFolder(CSIDL_PROGRAMS, &bNoAnsiForm);
  if (bNoAnsiForm) pReport->AddUnreachable(UnnamableItem(kProgramsFolderName, JoinPath(kGroupName, kShortcutName)));
  if (programs.empty()) return;
  CFolderRemoval group(JoinPath(programs, kGroupName), pSystem, pReport);
  if (group.GetState() == CHeldFolder::kMissing) return;
  if (group.GetState() == CHeldFolder::kLink) {
    ReportLinkedFolder(group.GetPath(), pReport);
    return;
  }
  group.RemoveFile(kShortcutName);
  group.RemoveFolderIfEmpty();
}

void RemoveUninstallKey(CUninstallReport* pReport) {
  LONG nResult = RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
  if (nResult != ERROR_SUCCESS && nResult != ERROR_FILE_NOT_FOUND) {
    pReport->AddFailure(std::string("HKEY_LOCAL_MACHINE\\") + kUninstallKey);
  }
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

void RemoveInstallation(const std::string& installFolder, CUninstallSystem* pSystem, CUninstallReport* pReport) {
  // Held for the whole run, so that it cannot be swapped for another
  // folder or a link; when it is a link already, nothing in it is touched.
  // A killed installation is finished first, so that the older files it
  // kept come back under their names and go with the payload.
  CFolderRemoval installation(installFolder, pSystem, pReport);
  const bool bLinked = installation.GetState() == CHeldFolder::kLink;
  if (bLinked) {
    ReportLinkedFolder(installation.GetPath(), pReport);
  } else {
    RemoveInstallerLeftovers(installFolder, pReport);
    for (size_t i = 0; i < kPayloadFileCount; ++i) {
      if (strcmp(kPayloadFileNames[i], kUninstallerName) != 0) installation.RemoveFile(kPayloadFileNames[i]);
    }
  }
  RemoveShortcuts(pSystem, pReport);
  if (!bLinked) {
    const std::string uninstaller = JoinPath(installation.GetPath(), kUninstallerName);
    if (pReport->NeedsAnotherRun()) {
      installation.Keep(kUninstallerName);
    } else {
      installation.RemoveFile(kUninstallerName);
    }
    if (pReport->NeedsAnotherRun()) pReport->KeepUninstaller(uninstaller);
  }
  if (!pReport->NeedsAnotherRun()) RemoveUninstallKey(pReport);
  installation.RemoveFolderIfEmpty();
}
