// The Setup page as a user sees it at run time: the instructions whole and
// clear of the banner, a file label as wide as its bar, and Enter meaning
// Next from the destination box, which has the focus when the page opens.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "res/resource.h"
#include "tests/installer/installer_fixture.h"
#include "tests/installer/installer_paths.h"
#include "tests/installer/installer_run.h"
#include "tests/support/driver/message_box.h"
#include "tests/support/driver/poll.h"
#include "tests/support/driver/window_input.h"
#include "tests/support/driver/window_search.h"
#include "tests/support/driver/window_state.h"

namespace {

// The banner's size in pixels: the bitmap's own.
const int kBannerWidth = 400;
const int kBannerHeight = 145;

// `hChild`'s window rectangle in the client coordinates of `hDialog`.
RECT ChildRect(HWND hDialog, HWND hChild) {
  RECT rect = {};
  GetWindowRect(hChild, &rect);
  MapWindowPoints(nullptr, hDialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

bool Overlap(const RECT& a, const RECT& b) {
  RECT common;
  return IntersectRect(&common, &a, &b) != FALSE;
}

bool Contains(const RECT& outer, const RECT& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Where the Setup page's template puts the picture control of the banner:
// its top-left corner, in dialog units (control 11 of IDD_SETUP).
const int kBannerLeftDlu = 33;
const int kBannerTopDlu = 23;

// The pages' font, 8 point "MS Shell Dlg" on this screen; the caller
// deletes it.
HFONT CreatePageFont(HDC hDC) {
  return CreateFontA(-MulDiv(8, GetDeviceCaps(hDC, LOGPIXELSY), 72), 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                     "MS Shell Dlg");
}

// `xDlu`, `yDlu` dialog units as pixels, worked out from the pages' font as
// the system defines dialog units: a quarter of the font's average
// character width (of the 52 letters) and an eighth of its height.
POINT DialogUnitsToPixels(int xDlu, int yDlu) {
  HDC hDC = GetDC(nullptr);
  HFONT hFont = CreatePageFont(hDC);
  HGDIOBJ hOld = SelectObject(hDC, hFont);
  SIZE letters = {};
  GetTextExtentPoint32A(hDC, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
  TEXTMETRICA metrics = {};
  GetTextMetricsA(hDC, &metrics);
  SelectObject(hDC, hOld);
  DeleteObject(hFont);
  ReleaseDC(nullptr, hDC);
  int nBaseX = (letters.cx / 26 + 1) / 2;
  return POINT{MulDiv(xDlu, nBaseX, 4), MulDiv(yDlu, metrics.tmHeight, 8)};
}

// The window that holds the point where the template puts the banner's
// control, a few pixels inside its corner (room for the rounding of dialog
// units); null if none.
HWND FindBanner(HWND hSetup) {
  POINT corner = DialogUnitsToPixels(kBannerLeftDlu, kBannerTopDlu);
  POINT inside = {corner.x + 8, corner.y + 8};
  HWND hFound = ChildWindowFromPointEx(hSetup, inside, CWP_SKIPINVISIBLE);
  return hFound == hSetup ? nullptr : hFound;
}

// True when `hWnd` is a picture control showing a bitmap.
bool IsBitmapStatic(HWND hWnd) {
  char className[32] = "";
  GetClassNameA(hWnd, className, sizeof className);
  return lstrcmpiA(className, "Static") == 0 && (GetWindowLongA(hWnd, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP;
}

// The room `text` takes in the pages' font (8 point "MS Shell Dlg" on this
// screen), wrapped at `nWidth` pixels as a left-aligned static text wraps.
SIZE TextRoom(const std::string& text, int nWidth) {
  HDC hDC = GetDC(nullptr);
  HFONT hFont = CreatePageFont(hDC);
  HGDIOBJ hOld = SelectObject(hDC, hFont);
  RECT rect = {0, 0, nWidth, 0};
  DrawTextA(hDC, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
  SelectObject(hDC, hOld);
  DeleteObject(hFont);
  ReleaseDC(nullptr, hDC);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

int Width(const RECT& rect) { return rect.right - rect.left; }
int Height(const RECT& rect) { return rect.bottom - rect.top; }

struct PageKind {
  const char* what;
  bool bNoData;
};

// Names the case in the test log.
void PrintTo(const PageKind& value, std::ostream* os) { *os << value.what; }

class InstructionsTest : public InstallerTest, public ::testing::WithParamInterface<PageKind> {};

TEST_P(InstructionsTest, AreWhollyReadableAndClearOfTheBanner) {
  CInstallerRun run(GetParam().bNoData ? GetBareStub() : GetBuiltInstaller());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  HWND hBanner = FindBanner(hSetup);
  ASSERT_NE(hBanner, nullptr) << "no control where the template puts the banner";
  EXPECT_TRUE(IsBitmapStatic(hBanner)) << "the control there shows no bitmap";
  HWND hText = FindControl(hSetup, IDC_INSTRUCTIONS);
  RECT client;
  GetClientRect(hSetup, &client);
  const RECT banner = ChildRect(hSetup, hBanner);
  const RECT text = ChildRect(hSetup, hText);

  EXPECT_EQ(Width(banner), kBannerWidth);
  EXPECT_EQ(Height(banner), kBannerHeight);
  EXPECT_TRUE(Contains(client, banner)) << "the whole banner shows";
  EXPECT_TRUE(Contains(client, text)) << "the whole text box lies in the page";
  EXPECT_FALSE(Overlap(banner, text)) << "banner bottom " << banner.bottom << ", text top " << text.top;
  for (int nId : {IDC_DEST_DIR, IDC_CHANGE}) {
    HWND hControl = FindControl(hSetup, nId);
    if (IsShown(hControl)) {
      EXPECT_FALSE(Overlap(ChildRect(hSetup, hControl), text)) << "control " << nId;
    }
  }
  const std::string shown = ReadWindowText(hText);
  SIZE room = TextRoom(shown, Width(text));
  EXPECT_LE(room.cy, Height(text)) << GetParam().what << ": \"" << shown << "\" needs " << room.cy
                                   << " pixels of height";
  ASSERT_TRUE(ClickButton(FindControl(hSetup, IDCANCEL)));
  EXPECT_TRUE(run.WaitForExit());
}

INSTANTIATE_TEST_SUITE_P(Pages, InstructionsTest,
                         ::testing::Values(PageKind{"the ready page", false}, PageKind{"the no-data page", true}));

TEST_F(InstallerTest, TheFileLabelIsAsWideAsTheFileBar) {
  CInstallerRun run(GetBuiltInstaller());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  const RECT label = ChildRect(hSetup, FindControl(hSetup, IDC_FILE_LABEL));
  const RECT bar = ChildRect(hSetup, FindControl(hSetup, IDC_FILE_PROGRESS));
  EXPECT_EQ(label.left, bar.left);
  EXPECT_EQ(label.right, bar.right);
  EXPECT_LE(label.bottom, bar.top) << "the label stays above its bar";
  for (const std::string& file : GetPayloadFiles()) {
    const std::string shown = "Extracting " + BareName(file);
    EXPECT_LE(TextRoom(shown, 10000).cx, Width(label)) << shown;
  }
  ASSERT_TRUE(ClickButton(FindControl(hSetup, IDCANCEL)));
  EXPECT_TRUE(run.WaitForExit());
}

// The window that has the keyboard focus in `hWindow`'s thread.
HWND FocusOf(HWND hWindow) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(hWindow, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

TEST_F(InstallerTest, NextIsTheOnlyDefaultAndTheDestinationHasTheFocus) {
  CInstallerRun run(GetBuiltInstaller());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  DWORD_PTR nDefault = 0;
  ASSERT_TRUE(SendMessageTimeoutA(hSetup, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG, 5000, &nDefault));
  EXPECT_EQ(HIWORD(nDefault), DC_HASDEFID);
  EXPECT_EQ(LOWORD(nDefault), IDC_NEXT);
  // The thick frame of the default button is on Next alone.
  EXPECT_EQ(GetWindowLongA(FindControl(hSetup, IDC_NEXT), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLongA(FindControl(hSetup, IDC_BACK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_EQ(FocusOf(hSetup), FindControl(hSetup, IDC_DEST_DIR));
  ASSERT_TRUE(ClickButton(FindControl(hSetup, IDCANCEL)));
  EXPECT_TRUE(run.WaitForExit());
}

struct EnterCase {
  const char* what;
  const char* typed;  // typed into the destination box first; nullptr: nothing
};

// Names the case in the test log.
void PrintTo(const EnterCase& value, std::ostream* os) { *os << value.what; }

class EnterTest : public InstallerTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterTest, InstallsWhereTheBoxSays) {
  const EnterCase& test = GetParam();
  std::string folder = GetDefaultFolder();
  if (test.typed != nullptr) {
    folder = test.typed;
    AddScratchPath(folder);
  }
  CInstallerRun run(GetBuiltInstaller());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  HWND hEdit = FindControl(hSetup, IDC_DEST_DIR);
  ASSERT_TRUE(PollUntil([&] { return FocusOf(hSetup) == hEdit; })) << "the destination box has the focus";
  if (test.typed != nullptr) {
    ASSERT_TRUE(TypeText(hEdit, test.typed));
  }
  ASSERT_TRUE(PressKey(hSetup, VK_RETURN));

  HWND hBox = nullptr;
  HWND hLicence = nullptr;
  PollUntil([&] {
    hBox = run.CurrentBox();
    hLicence = FindTopLevelWindow(run.GetId(), kLicenceCaption, "#32770", 0);
    return hBox != nullptr || hLicence != nullptr || !run.IsRunning();
  });
  EXPECT_EQ(hLicence, nullptr) << test.what << ": Enter went back to the licence page";
  EXPECT_TRUE(run.IsRunning()) << test.what << ": Enter ended the installer";
  ASSERT_NE(hBox, nullptr);
  EXPECT_EQ(ReadMessageBoxText(hBox), kInstallSuccess) << test.what;
  ASSERT_TRUE(AnswerMessageBox(hBox, IDOK));
  ASSERT_TRUE(run.WaitForExit());
  ExpectPayloadInstalledIn(folder);
  EXPECT_NE(WaitForGroupWindow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnterTest,
                         ::testing::Values(EnterCase{"Enter as the page opens", nullptr},
                                           EnterCase{"Enter after typing a folder", "C:\\bx-typed"}));

}  // namespace
