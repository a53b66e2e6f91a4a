#include "framework/message_box.h"

#include <vector>

#include "framework/app.h"
#include "framework/string.h"

int AfxMessageBox(const char* pszText, UINT nType) {
  if ((nType & MB_ICONMASK) == 0) nType |= MB_ICONEXCLAMATION;
  CWinApp* pApp = AfxGetApp();
  if (pApp == nullptr) return ::MessageBoxA(::GetActiveWindow(), pszText, DefaultAppName(), nType);
  return pApp->ShowMessageBox(pszText, pApp->m_strAppName, nType);
}

int AfxMessageBoxW(const wchar_t* pszText, UINT nType) {
  if ((nType & MB_ICONMASK) == 0) nType |= MB_ICONEXCLAMATION;
  CWinApp* pApp = AfxGetApp();
  const CString caption = pApp != nullptr ? pApp->m_strAppName : CString(DefaultAppName());
  int nLength = MultiByteToWideChar(CP_ACP, 0, caption, -1, nullptr, 0);
  std::vector<wchar_t> wideCaption(static_cast<size_t>(nLength > 0 ? nLength : 1), L'\0');
  if (nLength > 0) MultiByteToWideChar(CP_ACP, 0, caption, -1, wideCaption.data(), nLength);
  return ::MessageBoxW(::GetActiveWindow(), pszText, wideCaption.data(), nType);
}
