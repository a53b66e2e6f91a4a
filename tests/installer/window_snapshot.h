// What a window of another process shows at one moment: its pixels read
// back from the screen (the window's own device context belongs to its
// process).
#pragma once

#include <windows.h>

#include <vector>

struct ScreenPixels {
  int nWidth = 0;
  int nHeight = 0;
  std::vector<COLORREF> pixels;

  bool operator<(const ScreenPixels& other) const {
    if (nWidth != other.nWidth) return nWidth < other.nWidth;
    if (nHeight != other.nHeight) return nHeight < other.nHeight;
    return pixels < other.pixels;
  }
};

// The pixels of `hWnd`'s whole window rectangle as the screen shows them now;
// empty (0 x 0) when the window is gone.
ScreenPixels CaptureFromScreen(HWND hWnd);
