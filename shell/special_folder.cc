/*
 * Resolves a shell special folder to an item ID list, reads its UTF-16 file-system path from it,
 * and converts that path to its ANSI form with AnsiPathOf. The temporary folder comes from
 * GetTempPathW and is converted the same way. An empty wide path always gives an empty result.
 */
#include "shell/special_folder.h"

#include <windows.h>
#include <shlobj.h>

#include "framework/ansi_path.h"

std::wstring GetSpecialFolderWidePath(int csidl) {
  std::wstring path;
  LPITEMIDLIST pidlFolder = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, csidl, &pidlFolder) == S_OK) {
    wchar_t szPath[MAX_PATH] = L"";
    if (SHGetPathFromIDListW(pidlFolder, szPath)) path = szPath;
  }
  // Frees the ID list through the shell allocator whenever the location call produced one, even
  // when reading a path from it failed.
  if (pidlFolder != nullptr) {
    IMalloc* pMalloc = nullptr;
    if (SUCCEEDED(SHGetMalloc(&pMalloc))) {
      pMalloc->Free(pidlFolder);
      pMalloc->Release();
    }
  }
  return path;
}

CString GetSpecialFolderPath(int csidl, bool* pbNoAnsiForm) {
  const std::wstring widePath = GetSpecialFolderWidePath(csidl);
  CString strPath = widePath.empty() ? CString() : AnsiPathOf(widePath.c_str());
  if (pbNoAnsiForm != nullptr) *pbNoAnsiForm = !widePath.empty() && strPath.IsEmpty();
  return strPath;
}

CString GetTemporaryFolderPath() {
  wchar_t szPath[MAX_PATH + 1] = L"";
  DWORD nLength = GetTempPathW(MAX_PATH + 1, szPath);
  // GetTempPathW returns the size it needs when the buffer is too small, so a result above
  // MAX_PATH means nothing usable was written.
  if (nLength == 0 || nLength > MAX_PATH) return CString();
  return AnsiPathOf(szPath);
}
