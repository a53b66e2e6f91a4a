#include "shell/shortcut.h"

#include <objidl.h>
#include <shlobj.h>

#include <vector>

#include "framework/retrying_env.h"

namespace {

// How many names "~bxlnkN.partial" are tried before giving up.
const int kTemporaryNameAttempts = 100;

// The link object's persistent form: the bytes a .lnk file holds. S_OK with
// them in *pBytes, or the failing call's HRESULT.
HRESULT SaveLinkIntoMemory(const CString& target, const CString& description, std::vector<BYTE>* pBytes) {
  IShellLinkA* pShellLink = nullptr;
  HRESULT hResult = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                     reinterpret_cast<void**>(&pShellLink));
  if (FAILED(hResult)) return hResult;
  // Neither result stops the save: a target the shell rejects is kept as given.
  pShellLink->SetPath(target);
  pShellLink->SetDescription(description);

  IPersistStream* pPersistStream = nullptr;
  hResult = pShellLink->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&pPersistStream));
  if (SUCCEEDED(hResult)) {
    IStream* pStream = nullptr;
    hResult = CreateStreamOnHGlobal(nullptr, TRUE, &pStream);
    if (SUCCEEDED(hResult)) {
      hResult = pPersistStream->Save(pStream, TRUE);
      HGLOBAL hMemory = nullptr;
      STATSTG stat = {};
      if (SUCCEEDED(hResult)) hResult = pStream->Stat(&stat, STATFLAG_NONAME);
      if (SUCCEEDED(hResult)) hResult = GetHGlobalFromStream(pStream, &hMemory);
      if (SUCCEEDED(hResult)) {
        const BYTE* pData = static_cast<const BYTE*>(GlobalLock(hMemory));
        if (pData == nullptr) {
          hResult = HRESULT_FROM_WIN32(GetLastError());
        } else {
          pBytes->assign(pData, pData + stat.cbSize.QuadPart);
          GlobalUnlock(hMemory);
        }
      }
      pStream->Release();
    }
    pPersistStream->Release();
  }
  pShellLink->Release();
  return hResult;
}

// `bytes` in a new file of `folder` (with its trailing backslash), created
// exclusively under a free name "~bxlnkN.partial". S_OK with the name in
// *pPath; on failure nothing of it is left.
HRESULT WriteNewFile(const CString& folder, const std::vector<BYTE>& bytes, CString* pPath) {
  HANDLE hFile = INVALID_HANDLE_VALUE;
  CString path;
  for (int n = 0; n < kTemporaryNameAttempts && hFile == INVALID_HANDLE_VALUE; ++n) {
    path.Format("%s~bxlnk%d.partial", folder.GetString(), n);
    hFile = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      return HRESULT_FROM_WIN32(GetLastError());
    }
  }
  if (hFile == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
  DWORD nWritten = 0;
  BOOL bWritten = WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &nWritten, nullptr) &&
                  nWritten == bytes.size();
  DWORD dwError = bWritten ? ERROR_SUCCESS : GetLastError();
  if (!CloseHandle(hFile) && dwError == ERROR_SUCCESS) dwError = GetLastError();
  if (bWritten && dwError != ERROR_SUCCESS) bWritten = FALSE;
  if (!bWritten) {
    DeleteFileA(path);
    return HRESULT_FROM_WIN32(dwError != ERROR_SUCCESS ? dwError : ERROR_WRITE_FAULT);
  }
  *pPath = path;
  return S_OK;
}

}  // namespace

HRESULT CreateShortcut(CString target, CString linkPath, CString description) {
  // Characters, not bytes: a double-byte code page holds MAX_PATH - 1
  // characters in more bytes.
  const int nCharacters = MultiByteToWideChar(CP_ACP, 0, linkPath, -1, nullptr, 0);
  if (nCharacters == 0 || nCharacters > MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  const int nSlash = linkPath.ReverseFind('\\');
  // The new file goes into the link's own folder, so that the rename
  // replaces the name within one volume.
  const CString folder = nSlash < 0 ? CString() : linkPath.Left(nSlash + 1);
  // The temporary name must itself fit: "~bxlnk99.partial" is 16 characters.
  if (folder.GetLength() + 16 >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);

  std::vector<BYTE> bytes;
  HRESULT hResult = SaveLinkIntoMemory(target, description, &bytes);
  if (FAILED(hResult)) return hResult;
  CString temporary;
  hResult = WriteNewFile(folder, bytes, &temporary);
  if (FAILED(hResult)) return hResult;
  // A scanner may hold the new file, or the old link, for a moment: the
  // rename and the clean-up outwait it.
  RetryingEnv env(Env::Default());
  if (Status renamed = env.RenameFile(temporary, linkPath); !renamed.IsOk()) {
    env.RemoveFile(temporary);
    const DWORD dwError = static_cast<DWORD>(renamed.GetSystemCode());
    return dwError != ERROR_SUCCESS ? HRESULT_FROM_WIN32(dwError) : E_FAIL;
  }
  return S_OK;
}
