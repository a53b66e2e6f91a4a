#include "framework/app.h"

#include <string>
#include <vector>

#include "framework/ansi_path.h"

namespace {

// The one registered application object.
CWinApp* g_pApp = nullptr;

}  // namespace

CString AppNameFromModulePath(const char* pszModulePath) {
  CString strPath(pszModulePath);
  int nSlash = strPath.ReverseFind('\\');
  int nForwardSlash = strPath.ReverseFind('/');
  if (nForwardSlash > nSlash) nSlash = nForwardSlash;
  CString strName = strPath.Mid(nSlash + 1);
  int nDot = strName.ReverseFind('.');
  return nDot >= 0 ? strName.Left(nDot) : strName;
}

CString DefaultAppName() {
  // The name is shown, never opened: the program's file name as the ANSI
  // functions show it (a character outside the code page as its
  // look-alike), taken from the whole wide path, whatever its length.
  std::wstring path = GetOwnFileWidePath();
  int nLength = ::WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (path.empty() || nLength <= 0) return CString();
  std::vector<char> ansi(static_cast<size_t>(nLength));
  ::WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, ansi.data(), nLength, nullptr, nullptr);
  return AppNameFromModulePath(ansi.data());
}

CWinApp::CWinApp(const char* pszAppName)
    : m_strAppName(pszAppName != nullptr && *pszAppName != '\0' ? CString(pszAppName) : DefaultAppName()),
      m_hInstance(::GetModuleHandleA(nullptr)) {
  g_pApp = this;
}

CWinApp::~CWinApp() {
  if (g_pApp == this) g_pApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
  MSG msg;
  while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}

int CWinApp::ShowMessageBox(const char* pszText, const char* pszCaption, UINT nType) {
  return ::MessageBoxA(::GetActiveWindow(), pszText, pszCaption, nType);
}

CWinApp* AfxGetApp() { return g_pApp; }
