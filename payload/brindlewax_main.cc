// Brindlewax.exe: the demo application that the installer delivers. One
// fixed-size window captioned "Brindlewax" that names the product and its
// version over a painted header band, with an OK button. OK, Enter, Esc and
// the close box end the program with exit code 0.
#include <windows.h>

#include "payload/brindlewax_window.h"

namespace {

// Registered in WinMain and then named to CreateWindowExA; both uses must agree or window creation
// fails.
const char kWindowClass[] = "BrindlewaxMainWindow";
// Shown twice: as the title bar text and painted in white inside the header band.
const char kCaption[] = BX_APP_CAPTION;
const char kTitle[] = BX_APP_TITLE;
const char kSubtitle[] = "Candle recipes, wax blends and pouring notes in one place.";

// Client-area size in pixels; the child layout counts back from it, e.g. OK sits at x = 420 - 24 -
// 88 = 308, y = 190 - 16 - 26 = 148.
const int kClientWidth = 420;
const int kClientHeight = 190;
// Content starts below the band: the title at y = 56 + 18 = 74, the subtitle at 56 + 54 = 110.
const int kBandHeight = 56;
const COLORREF kBandColour = RGB(150, 88, 34);
const COLORREF kStripeColour = RGB(224, 176, 96);

// Filled by WinMain before the window exists and read by the window procedure; the fonts are
// deleted after the message loop, the system brush is not.
struct CMainWindowState {
  HFONT m_hTitleFont;
  HFONT m_hTextFont;
  HBRUSH m_hBackgroundBrush;
};

CMainWindowState g_state;

void CreateChildren(HWND hWnd) {
  HINSTANCE hInstance = GetModuleHandleA(nullptr);
  HWND hTitle = CreateWindowExA(0, "STATIC", kTitle, WS_CHILD | WS_VISIBLE | SS_LEFT, 24, kBandHeight + 18,
                                kClientWidth - 48, 30, hWnd, (HMENU)(INT_PTR)kAppTitleId, hInstance, nullptr);
  HWND hSubtitle = CreateWindowExA(0, "STATIC", kSubtitle, WS_CHILD | WS_VISIBLE | SS_LEFT, 24,
                                   kBandHeight + 54, kClientWidth - 48, 20, hWnd,
                                   (HMENU)(INT_PTR)kAppSubtitleId, hInstance, nullptr);
  HWND hOk = CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                             kClientWidth - 24 - 88, kClientHeight - 16 - 26, 88, 26, hWnd,
                             (HMENU)(INT_PTR)IDOK, hInstance, nullptr);
  SendMessageA(hTitle, WM_SETFONT, (WPARAM)g_state.m_hTitleFont, FALSE);
  SendMessageA(hSubtitle, WM_SETFONT, (WPARAM)g_state.m_hTextFont, FALSE);
  SendMessageA(hOk, WM_SETFONT, (WPARAM)g_state.m_hTextFont, FALSE);
  SetFocus(hOk);
}

// The header band: a solid band with a lighter stripe along its foot.
void PaintBand(HDC hDC) {
  RECT rcBand = {0, 0, kClientWidth, kBandHeight};
  HBRUSH hBand = CreateSolidBrush(kBandColour);
  FillRect(hDC, &rcBand, hBand);
  DeleteObject(hBand);
  // The stripe covers the band's last 6 rows, y 50 to 56, painted over the solid fill.
  RECT rcStripe = {0, kBandHeight - 6, kClientWidth, kBandHeight};
  HBRUSH hStripe = CreateSolidBrush(kStripeColour);
  FillRect(hDC, &rcStripe, hStripe);
  DeleteObject(hStripe);

  HFONT hOldFont = (HFONT)SelectObject(hDC, g_state.m_hTitleFont);
  // Transparent text keeps the band colour behind the caption; the old font is put back before
  // EndPaint.
  SetBkMode(hDC, TRANSPARENT);
  SetTextColor(hDC, RGB(255, 255, 255));
  // Vertical centring runs over the band minus its stripe, rows 0 to 50.
  RECT rcText = {24, 0, kClientWidth - 24, kBandHeight - 6};
  DrawTextA(hDC, kCaption, -1, &rcText, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  SelectObject(hDC, hOldFont);
}

LRESULT CALLBACK MainWindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
  switch (nMessage) {
    // Sent from inside CreateWindowExA, before it returns, so g_state's fonts must already exist.
    case WM_CREATE:
      CreateChildren(hWnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hDC = BeginPaint(hWnd, &ps);
      PaintBand(hDC);
      EndPaint(hWnd, &ps);
      return 0;
    }
    // Gives the static controls the window colour, matching the class background, behind and
    // around their text.
    case WM_CTLCOLORSTATIC:
      SetBkColor((HDC)wParam, GetSysColor(COLOR_WINDOW));
      return (LRESULT)g_state.m_hBackgroundBrush;
    case WM_COMMAND:
      // IDOK comes from the button or Enter, IDCANCEL from Esc, both through IsDialogMessage; the
      // close box reaches WM_DESTROY through default WM_CLOSE handling instead.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        DestroyWindow(hWnd);
      }
      return 0;
    case WM_DESTROY:
      // Makes GetMessageA return 0, ending the loop in WinMain.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hWnd, nMessage, wParam, lParam);
  }
}

HFONT CreateUiFont(int nPointSize, int nWeight, HDC hScreen) {
  // A negative height asks for that character height in pixels: at 96 dpi, 16 pt gives -MulDiv(16,
  // 96, 72) = -21 and 9 pt gives -12.
  int nHeight = -MulDiv(nPointSize, GetDeviceCaps(hScreen, LOGPIXELSY), 72);
  return CreateFontA(nHeight, 0, 0, 0, nWeight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, "Tahoma");
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nShowCmd) {
  HDC hScreen = GetDC(nullptr);
  g_state.m_hTitleFont = CreateUiFont(16, FW_BOLD, hScreen);
  g_state.m_hTextFont = CreateUiFont(9, FW_NORMAL, hScreen);
  ReleaseDC(nullptr, hScreen);
  g_state.m_hBackgroundBrush = GetSysColorBrush(COLOR_WINDOW);

  WNDCLASSA wc = {};
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = hInstance;
  wc.hIcon = LoadIconA(nullptr, (LPCSTR)IDI_APPLICATION);
  wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
  wc.hbrBackground = g_state.m_hBackgroundBrush;
  wc.lpszClassName = kWindowClass;
  if (!RegisterClassA(&wc)) return 1;

  // No sizing frame or maximize box, so the window keeps its fixed size.
  const DWORD nStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT rcWindow = {0, 0, kClientWidth, kClientHeight};
  // Grows the rectangle by frame and caption so the client area is exactly 420 by 190.
  AdjustWindowRect(&rcWindow, nStyle, FALSE);
  HWND hWnd = CreateWindowExA(0, kWindowClass, kCaption, nStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                              rcWindow.right - rcWindow.left, rcWindow.bottom - rcWindow.top, nullptr, nullptr,
                              hInstance, nullptr);
  if (hWnd == nullptr) return 1;
  ShowWindow(hWnd, nShowCmd);
  UpdateWindow(hWnd);

  MSG msg;
  // Testing > 0 ends the loop on WM_QUIT (0) and on failure (-1).
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    // Lets Tab, Enter and Esc work as in a dialog; messages it handles are not dispatched again.
    if (!IsDialogMessageA(hWnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  DeleteObject(g_state.m_hTitleFont);
  DeleteObject(g_state.m_hTextFont);
  return 0;
}
