#include "payload/uninstall_steps.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "payload_files.h"
#include "res/product.h"
#include "sfx/replacement_journal.h"
#include "shell/special_folder.h"

namespace {

const char kShortcutName[] = "Brindlewax.lnk";
const char kGroupName[] = "Brindlewax";

const char kDesktopFolderName[] = "desktop";
const char kProgramsFolderName[] = "Start menu programs";

// How the report names an item in a shell folder whose path has no form in
// the code page: the folder by its role, the item by its name.
std::string UnnamableItem(const char* folderName, const std::string& item) {
  return item + " in the " + folderName + " folder (its path cannot be written in this system's code page)";
}

// Adds what a removal left to the report: the item at `path` when it is
// there still, with the reason when its name led elsewhere.
void ReportRemoval(CHeldFolder::Removal result, const std::string& path, CUninstallReport* pReport) {
  switch (result) {
    case CHeldFolder::kRemoved:
    case CHeldFolder::kAbsent: return;
    case CHeldFolder::kNotRemoved: pReport->AddFailure(path); return;
    case CHeldFolder::kElsewhere:
      pReport->AddFailure(path + " (its path leads elsewhere through a link; nothing there was removed)");
      return;
  }
}

// Deletes the file `name` from the held `folder`, or reports it; a folder
// that is a link is reported as such, with nothing in it removed.
void RemoveFileFrom(CHeldFolder* pFolder, const std::string& name, CUninstallReport* pReport) {
  if (pFolder->GetState() == CHeldFolder::kLink) {
    ReportLinkedFolder(pFolder->GetPath(), pReport);
    return;
  }
  ReportRemoval(pFolder->RemoveFile(name), JoinPath(pFolder->GetPath(), name), pReport);
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

void ReportLinkedFolder(const std::string& folder, CUninstallReport* pReport) {
  pReport->AddFailure(folder + " (a link to another folder; nothing in it was removed)");
}

void RemovePayloadFiles(CHeldFolder* pInstallFolder, CUninstallReport* pReport) {
  if (pInstallFolder->GetState() == CHeldFolder::kLink) {
    ReportLinkedFolder(pInstallFolder->GetPath(), pReport);
    return;
  }
  for (size_t i = 0; i < kPayloadFileCount; ++i) {
    ReportRemoval(pInstallFolder->RemoveFile(kPayloadFileNames[i]),
                  JoinPath(pInstallFolder->GetPath(), kPayloadFileNames[i]), pReport);
  }
}

void RemoveInstallerLeftovers(const std::string& installFolder, CUninstallReport* pReport) {
  CReplacementJournal journal(Env::Default());
  for (const SfxFailure& failure : journal.RecoverEarlierRuns(installFolder.c_str())) {
    pReport->AddFailure(failure.m_strPath.GetString());
  }
}

void RemoveShortcuts(CUninstallReport* pReport) {
  bool bNoAnsiForm = false;
  std::string desktop = GetSpecialFolderPath(CSIDL_DESKTOP, &bNoAnsiForm).str();
  if (!desktop.empty()) {
    CHeldFolder desktopFolder(desktop);
    RemoveFileFrom(&desktopFolder, kShortcutName, pReport);
  }
  if (bNoAnsiForm) pReport->AddFailure(UnnamableItem(kDesktopFolderName, kShortcutName));

  std::string programs = GetSpecialFolderPath(CSIDL_PROGRAMS, &bNoAnsiForm).str();
  if (bNoAnsiForm) pReport->AddFailure(UnnamableItem(kProgramsFolderName, JoinPath(kGroupName, kShortcutName)));
  if (programs.empty()) return;
  CHeldFolder group(JoinPath(programs, kGroupName));
  if (group.GetState() == CHeldFolder::kMissing) return;
  RemoveFileFrom(&group, kShortcutName, pReport);
  RemoveFolderIfEmpty(&group, pReport);
}

std::string FindShellFolderWithoutAnsiForm() {
  bool bNoAnsiForm = false;
  GetSpecialFolderPath(CSIDL_DESKTOP, &bNoAnsiForm);
  if (bNoAnsiForm) return kDesktopFolderName;
  GetSpecialFolderPath(CSIDL_PROGRAMS, &bNoAnsiForm);
  if (bNoAnsiForm) return kProgramsFolderName;
  return std::string();
}

void RemoveUninstallKey(CUninstallReport* pReport) {
  LONG nResult = RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
  if (nResult != ERROR_SUCCESS && nResult != ERROR_FILE_NOT_FOUND) {
    pReport->AddFailure(std::string("HKEY_LOCAL_MACHINE\\") + kUninstallKey);
  }
}

void RemoveFolderIfEmpty(CHeldFolder* pFolder, CUninstallReport* pReport) {
  if (pFolder->GetState() != CHeldFolder::kHeld) return;
  if (pFolder->RemoveIfEmpty() == CHeldFolder::kRemoved) return;
  if (!pFolder->IsEmpty()) {
    pReport->AddKeptFolder(pFolder->GetPath());
  } else {
    pReport->AddFailure(pFolder->GetPath());
  }
}
