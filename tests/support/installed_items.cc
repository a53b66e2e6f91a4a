/*
 * Reads back an installation's traces straight through the shell, COM and registry APIs. It covers
 * special folder paths and the shortcut paths built from them, a shell link's target and
 * description, registry values and keys, and visible top-level windows with a given caption. Each
 * registry helper opens a key, uses it and closes it before returning; the link reader releases
 * each COM interface it obtained.
 */
#include "tests/support/installed_items.h"

#include <objbase.h>
#include <shlobj.h>

const char kExpectedUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brindlewax";

std::string GetShellFolder(int nFolder) {
  char buffer[MAX_PATH];
  // FALSE asks the shell not to create a missing folder.
  if (!SHGetSpecialFolderPathA(nullptr, buffer, nFolder, FALSE)) return std::string();
  return buffer;
}

std::string GetDesktopShortcut() { return GetShellFolder(CSIDL_DESKTOP) + "\\Brindlewax.lnk"; }

std::string GetGroupFolder() { return GetShellFolder(CSIDL_PROGRAMS) + "\\Brindlewax"; }

std::string GetGroupShortcut() { return GetGroupFolder() + "\\Brindlewax.lnk"; }

// Any failure leaves the defaults: bLoaded false and empty strings.
ShortcutRead ReadShortcut(const std::string& linkPath) {
  ShortcutRead read;
  IShellLinkA* pLink = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&pLink)))) {
    return read;
  }
  IPersistFile* pFile = nullptr;
  if (SUCCEEDED(pLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pFile)))) {
    WCHAR widePath[MAX_PATH];
    // Converted with the ANSI code page, because IPersistFile::Load takes a wide path.
    MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, widePath, MAX_PATH);
    if (SUCCEEDED(pFile->Load(widePath, STGM_READ))) {
      char buffer[MAX_PATH] = "";
      read.bLoaded = true;
      // SLGP_RAWPATH returns the stored target without expanding environment variables.
      if (SUCCEEDED(pLink->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH))) read.strTarget = buffer;
      buffer[0] = '\0';
      if (SUCCEEDED(pLink->GetDescription(buffer, MAX_PATH))) read.strDescription = buffer;
    }
    pFile->Release();
  }
  pLink->Release();
  return read;
}

RegistryValue ReadRegistryValue(HKEY hRoot, const std::string& keyPath, const char* name) {
  RegistryValue value;
  HKEY hKey = nullptr;
  if (RegOpenKeyExA(hRoot, keyPath.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return value;
  DWORD nSize = 0;
  // The first query, with no buffer, gets the size. The second reads into a buffer of that size,
  // then shrinks it to the size actually returned.
  if (RegQueryValueExA(hKey, name, nullptr, &value.nType, nullptr, &nSize) == ERROR_SUCCESS) {
    value.data.resize(nSize);
    if (RegQueryValueExA(hKey, name, nullptr, &value.nType,
                         reinterpret_cast<BYTE*>(&value.data[0]), &nSize) == ERROR_SUCCESS) {
      value.data.resize(nSize);
      value.bExists = true;
    }
  }
  RegCloseKey(hKey);
  return value;
}

bool RegistryKeyExists(HKEY hRoot, const std::string& keyPath) {
  HKEY hKey = nullptr;
  if (RegOpenKeyExA(hRoot, keyPath.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
  RegCloseKey(hKey);
  return true;
}

bool WriteRegistryString(HKEY hRoot, const std::string& keyPath, const char* name, const std::string& data) {
  HKEY hKey = nullptr;
  if (RegCreateKeyExA(hRoot, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &hKey,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The size excludes the terminating null, so exactly data's bytes are stored.
  LONG nResult = RegSetValueExA(hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                                static_cast<DWORD>(data.size()));
  RegCloseKey(hKey);
  return nResult == ERROR_SUCCESS;
}

namespace {

struct CCaptionQuery {
  const std::string* m_pCaption;
  std::vector<HWND> m_found;
};

// Always returns TRUE, so every match is collected; windows with an empty caption are passed over.
BOOL CALLBACK CollectCaptioned(HWND hWnd, LPARAM lParam) {
  CCaptionQuery* pQuery = reinterpret_cast<CCaptionQuery*>(lParam);
  char caption[512];
  if (IsWindowVisible(hWnd) && GetWindowTextA(hWnd, caption, sizeof caption) > 0 &&
      *pQuery->m_pCaption == caption) {
    pQuery->m_found.push_back(hWnd);
  }
  return TRUE;
}

}  // namespace

std::vector<HWND> FindWindowsCaptioned(const std::string& caption) {
  CCaptionQuery query = {&caption, {}};
  EnumWindows(CollectCaptioned, reinterpret_cast<LPARAM>(&query));
  return query.m_found;
}
