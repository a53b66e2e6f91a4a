#include "payload/held_folder.h"

#include <cstring>

#include "payload/patience.h"

namespace {

const DWORD kNotFoundErrors[] = {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND};

bool WasNotFound(DWORD nError) {
  for (DWORD nNotFound : kNotFoundErrors) {
    if (nError == nNotFound) return true;
  }
  return false;
}

// The path the system resolves the open item of `hItem` to, as
// GetFinalPathNameByHandle gives it; empty when it cannot say.
std::string GetFinalPath(HANDLE hItem) {
  char path[MAX_PATH * 2];
  DWORD nLength = GetFinalPathNameByHandleA(hItem, path, sizeof path, FILE_NAME_NORMALIZED);
  if (nLength == 0 || nLength >= sizeof path) return std::string();
  return std::string(path, nLength);
}

// Opens the item at `path` as itself (a link is not followed) with the
// rights to read its attributes, change them and delete it, outwaiting
// brief holds with `pPatience`.
HANDLE OpenItself(const std::string& path, CPatience* pPatience) {
  HANDLE hItem = INVALID_HANDLE_VALUE;
  do {
    hItem = CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  } while (hItem == INVALID_HANDLE_VALUE && pPatience->WaitAfter(GetLastError()));
  return hItem;
}

// Marks the item of `hItem` (opened with the right to delete) for deletion
// when its last handle closes, outwaiting brief refusals with `pPatience`.
bool MarkForDeletion(HANDLE hItem, CPatience* pPatience) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = TRUE;
  while (!SetFileInformationByHandle(hItem, FileDispositionInfo, &disposition, sizeof disposition)) {
    if (!pPatience->WaitAfter(GetLastError())) return false;
  }
  return true;
}

// Deletes the file of `hFile` (opened by OpenItself), clearing a read-only
// attribute first. A folder is not deleted.
CHeldFolder::Removal DeleteOpenFile(HANDLE hFile, CPatience* pPatience) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(hFile, &info)) return CHeldFolder::kNotRemoved;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return CHeldFolder::kNotRemoved;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    FILE_BASIC_INFO basic = {};
    DWORD nAttributes = info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY;
    basic.FileAttributes = nAttributes != 0 ? nAttributes : FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(hFile, FileBasicInfo, &basic, sizeof basic);
  }
  return MarkForDeletion(hFile, pPatience) ? CHeldFolder::kRemoved : CHeldFolder::kNotRemoved;
}

bool IsLink(DWORD nAttributes) { return (nAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// True when the item named `path` is a link, as its name says.
bool NameIsLink(const std::string& path) {
  DWORD nAttributes = GetFileAttributesA(path.c_str());
  return nAttributes != INVALID_FILE_ATTRIBUTES && IsLink(nAttributes);
}

// `folder` and `name` joined by exactly one backslash.
std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

// `path` without a trailing backslash, unless it is a drive's root.
std::string WithoutTrailingBackslash(std::string path) {
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

}  // namespace

CHeldFolder::CHeldFolder(const std::string& path) : m_strPath(WithoutTrailingBackslash(path)) {
  // Held without sharing deletion: the folder cannot be renamed or deleted
  // while this object lives. (Without the right to delete, so that others
  // may still open it for listing, which some systems do without sharing
  // deletion.)
  CPatience patience;
  do {
    m_hFolder = CreateFileA(m_strPath.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  } while (m_hFolder == INVALID_HANDLE_VALUE && patience.WaitAfter(GetLastError()));
  if (m_hFolder == INVALID_HANDLE_VALUE) {
    DWORD nError = GetLastError();
    m_state = WasNotFound(nError) ? kMissing : kUnreachable;
    // A link may refuse to be held; what it is is then read from its name.
    if (NameIsLink(m_strPath)) m_state = kLink;
    return;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(m_hFolder, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    m_state = kUnreachable;
  } else if (IsLink(info.dwFileAttributes) || NameIsLink(m_strPath)) {
    // Some systems (Wine) open what a link leads to even when asked for the
    // link itself; the name then still says that it is one.
    m_state = kLink;
  } else {
    m_strFinalPath = GetFinalPath(m_hFolder);
    m_state = m_strFinalPath.empty() ? kUnreachable : kHeld;
  }
  if (m_state != kHeld) {
    CloseHandle(m_hFolder);
    m_hFolder = INVALID_HANDLE_VALUE;
  }
}

CHeldFolder::~CHeldFolder() {
  if (m_hFolder != INVALID_HANDLE_VALUE) CloseHandle(m_hFolder);
}

CHeldFolder::Removal CHeldFolder::RemoveFile(const std::string& name) {
  switch (m_state) {
    case kHeld: break;
    case kMissing: return kAbsent;
    case kLink: return kElsewhere;
    case kUnreachable: return kNotRemoved;
  }
  CPatience patience;
  HANDLE hFile = OpenItself(Join(m_strPath, name), &patience);
  if (hFile == INVALID_HANDLE_VALUE) return WasNotFound(GetLastError()) ? kAbsent : kNotRemoved;
  // The held folder may have become a link to elsewhere since it was
  // opened (an empty folder can be made a junction): what was opened must
  // lie in this very folder.
  std::string expected = Join(m_strFinalPath, name);
  Removal result = kElsewhere;
  if (lstrcmpiA(GetFinalPath(hFile).c_str(), expected.c_str()) == 0) result = DeleteOpenFile(hFile, &patience);
  CloseHandle(hFile);
  return result;
}

bool CHeldFolder::IsEmpty() const { return HoldsOnly(std::vector<std::string>()); }

bool CHeldFolder::HoldsOnly(const std::vector<std::string>& names) const {
  WIN32_FIND_DATAA data;
  HANDLE hFind = FindFirstFileA(Join(m_strPath, "*").c_str(), &data);
  if (hFind == INVALID_HANDLE_VALUE) return false;
  bool bOnly = true;
  do {
    if (strcmp(data.cFileName, ".") == 0 || strcmp(data.cFileName, "..") == 0) continue;
    bOnly = false;
    for (const std::string& name : names) {
      if (lstrcmpiA(name.c_str(), data.cFileName) == 0) bOnly = true;
    }
  } while (bOnly && FindNextFileA(hFind, &data));
  FindClose(hFind);
  return bOnly;
}

bool CHeldFolder::IsPlainFileInside(const std::string& name) const {
  if (m_state != kHeld) return false;
  DWORD nAttributes = GetFileAttributesA(Join(m_strPath, name).c_str());
  return nAttributes != INVALID_FILE_ATTRIBUTES &&
         (nAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

CHeldFolder::Removal CHeldFolder::RemoveIfEmpty() {
  switch (m_state) {
    case kHeld: break;
    case kMissing: return kAbsent;
    case kLink: return kElsewhere;
    case kUnreachable: return kNotRemoved;
  }
  // Only the folder the name leads to now, and no link: an empty folder
  // can have been made a link since it was opened.
  if (!IsEmpty() || !NamesHeldFolder()) return kNotRemoved;
  BY_HANDLE_FILE_INFORMATION held;
  if (!GetFileInformationByHandle(m_hFolder, &held)) return kNotRemoved;
  // Deleting needs a handle with that right, which the hold (sharing no
  // deletion) forbids: the hold is given up, and what the name then opens
  // must still be the held folder itself.
  CloseHandle(m_hFolder);
  m_hFolder = INVALID_HANDLE_VALUE;
  m_state = kUnreachable;
  CPatience patience;
  HANDLE hFolder = OpenItself(m_strPath, &patience);
  if (hFolder == INVALID_HANDLE_VALUE) return kNotRemoved;
  BY_HANDLE_FILE_INFORMATION opened;
  bool bRemoved = GetFileInformationByHandle(hFolder, &opened) && !IsLink(opened.dwFileAttributes) &&
                  opened.dwVolumeSerialNumber == held.dwVolumeSerialNumber &&
                  opened.nFileIndexHigh == held.nFileIndexHigh && opened.nFileIndexLow == held.nFileIndexLow &&
                  MarkForDeletion(hFolder, &patience);
  CloseHandle(hFolder);
  if (!bRemoved) return kNotRemoved;
  m_state = kMissing;
  return kRemoved;
}

bool CHeldFolder::NamesHeldFolder() const {
  BY_HANDLE_FILE_INFORMATION held;
  BY_HANDLE_FILE_INFORMATION named;
  if (!GetFileInformationByHandle(m_hFolder, &held) || IsLink(held.dwFileAttributes) || NameIsLink(m_strPath)) {
    return false;
  }
  const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  CPatience patience;
  HANDLE hNamed = INVALID_HANDLE_VALUE;
  do {
    hNamed = CreateFileA(m_strPath.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  } while (hNamed == INVALID_HANDLE_VALUE && patience.WaitAfter(GetLastError()));
  if (hNamed == INVALID_HANDLE_VALUE) return false;
  bool bRead = GetFileInformationByHandle(hNamed, &named) != FALSE;
  CloseHandle(hNamed);
  return bRead && named.dwVolumeSerialNumber == held.dwVolumeSerialNumber &&
         named.nFileIndexHigh == held.nFileIndexHigh && named.nFileIndexLow == held.nFileIndexLow;
}
