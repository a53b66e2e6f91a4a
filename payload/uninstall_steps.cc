#include "payload/uninstall_steps.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>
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

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Deletes one file; a missing file is fine, one that stays is reported.
void RemoveFile(const std::string& path, CUninstallReport* pReport) {
  DWORD nAttributes = GetFileAttributesA(path.c_str());
  if (nAttributes == INVALID_FILE_ATTRIBUTES) return;
  if (nAttributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesA(path.c_str(), nAttributes & ~FILE_ATTRIBUTE_READONLY);
  }
  if (!DeleteFileA(path.c_str()) && Exists(path)) pReport->AddFailure(path);
}

bool IsFolderEmpty(const std::string& folder) {
  WIN32_FIND_DATAA data;
  HANDLE hFind = FindFirstFileA(JoinPath(folder, "*").c_str(), &data);
  if (hFind == INVALID_HANDLE_VALUE) return true;
  bool bEmpty = true;
  do {
    if (strcmp(data.cFileName, ".") != 0 && strcmp(data.cFileName, "..") != 0) bEmpty = false;
  } while (bEmpty && FindNextFileA(hFind, &data));
  FindClose(hFind);
  return bEmpty;
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

void RemovePayloadFiles(const std::string& installFolder, CUninstallReport* pReport) {
  for (size_t i = 0; i < kPayloadFileCount; ++i) {
    RemoveFile(JoinPath(installFolder, kPayloadFileNames[i]), pReport);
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
  if (!desktop.empty()) RemoveFile(JoinPath(desktop, kShortcutName), pReport);
  if (bNoAnsiForm) pReport->AddFailure(UnnamableItem(kDesktopFolderName, kShortcutName));

  std::string programs = GetSpecialFolderPath(CSIDL_PROGRAMS, &bNoAnsiForm).str();
  if (bNoAnsiForm) pReport->AddFailure(UnnamableItem(kProgramsFolderName, JoinPath(kGroupName, kShortcutName)));
  if (programs.empty()) return;
  std::string group = JoinPath(programs, kGroupName);
  if (!Exists(group)) return;
  RemoveFile(JoinPath(group, kShortcutName), pReport);
  RemoveFolderIfEmpty(group, pReport);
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

void RemoveFolderIfEmpty(const std::string& folder, CUninstallReport* pReport) {
  if (!Exists(folder)) return;
  if (!IsFolderEmpty(folder)) {
    pReport->AddKeptFolder(folder);
    return;
  }
  if (!RemoveDirectoryA(folder.c_str()) && Exists(folder)) pReport->AddFailure(folder);
}
