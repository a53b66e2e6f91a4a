/*
 * Finds a message box by polling EnumWindows with a query record on the stack: the callback fills
 * it with the first match, and the polling lambda checks it after each pass. Reading and answering
 * then work on the found handle through its controls, looked up by id. Answering posts the click
 * and then polls until the box window is destroyed.
 */
#include "tests/support/driver/message_box.h"

#include "tests/support/driver/window_input.h"
#include "tests/support/driver/window_search.h"
#include "tests/support/driver/window_state.h"

namespace {

// The control id that a message box gives its message text.
const int kMessageTextId = 0xFFFF;
const char kDialogClass[] = "#32770";

struct CMessageBoxQuery {
  DWORD m_nProcessId;
  const std::string* m_pCaption;
  HWND m_hFound;
};

// Returns FALSE to stop the enumeration at the first match. Visibility and the text control are
// checked before the class and caption are read.
BOOL CALLBACK MatchMessageBox(HWND hWnd, LPARAM lParam) {
  CMessageBoxQuery* pQuery = reinterpret_cast<CMessageBoxQuery*>(lParam);
  if (!IsWindowVisible(hWnd) || GetDlgItem(hWnd, kMessageTextId) == nullptr) return TRUE;
  if (pQuery->m_nProcessId != 0 && GetWindowProcess(hWnd) != pQuery->m_nProcessId) return TRUE;
  char className[64];
  char caption[512];
  GetClassNameA(hWnd, className, sizeof className);
  GetWindowTextA(hWnd, caption, sizeof caption);
  // A caption longer than the 511 characters read is cut, so it never equals the wanted one.
  if (lstrcmpA(className, kDialogClass) != 0 || *pQuery->m_pCaption != caption) return TRUE;
  pQuery->m_hFound = hWnd;
  return FALSE;
}

}  // namespace

HWND FindMessageBox(DWORD nProcessId, const std::string& caption, DWORD nTimeoutMs) {
  CMessageBoxQuery query = {nProcessId, &caption, nullptr};
  PollUntil(
      [&query] {
        EnumWindows(MatchMessageBox, reinterpret_cast<LPARAM>(&query));
        return query.m_hFound != nullptr;
      },
      nTimeoutMs);
  return query.m_hFound;
}

std::string ReadMessageBoxText(HWND hBox) {
  HWND hText = GetDlgItem(hBox, kMessageTextId);
  return hText == nullptr ? std::string() : ReadWindowText(hText);
}

bool HasMessageBoxButton(HWND hBox, int nButtonId) { return GetDlgItem(hBox, nButtonId) != nullptr; }

bool AnswerMessageBox(HWND hBox, int nButtonId, DWORD nTimeoutMs) {
  HWND hButton = GetDlgItem(hBox, nButtonId);
  return hButton != nullptr && ClickButton(hButton) && WaitForWindowGone(hBox, nTimeoutMs);
}
