#include "framework/message_box.h"

#include "framework/app.h"
#include "framework/string.h"

int AfxMessageBox(const char* pszText, UINT nType) {
  if ((nType & MB_ICONMASK) == 0) nType |= MB_ICONEXCLAMATION;
  CWinApp* pApp = AfxGetApp();
  if (pApp == nullptr) return ::MessageBoxA(::GetActiveWindow(), pszText, DefaultAppName(), nType);
  return pApp->ShowMessageBox(pszText, pApp->m_strAppName, nType);
}
