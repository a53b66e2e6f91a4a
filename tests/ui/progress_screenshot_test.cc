// A picture of the percent progress bar for people to look at: one bar per
// edge case, in the system colours, saved as
// $BX_BINARY_DIR/screenshots/progress.bmp (scripts/progress-screenshot makes
// a PNG of it). The test also checks, in the saved picture itself, that each
// bar's band ends where it should.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "tests/ui/bar_capture.h"
#include "ui/percent_progress_ctrl.h"

namespace {

struct Shown {
  const char* pszLabel;
  int nPos, nLower, nUpper;
  BOOL bShowText;
  int nEdge;  // where the band ends in a 299-pixel bar, as the screen can show it
};

// The edges by the band's rule, trunc(299 * (pos - lower) / (upper - lower)),
// worked out by hand, then cut to the bar: 120 % fills it, -10 % shows none.
const Shown kBars[] = {
    {"0 of 0..100", 0, 0, 100, TRUE, 0},       {"29 of 0..100", 29, 0, 100, TRUE, 86},
    {"1 of 0..3", 1, 0, 3, TRUE, 99},          {"50 of 0..100", 50, 0, 100, TRUE, 149},
    {"2 of 0..3", 2, 0, 3, TRUE, 199},         {"100 of 0..100", 100, 0, 100, TRUE, 299},
    {"120 of 0..100", 120, 0, 100, TRUE, 299}, {"-10 of 0..100", -10, 0, 100, TRUE, 0},
    {"50, no figure", 50, 0, 100, FALSE, 149},
};

TEST(ProgressScreenshot, SavesBarsAtSeveralPositions) {
  const char* pszBinaryDir = std::getenv("BX_BINARY_DIR");
  ASSERT_NE(pszBinaryDir, nullptr);
  const int nBarX = 130, nBarWidth = 299, nBarHeight = 20, nPitch = 30;
  const int nCount = static_cast<int>(sizeof(kBars) / sizeof(kBars[0]));
  BarHost host(nBarX + nBarWidth + 10, 10 + nCount * nPitch);
  std::vector<std::unique_ptr<CPercentProgressCtrl>> bars;
  for (int i = 0; i < nCount; ++i) {
    int y = 10 + i * nPitch;
    host.AddLabel(10, y + 3, nBarX - 20, 16, kBars[i].pszLabel);
    bars.push_back(std::make_unique<CPercentProgressCtrl>());
    ASSERT_TRUE(bars.back()->SubclassWindow(host.AddBar(nBarX, y, nBarWidth, nBarHeight)));
    bars.back()->SetShowText(kBars[i].bShowText);
    bars.back()->SetRange(kBars[i].nLower, kBars[i].nUpper);
    bars.back()->SetPos(kBars[i].nPos);
  }
  Picture picture = CaptureClient(host.GetHwnd());

  const COLORREF crBand = ::GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF crBack = ::GetSysColor(COLOR_WINDOW);
  for (int i = 0; i < nCount; ++i) {
    const int nEdge = kBars[i].nEdge;
    int y = 10 + i * nPitch;  // the bar's top row, above its figure
    for (int x = 0; x < nBarWidth; ++x)
      ASSERT_EQ(picture.At(nBarX + x, y), x < nEdge ? crBand : crBack) << kBars[i].pszLabel << ", x = " << x;
  }

  CString strFolder = CString("Z:") + pszBinaryDir + "/screenshots";
  ::CreateDirectoryA(strFolder, nullptr);
  EXPECT_TRUE(WriteBmp(picture, strFolder + "/progress.bmp"));
}

}  // namespace
