/*
 * Runs the shell's folder browser and turns the chosen item into its UTF-16 path and, when the
 * ANSI code page holds it exactly, an ANSI path. Browse tidies the initial folder, may root the
 * tree at a parsed root folder, and hands the picker itself to the shell so that the static
 * callback can select the initial folder, set the caption and ask the virtual ValidateFolder
 * whether OK is enabled. The shell's allocator frees every item list the shell hands back.
 */
#include "shell/folder_picker.h"

#include <shlobj.h>

#include "framework/ansi_path.h"
#include "framework/window.h"

namespace {

// The file-system path of `pidl`: true with the shell's UTF-16
// path in *pWide and, when the code page holds it exactly, its ANSI form in
// *pAnsi (else *pAnsi empty). False when the item has no file-system path.
bool PathOfItem(LPCITEMIDLIST pidl, std::wstring* pWide, CString* pAnsi) {
  wchar_t szPath[MAX_PATH] = L"";
  *pAnsi = CString();
  if (!SHGetPathFromIDListW(pidl, szPath)) return false;
  *pWide = szPath;
  if (!ToAnsiExactly(szPath, pAnsi)) *pAnsi = CString();
  return true;
}

}  // namespace

CFolderPicker::CFolderPicker() : m_nImage(0), m_bStatusText(0) {}

CFolderPicker::~CFolderPicker() = default;

void CFolderPicker::SetCaption(CString caption) { m_strCaption = caption; }

void CFolderPicker::SetInitialFolder(CString folder) { m_strInitialFolder = folder; }

CString CFolderPicker::GetFolderPath() const { return m_strFolderPath; }

std::wstring CFolderPicker::GetWideFolderPath() const { return m_strWideFolderPath; }

BOOL CFolderPicker::ValidateFolder(const CString& /*path*/, CString& /*statusText*/) {
  return TRUE;
}

void CFolderPicker::TidyInitialFolder() {
  if (m_strInitialFolder.IsEmpty()) return;
  m_strInitialFolder.TrimRight();
  int nLast = m_strInitialFolder.GetLength() - 1;
  if (nLast >= 0 && (m_strInitialFolder.ReverseFind('\\') == nLast ||
                     m_strInitialFolder.ReverseFind('/') == nLast)) {
    m_strInitialFolder = m_strInitialFolder.Left(nLast);
  }
}

int CFolderPicker::Browse(CWnd* owner) {
  TidyInitialFolder();

  IMalloc* pMalloc = nullptr;
  if (FAILED(SHGetMalloc(&pMalloc))) return 0;

  BROWSEINFOA browseInfo;
  ZeroMemory(&browseInfo, sizeof(browseInfo));

  LPITEMIDLIST pidlRoot = nullptr;
  IShellFolder* pDesktopFolder = nullptr;
  if (!m_strRootFolder.IsEmpty() && SUCCEEDED(SHGetDesktopFolder(&pDesktopFolder))) {
    WCHAR wszRoot[MAX_PATH] = L"";
    // The root is converted from the ANSI code page because ParseDisplayName takes only UTF-16.
    MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, m_strRootFolder, -1, wszRoot, MAX_PATH);
    HRESULT hParsed =
        pDesktopFolder->ParseDisplayName(nullptr, nullptr, wszRoot, nullptr, &pidlRoot, nullptr);
    pDesktopFolder->Release();
    if (FAILED(hParsed)) {
      pMalloc->Release();
      return 0;
    }
    browseInfo.pidlRoot = pidlRoot;
  }

  browseInfo.hwndOwner = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
  // The shell writes the item's display name into this buffer; ReleaseBuffer must run before the
  // string is touched again, and PathOfItem then replaces it with the path.
  browseInfo.pszDisplayName = m_strFolderPath.GetBuffer(MAX_PATH);
  browseInfo.lpszTitle = m_strTitle.GetString();
  browseInfo.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
  if (m_bStatusText) browseInfo.ulFlags |= BIF_STATUSTEXT;
  browseInfo.lpfn = BrowseCallback;
  // The callback recovers the picker from this value; the picker outlives the modal call because
  // Browse is its own member.
  browseInfo.lParam = reinterpret_cast<LPARAM>(this);

  LPITEMIDLIST pidlChosen = SHBrowseForFolderA(&browseInfo);
  m_strFolderPath.ReleaseBuffer();
  // The parsed root is freed whether or not an item was chosen.
  if (pidlRoot != nullptr) pMalloc->Free(pidlRoot);
  if (pidlChosen == nullptr) {
    pMalloc->Release();
    return 0;
  }
  m_nImage = browseInfo.iImage;

  bool bHasPath = PathOfItem(pidlChosen, &m_strWideFolderPath, &m_strFolderPath);
  pMalloc->Free(pidlChosen);
  pMalloc->Release();
  return bHasPath ? 1 : 0;
}

int CALLBACK CFolderPicker::BrowseCallback(HWND hWnd, UINT message, LPARAM lParam, LPARAM data) {
  CFolderPicker* pPicker = reinterpret_cast<CFolderPicker*>(data);
  switch (message) {
    case BFFM_INITIALIZED:
      if (!pPicker->m_strInitialFolder.IsEmpty()) {
        SendMessageA(hWnd, BFFM_SETSELECTIONA, TRUE,
                     reinterpret_cast<LPARAM>(pPicker->m_strInitialFolder.GetString()));
      }
      if (!pPicker->m_strCaption.IsEmpty()) SetWindowTextA(hWnd, pPicker->m_strCaption);
      break;
    case BFFM_SELCHANGED: {
      std::wstring wide;
      CString path;
      PathOfItem(reinterpret_cast<LPCITEMIDLIST>(lParam), &wide, &path);
      CString strStatusText;
      BOOL bEnableOk = pPicker->ValidateFolder(path, strStatusText);
      if (pPicker->m_bStatusText) {
        SendMessageA(hWnd, BFFM_SETSTATUSTEXTA, 0,
                     reinterpret_cast<LPARAM>(strStatusText.GetString()));
      }
      // OK follows ValidateFolder's answer, passed as the message's lParam.
      SendMessageA(hWnd, BFFM_ENABLEOK, 0, bEnableOk);
      break;
    }
    default:
      break;
  }
  return 0;
}
