/*
 * Copies what the screen shows over a window's rectangle into a ScreenPixels. It makes a 32-bit
 * DIB section, selects it into a memory DC, blits the screen rectangle into it, and turns each
 * pixel into a COLORREF. A window that is gone or has an empty rectangle gives the default 0 x 0
 * capture.
 */
#include "tests/installer/window_snapshot.h"

ScreenPixels CaptureFromScreen(HWND hWnd) {
  ScreenPixels capture;
  RECT rcWindow;
  if (!IsWindow(hWnd) || !GetWindowRect(hWnd, &rcWindow)) return capture;
  int nWidth = rcWindow.right - rcWindow.left;
  int nHeight = rcWindow.bottom - rcWindow.top;
  if (nWidth <= 0 || nHeight <= 0) return capture;

  HDC hScreenDC = GetDC(nullptr);
  HDC hMemDC = CreateCompatibleDC(hScreenDC);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = nWidth;
  info.bmiHeader.biHeight = -nHeight;  // rows from the top down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pBits = nullptr;
  HBITMAP hBitmap = CreateDIBSection(hMemDC, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
  if (hBitmap != nullptr) {
    HGDIOBJ hOld = SelectObject(hMemDC, hBitmap);
    BitBlt(hMemDC, 0, 0, nWidth, nHeight, hScreenDC, rcWindow.left, rcWindow.top, SRCCOPY);
    // GdiFlush makes the BitBlt finish before pBits is read directly, since the section's memory
    // is read without GDI.
    GdiFlush();
    const DWORD* pPixel = static_cast<const DWORD*>(pBits);
    capture.nWidth = nWidth;
    capture.nHeight = nHeight;
    capture.pixels.reserve(static_cast<size_t>(nWidth) * nHeight);
    for (int i = 0; i < nWidth * nHeight; ++i) {
      DWORD bgr = pPixel[i];
      // A 32-bit BI_RGB pixel keeps blue in the low byte and red in bits 16 to 23, while RGB puts
      // red low; e.g. 0x00FF8000 gives red 0xFF, green 0x80, blue 0, so COLORREF 0x000080FF.
      capture.pixels.push_back(RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF));
    }
    SelectObject(hMemDC, hOld);
    DeleteObject(hBitmap);
  }
  DeleteDC(hMemDC);
  ReleaseDC(nullptr, hScreenDC);
  return capture;
}
