/*
 * Sets up a scratch user profile named by UTF-16 paths for the life of the object, then undoes it.
 * The constructor makes the profile and its Desktop, Start Menu, Programs, temp and downloads
 * folders. It then points TEMP, TMP, USERPROFILE and the shell's Desktop and Programs folders at
 * them. It stops at the first failure and records it in m_strError. SetVariable and SetShellFolder
 * save each old value before overwriting it, so the destructor can restore or delete it. Only a
 * profile the constructor made is removed afterwards.
 */
#include "tests/installer/user_outside_code_page.h"

namespace {

const wchar_t kUserShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

}  // namespace

CUserOutsideCodePage::CUserOutsideCodePage(const std::wstring& profile) : m_profile(profile) {
  // A profile that already exists is never touched: m_bCreatedProfile stays false, so the
  // destructor removes nothing.
  if (WidePathExists(profile)) {
    m_strError = ForMessage(profile) + " exists already: it is not this test's to use or remove";
    return;
  }
  if (!CreateDirectoryW(profile.c_str(), nullptr)) {
    m_strError = "cannot create " + ForMessage(profile) + ": error " + std::to_string(GetLastError());
    return;
  }
  // Set before the subfolders are made, so a failure partway still has the destructor remove what
  // was created.
  m_bCreatedProfile = true;
  for (const std::wstring& folder : {Desktop(), profile + L"\\Start Menu", Programs(), Temp(), Downloads()}) {
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
      m_strError = "cannot create " + ForMessage(folder) + ": error " + std::to_string(GetLastError());
      return;
    }
  }
  SetVariable(L"TEMP", Temp());
  SetVariable(L"TMP", Temp());
  SetVariable(L"USERPROFILE", profile);
  SetShellFolder(L"Desktop", Desktop());
  SetShellFolder(L"Programs", Programs());
}

CUserOutsideCodePage::~CUserOutsideCodePage() {
  // A variable that did not exist before is deleted by passing a null value.
  for (const SavedVariable& saved : m_variables) {
    SetEnvironmentVariableW(saved.name.c_str(), saved.bExisted ? saved.value.c_str() : nullptr);
  }
  HKEY hKey = nullptr;
  // Each value goes back with its saved type and bytes; one that was absent is deleted.
  if (!m_shellFolders.empty() &&
      RegOpenKeyExW(HKEY_CURRENT_USER, kUserShellFolders, 0, KEY_SET_VALUE, &hKey) == ERROR_SUCCESS) {
    for (const SavedValue& saved : m_shellFolders) {
      if (saved.bExisted) {
        RegSetValueExW(hKey, saved.name.c_str(), 0, saved.nType, saved.data.data(),
                       static_cast<DWORD>(saved.data.size()));
      } else {
        RegDeleteValueW(hKey, saved.name.c_str());
      }
    }
    RegCloseKey(hKey);
  }
  if (m_bCreatedProfile) RemoveTreeWide(m_profile);
}

void CUserOutsideCodePage::SetVariable(const wchar_t* name, const std::wstring& value) {
  SavedVariable saved;
  saved.name = name;
  // The first call gives the size including the NUL. The second gives the length without it, so a
  // result below nSize means the value was read whole.
  DWORD nSize = GetEnvironmentVariableW(name, nullptr, 0);
  if (nSize > 0) {
    std::vector<wchar_t> buffer(nSize);
    if (GetEnvironmentVariableW(name, buffer.data(), nSize) < nSize) {
      saved.bExisted = true;
      saved.value = buffer.data();
    }
  }
  // Saved even when the old value could not be read, so the destructor deletes the variable rather
  // than leaving the new one.
  m_variables.push_back(saved);
  if (!SetEnvironmentVariableW(name, value.c_str())) {
    m_strError = "cannot set the variable " + ForMessage(name) + ": error " + std::to_string(GetLastError());
  }
}

void CUserOutsideCodePage::SetShellFolder(const wchar_t* name, const std::wstring& value) {
  HKEY hKey = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kUserShellFolders, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                      nullptr, &hKey, nullptr) != ERROR_SUCCESS) {
    m_strError = "cannot open HKEY_CURRENT_USER\\" + ForMessage(kUserShellFolders);
    return;
  }
  SavedValue saved;
  saved.name = name;
  DWORD nSize = 0;
  // The size is asked first; nSize then holds the bytes actually read, and data is trimmed to it.
  if (RegQueryValueExW(hKey, name, nullptr, &saved.nType, nullptr, &nSize) == ERROR_SUCCESS) {
    saved.data.resize(nSize);
    saved.bExisted = RegQueryValueExW(hKey, name, nullptr, &saved.nType, saved.data.data(), &nSize) == ERROR_SUCCESS;
    saved.data.resize(nSize);
  }
  m_shellFolders.push_back(saved);
  // The size is in bytes with the terminating NUL: a 10-character path gives 22.
  if (RegSetValueExW(hKey, name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS) {
    m_strError = "cannot set the shell folder " + ForMessage(name);
  }
  RegCloseKey(hKey);
}

void RemoveTreeWide(const std::wstring& path) {
  DWORD nAttributes = GetFileAttributesW(path.c_str());
  if (nAttributes == INVALID_FILE_ATTRIBUTES) return;
  // Cleared first because DeleteFileW and RemoveDirectoryW fail on read-only items.
  if (nAttributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesW(path.c_str(), nAttributes & ~FILE_ATTRIBUTE_READONLY);
  }
  if (!(nAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  WIN32_FIND_DATAW data;
  HANDLE hFind = FindFirstFileW((path + L"\\*").c_str(), &data);
  if (hFind != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = data.cFileName;
      // "." and ".." are skipped so the recursion never walks back into this folder or its parent.
      if (name != L"." && name != L"..") RemoveTreeWide(path + L"\\" + name);
    } while (FindNextFileW(hFind, &data));
    FindClose(hFind);
  }
  // Runs after every child has been removed, since RemoveDirectoryW only removes an empty folder.
  RemoveDirectoryW(path.c_str());
}

bool WidePathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadWholeFileWide(const std::wstring& path) {
  HANDLE hFile = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // An unopenable file and an empty one both give an empty string.
  if (hFile == INVALID_HANDLE_VALUE) return std::string();
  std::string bytes;
  char buffer[65536];
  DWORD nRead = 0;
  while (ReadFile(hFile, buffer, sizeof buffer, &nRead, nullptr) && nRead > 0) bytes.append(buffer, nRead);
  CloseHandle(hFile);
  return bytes;
}

std::string ForMessage(const std::wstring& wide) {
  int nLength = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  // The first call gives the length including the NUL; characters the code page lacks are
  // replaced, so the result is only for messages.
  if (nLength <= 0) return std::string();
  std::vector<char> buffer(static_cast<size_t>(nLength));
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, buffer.data(), nLength, nullptr, nullptr);
  return buffer.data();
}
