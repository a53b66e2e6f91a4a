// The percent progress bar on real "msctls_progress32" windows: what it
// shows, read back pixel by pixel, and when it repaints, counted.
#include "ui/percent_progress_ctrl.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "tests/ui/bar_capture.h"

namespace {

// The four test colours differ from one another, so each captured pixel shows which part painted
// it and whether it is text. Counting one colour over a range of columns then shows where the band
// ends and where the figure lies.
const COLORREF kBar = RGB(200, 0, 0);
const COLORREF kBack = RGB(0, 160, 0);
const COLORREF kBarText = RGB(0, 0, 255);
const COLORREF kBackText = RGB(255, 255, 0);
// White and black are for the reference comparisons, where both parts share one colour and both
// texts share the other.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

// The bar with a count of the paints it has handled.
class CCountingProgressCtrl : public CPercentProgressCtrl {
 public:
  // Counts paint messages routed to this class. The count rises before the base paints, so a paint
  // that draws nothing is still counted. Tests compare it before and after a call to see whether
  // that call repainted.
  int m_nPaints = 0;

  // Setting a colour leaves no paint pending (SetRangeAloneDoesNotRepaint checks this). The test
  // colours show only after a later repaint, such as one caused by SetPos or by the capture.
  void UseTestColors() {
    SetBarColor(kBar);
    SetBackColor(kBack);
    SetBarTextColor(kBarText);
    SetBackTextColor(kBackText);
  }

 protected:
  void OnPaint() {
    ++m_nPaints;
    CPercentProgressCtrl::OnPaint();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCountingProgressCtrl, CPercentProgressCtrl)
  ON_WM_PAINT()
END_MESSAGE_MAP()

class ProgressTest : public ::testing::Test {
 protected:
  // A bar of nWidth x nHeight pixels taken over by m_bar and painted once
  // by it, with nothing left to paint.
  void MakeBar(int nWidth, int nHeight) {
    // ASSERT_* inside this void helper returns only from the helper. After a failed setup the test
    // goes on running its remaining checks.
    m_hBar = m_host.AddBar(10, 10, nWidth, nHeight);
    ASSERT_NE(m_hBar, nullptr);
    // Subclassing sends the existing window's messages through m_bar's message map, which is how
    // its paints get counted.
    ASSERT_TRUE(m_bar.SubclassWindow(m_hBar));
    // Invalidating the whole client and then calling UpdateWindow paints it at once. Each test
    // therefore starts with no paint pending and a settled m_nPaints.
    m_bar.InvalidateRect(nullptr, TRUE);
    ::UpdateWindow(m_hBar);
  }
  // Passing a null rectangle asks only whether the update region is non-empty; FALSE means no
  // erase is sent.
  bool HasPendingPaint() const { return ::GetUpdateRect(m_hBar, nullptr, FALSE) != FALSE; }

  BarHost m_host{500, 200};
  // m_bar is declared after m_host, so it is destroyed first, before the host.
  CCountingProgressCtrl m_bar;
  HWND m_hBar = nullptr;
};

struct FigureCase {
  int nPos, nLower, nUpper;
  const char* pszFigure;
};

class FigureTest : public ::testing::TestWithParam<FigureCase> {};

// The figure is truncated, not rounded: 2 of 0..3 is 66.67 and shows "66%". For 29, 57 and 58 of
// 0..100 the fraction times 100 falls just below the whole number in double, which gives 28, 56
// and 57. There is no clamping: 120 shows "120%" and -10 shows "-10%". A nonzero lower bound is
// subtracted first, so 15 of 10..20 shows "50%".
TEST_P(FigureTest, IsTheTruncatedPercentage) {
  const FigureCase& c = GetParam();
  EXPECT_EQ(CPercentProgressCtrl::FormatFigure(CPercentProgressCtrl::FillFraction(c.nPos, c.nLower, c.nUpper)),
            c.pszFigure);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, FigureTest,
                         ::testing::Values(FigureCase{0, 0, 100, "0%"}, FigureCase{29, 0, 100, "28%"},
                                           FigureCase{57, 0, 100, "56%"}, FigureCase{58, 0, 100, "57%"},
                                           FigureCase{50, 0, 100, "50%"}, FigureCase{1, 0, 3, "33%"},
                                           FigureCase{2, 0, 3, "66%"}, FigureCase{4, 0, 3, "133%"},
                                           FigureCase{120, 0, 100, "120%"}, FigureCase{-10, 0, 100, "-10%"},
                                           FigureCase{15, 10, 20, "50%"}, FigureCase{100, 0, 100, "100%"}));

struct WidthCase {
  int nWidth, nPos, nLower, nUpper;
  int nFilled;
};

class FilledWidthTest : public ::testing::TestWithParam<WidthCase> {};

// The product is truncated toward zero and is not clamped to the bar. For width 299: 1/3 gives
// 99.67, so 99; 1.2 gives 358.8, so 358; -0.1 gives -29.9, so -29. For width 50, 3/100 gives 1.5,
// so 1. When lower equals upper, 0/0 maps to 0, and the infinities saturate to INT_MAX or INT_MIN.
TEST_P(FilledWidthTest, IsTheTruncatedProduct) {
  const WidthCase& c = GetParam();
  EXPECT_EQ(CPercentProgressCtrl::FilledWidth(c.nWidth, CPercentProgressCtrl::FillFraction(c.nPos, c.nLower, c.nUpper)),
            c.nFilled);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, FilledWidthTest,
                         ::testing::Values(WidthCase{299, 1, 0, 3, 99}, WidthCase{299, 2, 0, 3, 199},
                                           WidthCase{299, 120, 0, 100, 358}, WidthCase{299, -10, 0, 100, -29},
                                           WidthCase{50, 3, 0, 100, 1}, WidthCase{299, 0, 0, 100, 0},
                                           // 100 * 1.2 is 120 in double precision (119 in x87's 80 bits)
                                           WidthCase{100, 120, 0, 100, 120},
                                           // lower == upper: the fraction is undefined
                                           WidthCase{299, 5, 5, 5, 0}, WidthCase{299, 6, 5, 5, INT_MAX},
                                           WidthCase{299, 4, 5, 5, INT_MIN}));

// The expected -1.0 is 1 divided by the wrapped difference. Taking the differences in wider
// integers would give about 1/4294967295 instead.
TEST(FillFractionTest, TakesTheDifferencesInThirtyTwoBits) {
  // upper - lower wraps to -1 in 32 bits; position - lower is 1.
  EXPECT_EQ(CPercentProgressCtrl::FillFraction(INT_MIN + 1, INT_MIN, INT_MAX), -1.0);
}

// With the figure off, every pixel is one of the two fill colours. Columns 0..98 are band (99 × 20
// pixels) and columns 99..298 are back. Count takes the half-open column range over all rows.
TEST_F(ProgressTest, BandOfA299PixelBarAtOneOfThreeIs99PixelsWide) {
  MakeBar(299, 20);
  m_bar.UseTestColors();
  m_bar.SetShowText(FALSE);
  m_bar.SetRange(0, 3);
  m_bar.SetPos(1);
  Picture picture = CaptureClient(m_hBar);
  ASSERT_EQ(picture.nWidth, 299);
  EXPECT_EQ(picture.Count(0, 99, kBar), 99 * 20);
  EXPECT_EQ(picture.Count(99, 299, kBack), 200 * 20);
}

// trunc(299 × 0.5) = trunc(149.5) = 149, so columns 0..148 are band.
TEST_F(ProgressTest, FigureTakesTheColourOfEachPartItLiesOver) {
  MakeBar(299, 30);
  m_bar.UseTestColors();
  m_bar.SetPos(50);
  Picture picture = CaptureClient(m_hBar);
  const int nEdge = 149;
  // Over the band: band fill and band text, never the back part's colours.
  EXPECT_GT(picture.Count(0, nEdge, kBar), 0);
  EXPECT_GT(picture.Count(0, nEdge, kBarText), 0);
  EXPECT_EQ(picture.Count(0, nEdge, kBack), 0);
  EXPECT_EQ(picture.Count(0, nEdge, kBackText), 0);
  // Over the rest: the other two.
  EXPECT_GT(picture.Count(nEdge, 299, kBack), 0);
  EXPECT_GT(picture.Count(nEdge, 299, kBackText), 0);
  EXPECT_EQ(picture.Count(nEdge, 299, kBar), 0);
  EXPECT_EQ(picture.Count(nEdge, 299, kBarText), 0);
  // The top row lies above the figure: the band edge is exact there.
  for (int x = 0; x < 299; ++x) EXPECT_EQ(picture.At(x, 0), x < nEdge ? kBar : kBack) << "x = " << x;
}

struct ShownFigureCase {
  int nPos, nLower, nUpper;
  const char* pszShown;
  const char* pszNotShown;
};

class ShownFigureTest : public ProgressTest, public ::testing::WithParamInterface<ShownFigureCase> {};

// Both parts are white and both texts black, so the band edge cannot be seen. The capture must
// then equal a single plain rendering of the right figure.
TEST_P(ShownFigureTest, MatchesAReferenceRenderingOfTheFigure) {
  const ShownFigureCase& c = GetParam();
  MakeBar(299, 24);
  // One colour for both parts and one for both texts: the bar must look
  // exactly like the figure drawn once over a plain background.
  m_bar.SetBarColor(kWhite);
  m_bar.SetBackColor(kWhite);
  m_bar.SetBarTextColor(kBlack);
  m_bar.SetBackTextColor(kBlack);
  m_bar.SetRange(c.nLower, c.nUpper);
  m_bar.SetPos(c.nPos);
  Picture shown = CaptureClient(m_hBar);
  Picture expected = RenderReferenceText(299, 24, c.pszShown, kWhite, kBlack);
  Picture other = RenderReferenceText(299, 24, c.pszNotShown, kWhite, kBlack);
  // This guards the comparison. If the two figures rendered alike, a match would not prove which
  // one the bar shows.
  ASSERT_FALSE(expected == other);
  EXPECT_TRUE(shown == expected) << "the bar does not show " << c.pszShown;
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, ShownFigureTest,
                         ::testing::Values(ShownFigureCase{29, 0, 100, "28%", "29%"},
                                           ShownFigureCase{1, 0, 3, "33%", "34%"},
                                           ShownFigureCase{2, 0, 3, "66%", "67%"},
                                           ShownFigureCase{120, 0, 100, "120%", "100%"},
                                           ShownFigureCase{-10, 0, 100, "-10%", "0%"}));

// The defaults invert the text against each part. At 0 the band is empty, so the whole bar is
// window colour with highlight-coloured text.
TEST_F(ProgressTest, FreshBarShowsAnEmptyBandAndZeroPercentInTheSystemColours) {
  EXPECT_EQ(m_bar.GetBarColor(), ::GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(m_bar.GetBackColor(), ::GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(m_bar.GetBackTextColor(), ::GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(m_bar.GetBarTextColor(), ::GetSysColor(COLOR_WINDOW));
  MakeBar(299, 24);
  Picture shown = CaptureClient(m_hBar);
  EXPECT_TRUE(shown == RenderReferenceText(299, 24, "0%", ::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_HIGHLIGHT)));
}

// FilledWidth gives 358 for 120 and -29 for -10, yet the band fills exactly the bar and nothing.
// Drawing clips the band to the client area.
TEST_F(ProgressTest, OverTheTopFillsTheWholeBarAndBelowTheBottomNone) {
  MakeBar(299, 20);
  m_bar.UseTestColors();
  m_bar.SetShowText(FALSE);
  m_bar.SetPos(120);
  EXPECT_EQ(CaptureClient(m_hBar).Count(0, 299, kBar), 299 * 20);
  m_bar.SetPos(-10);
  EXPECT_EQ(CaptureClient(m_hBar).Count(0, 299, kBack), 299 * 20);
}

TEST_F(ProgressTest, PartialRepaintClipsTheFigureAtTheSameEdge) {
  MakeBar(299, 30);
  m_bar.UseTestColors();
  m_bar.SetPos(50);
  Picture whole = CaptureClient(m_hBar);
  // Only the right part is repainted: the off-screen surface then starts at
  // x = 100, and the clip regions must be shifted with it.
  RECT rcRight = {100, 0, 299, 30};
  m_bar.InvalidateRect(&rcRight, FALSE);
  ::UpdateWindow(m_hBar);
  Picture part = CaptureClient(m_hBar);
  EXPECT_TRUE(part == whole);
  // This rectangle starts at y = 12 and crosses the band edge at 149. The surface is offset
  // vertically, and the figure is clipped on both sides of the edge.
  RECT rcLowerLeft = {0, 12, 160, 30};
  m_bar.InvalidateRect(&rcLowerLeft, FALSE);
  ::UpdateWindow(m_hBar);
  EXPECT_TRUE(CaptureClient(m_hBar) == whole);
}

struct EmptyRangeCase {
  int nLower, nUpper;
};

class EmptyRangeTest : public ProgressTest, public ::testing::WithParamInterface<EmptyRangeCase> {};

// The colours change before the repaint, so a capture equal to `before` proves nothing was drawn.
// One paint with nothing left pending shows that the update region was still validated. Without
// that, Windows would go on sending paint messages.
TEST_P(EmptyRangeTest, DrawsNothingButCompletesThePaint) {
  MakeBar(299, 20);
  m_bar.UseTestColors();
  m_bar.SetPos(50);
  Picture before = CaptureClient(m_hBar);
  m_bar.SetRange(GetParam().nLower, GetParam().nUpper);
  m_bar.SetBarColor(kWhite);
  m_bar.SetBackColor(kBlack);
  int nPaints = m_bar.m_nPaints;
  m_bar.InvalidateRect(nullptr, TRUE);
  ::UpdateWindow(m_hBar);
  EXPECT_EQ(m_bar.m_nPaints, nPaints + 1);
  EXPECT_FALSE(HasPendingPaint());
  EXPECT_TRUE(CaptureClient(m_hBar) == before);
}

INSTANTIATE_TEST_SUITE_P(Ranges, EmptyRangeTest, ::testing::Values(EmptyRangeCase{5, 5}, EmptyRangeCase{10, 5}));

TEST_F(ProgressTest, EraseDrawsNothingAndCountsAsDone) {
  MakeBar(299, 20);
  HDC hScreenDC = ::GetDC(nullptr);
  HDC hMemDC = ::CreateCompatibleDC(hScreenDC);
  HBITMAP hBitmap = ::CreateCompatibleBitmap(hScreenDC, 299, 20);
  HGDIOBJ hOld = ::SelectObject(hMemDC, hBitmap);
  ::SetPixel(hMemDC, 5, 5, RGB(255, 0, 255));
  // A nonzero reply tells Windows the background is erased. The untouched marker pixel shows that
  // all drawing is left to the paint.
  EXPECT_NE(m_bar.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(hMemDC)), 0);
  EXPECT_EQ(::GetPixel(hMemDC, 5, 5), RGB(255, 0, 255));
  ::SelectObject(hMemDC, hOld);
  ::DeleteObject(hBitmap);
  ::DeleteDC(hMemDC);
  ::ReleaseDC(nullptr, hScreenDC);
}

TEST_F(ProgressTest, UnchangedWidthCostsNoRepaint) {
  MakeBar(299, 20);
  int nPaints = m_bar.m_nPaints;
  m_bar.SetPos(10);  // 29 pixels
  EXPECT_EQ(m_bar.m_nPaints, nPaints + 1);
  EXPECT_FALSE(HasPendingPaint());
  m_bar.SetPos(10);
  m_bar.SetPos(10);
  EXPECT_EQ(m_bar.m_nPaints, nPaints + 1);
  EXPECT_FALSE(HasPendingPaint());
  m_bar.SetPos(11);  // 32 pixels
  EXPECT_EQ(m_bar.m_nPaints, nPaints + 2);
}

// 2% of 50 is 1.0 and 3% is 1.5; both truncate to 1 pixel. No repaint happens, so the bar keeps
// showing the earlier figure.
TEST_F(ProgressTest, NarrowBarSkipsAChangedFigureWhenTheWidthStays) {
  MakeBar(50, 20);
  m_bar.UseTestColors();
  m_bar.SetPos(2);  // 1 pixel, 2%
  int nPaints = m_bar.m_nPaints;
  Picture before = CaptureClient(m_hBar);
  m_bar.SetPos(3);  // still 1 pixel, 3%
  EXPECT_EQ(m_bar.m_nPaints, nPaints);
  EXPECT_FALSE(HasPendingPaint());
  EXPECT_TRUE(CaptureClient(m_hBar) == before);
}

// 40% of 299 is 119 both before and after the resize. The single repaint shows that a resize makes
// the remembered width stale.
TEST_F(ProgressTest, ResizeMakesTheNextSetPosRepaint) {
  MakeBar(299, 20);
  m_bar.SetPos(40);
  ::SetWindowPos(m_hBar, nullptr, 0, 0, 299, 26, SWP_NOMOVE | SWP_NOZORDER);
  ::UpdateWindow(m_hBar);
  int nPaints = m_bar.m_nPaints;
  m_bar.SetPos(40);  // same width as before the resize
  EXPECT_EQ(m_bar.m_nPaints, nPaints + 1);
  m_bar.SetPos(40);
  EXPECT_EQ(m_bar.m_nPaints, nPaints + 1);
}

// Setting the same flag does nothing. A change only invalidates the window and does not paint
// synchronously as SetPos does. The capture then carries out that pending paint.
TEST_F(ProgressTest, SetShowTextRepaintsOnlyOnAChange) {
  MakeBar(299, 20);
  m_bar.UseTestColors();
  m_bar.SetPos(50);
  int nPaints = m_bar.m_nPaints;
  m_bar.SetShowText(TRUE);
  EXPECT_FALSE(HasPendingPaint());
  ::UpdateWindow(m_hBar);
  EXPECT_EQ(m_bar.m_nPaints, nPaints);
  m_bar.SetShowText(FALSE);
  EXPECT_TRUE(HasPendingPaint());
  Picture plain = CaptureClient(m_hBar);
  EXPECT_EQ(m_bar.m_nPaints, nPaints + 1);
  EXPECT_EQ(plain.Count(0, 299, kBar) + plain.Count(0, 299, kBack), 299 * 20);
}

// Neither a new range (50 of 0..10 would be 500%), a new step nor a new colour invalidates
// anything. They show at the next paint.
TEST_F(ProgressTest, SetRangeAloneDoesNotRepaint) {
  MakeBar(299, 20);
  m_bar.SetPos(50);
  int nPaints = m_bar.m_nPaints;
  m_bar.SetRange(0, 10);
  m_bar.SetStep(3);
  m_bar.SetBarColor(kBar);
  EXPECT_FALSE(HasPendingPaint());
  ::UpdateWindow(m_hBar);
  EXPECT_EQ(m_bar.m_nPaints, nPaints);
}

TEST_F(ProgressTest, WithoutAWindowNothingIsStoredAndTheFlagStill) {
  // Without a window these calls return -1 and leave the position at 0. The show-text flag and the
  // colours set next are still kept.
  EXPECT_EQ(m_bar.SetPos(70), -1);
  EXPECT_EQ(m_bar.StepIt(), -1);
  EXPECT_EQ(m_bar.OffsetPos(5), -1);
  m_bar.SetShowText(FALSE);
  m_bar.UseTestColors();
  MakeBar(299, 20);
  EXPECT_EQ(m_bar.SetPos(50), 0);  // the position from before the calls without a window
  Picture shown = CaptureClient(m_hBar);
  EXPECT_EQ(shown.Count(0, 299, kBar) + shown.Count(0, 299, kBack), 299 * 20);  // no figure
}

TEST_F(ProgressTest, StepItKeepsCountingBeyondTheUpperBound) {
  MakeBar(299, 20);
  m_bar.SetRange(0, 3);
  EXPECT_EQ(m_bar.SetStep(1), 1);
  // StepIt returns the position before the step and keeps going past the upper bound without
  // wrapping back. After four steps the position is 4. OffsetPos(-2) returns 4 and leaves 2;
  // SetPos(0) returns 2; SetStep returns the old step.
  for (int nExpected = 0; nExpected < 4; ++nExpected) EXPECT_EQ(m_bar.StepIt(), nExpected);
  EXPECT_EQ(m_bar.OffsetPos(-2), 4);
  EXPECT_EQ(m_bar.SetPos(0), 2);
  EXPECT_EQ(m_bar.SetStep(5), 1);
  EXPECT_EQ(m_bar.StepIt(), 0);
  EXPECT_EQ(m_bar.SetPos(0), 5);
}

TEST_F(ProgressTest, SystemControlIsNeverToldTheRangeOrPosition) {
  MakeBar(299, 20);
  m_bar.SetRange(0, 3);
  m_bar.SetPos(2);
  // Both answers are the common control's defaults: position 0 and an upper limit of 100. This
  // shows that the range and position the class keeps are never passed on to the control.
  EXPECT_EQ(::SendMessageA(m_hBar, PBM_GETPOS, 0, 0), 0);
  EXPECT_EQ(::SendMessageA(m_hBar, PBM_GETRANGE, FALSE, 0), 100);
}

}  // namespace
