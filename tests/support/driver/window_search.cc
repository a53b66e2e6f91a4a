/*
 * Locates windows of other processes. Each search runs EnumWindows over the top-level windows with
 * a query record that the callback fills with the first match, and PollUntil repeats it until a
 * handle is set or the limit passes. Waiting for a window to vanish polls IsWindow the same way.
 */
#include "tests/support/driver/window_search.h"

namespace {

struct CTopLevelQuery {
  DWORD m_nProcessId;
  const std::string* m_pCaption;
  const char* m_szClassName;
  HWND m_hFound;
};

BOOL CALLBACK MatchTopLevel(HWND hWnd, LPARAM lParam) {
  CTopLevelQuery* pQuery = reinterpret_cast<CTopLevelQuery*>(lParam);
  if (!IsWindowVisible(hWnd)) return TRUE;
  if (pQuery->m_nProcessId != 0 && GetWindowProcess(hWnd) != pQuery->m_nProcessId) return TRUE;
  char caption[512];
  GetWindowTextA(hWnd, caption, sizeof caption);
  // A caption longer than the 511 characters read is cut, so it never matches.
  if (*pQuery->m_pCaption != caption) return TRUE;
  if (pQuery->m_szClassName != nullptr) {
    char className[256];
    GetClassNameA(hWnd, className, sizeof className);
    // Class names compare without regard to case.
    if (lstrcmpiA(className, pQuery->m_szClassName) != 0) return TRUE;
  }
  pQuery->m_hFound = hWnd;
  return FALSE;
}

}  // namespace

HWND FindTopLevelWindow(DWORD nProcessId, const std::string& caption, const char* className,
                        DWORD nTimeoutMs) {
  CTopLevelQuery query = {nProcessId, &caption, className, nullptr};
  PollUntil(
      [&query] {
        EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&query));
        return query.m_hFound != nullptr;
      },
      nTimeoutMs);
  return query.m_hFound;
}

HWND FindControl(HWND hParent, int nId) { return GetDlgItem(hParent, nId); }

bool WaitForWindowGone(HWND hWnd, DWORD nTimeoutMs) {
  return PollUntil([hWnd] { return !IsWindow(hWnd); }, nTimeoutMs);
}

DWORD GetWindowProcess(HWND hWnd) {
  DWORD nProcessId = 0;
  // GetWindowThreadProcessId returns 0 for a window that no longer exists.
  if (GetWindowThreadProcessId(hWnd, &nProcessId) == 0) return 0;
  return nProcessId;
}
