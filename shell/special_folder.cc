#include "shell/special_folder.h"

#include <windows.h>
#include <shlobj.h>

#include "framework/ansi_path.h"

CString GetSpecialFolderPath(int csidl, bool* pbNoAnsiForm) {
  if (pbNoAnsiForm != nullptr) *pbNoAnsiForm = false;
  CString strPath;
  LPITEMIDLIST pidlFolder = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, csidl, &pidlFolder) == S_OK) {
    wchar_t szPath[MAX_PATH] = L"";
    if (SHGetPathFromIDListW(pidlFolder, szPath)) {
      strPath = AnsiPathOf(szPath);
      if (pbNoAnsiForm != nullptr) *pbNoAnsiForm = strPath.IsEmpty();
    }
  }
  if (pidlFolder != nullptr) {
    IMalloc* pMalloc = nullptr;
    if (SUCCEEDED(SHGetMalloc(&pMalloc))) {
      pMalloc->Free(pidlFolder);
      pMalloc->Release();
    }
  }
  return strPath;
}

CString GetTemporaryFolderPath() {
  wchar_t szPath[MAX_PATH + 1] = L"";
  DWORD nLength = GetTempPathW(MAX_PATH + 1, szPath);
  if (nLength == 0 || nLength > MAX_PATH) return CString();
  return AnsiPathOf(szPath);
}
