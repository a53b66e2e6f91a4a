// AfxMessageBox: caption, icon and answer, seen through the application
// object and on one real box; and the application name it takes its
// caption from.
#include "framework/message_box.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/app.h"
#include "framework/window.h"
#include "framework/string.h"

namespace {

// One box as the recording application object received it: the text, the caption and the type
// flags after AfxMessageBox has added any icon.
struct SeenBox {
  CString strText;
  CString strCaption;
  UINT nType;
};

// The program's application object, constructed without a name. While a
// test records, it answers every box itself; otherwise the real box shows.
class CRecordingApp : public CWinApp {
 public:
  int ShowMessageBox(const char* pszText, const char* pszCaption, UINT nType) override {
    // With no list to record into, the call falls through to the base class, so a real box shows
    // and blocks until someone answers it. The real-box test depends on this.
    if (m_pSeen == nullptr) return CWinApp::ShowMessageBox(pszText, pszCaption, nType);
    m_pSeen->push_back({pszText, pszCaption, nType});
    return m_nAnswer;
  }

  // Set only between SetUp and TearDown of the recording fixtures; outside them it is null.
  std::vector<SeenBox>* m_pSeen = nullptr;
  int m_nAnswer = IDOK;
};
// The one application object of the test program; the first test expects AfxGetApp to return
// exactly this object.
CRecordingApp theApp;

class MessageBoxThroughTheAppTest : public ::testing::Test {
 protected:
  // Recording starts before each test body, so every AfxMessageBox call in these fixtures lands in
  // m_seen instead of on screen.
  void SetUp() override { theApp.m_pSeen = &m_seen; }
  void TearDown() override { theApp.m_pSeen = nullptr; }

  std::vector<SeenBox> m_seen;
};

TEST_F(MessageBoxThroughTheAppTest, CaptionIsTheProgramNameWithoutItsExtension) {
  EXPECT_EQ(AfxGetApp(), &theApp);
  // The name is expected to be the test program's file name without ".exe", because the object was
  // constructed without a name.
  EXPECT_EQ(theApp.m_strAppName, "framework_message_box_test");
  theApp.m_nAnswer = IDNO;
  EXPECT_EQ(AfxMessageBox("This will install Brindlewax. Do You want to continue?", MB_YESNO), IDNO);
  ASSERT_EQ(m_seen.size(), 1u);
  EXPECT_EQ(m_seen[0].strText, "This will install Brindlewax. Do You want to continue?");
  EXPECT_EQ(m_seen[0].strCaption, "framework_message_box_test");
}

struct IconCase {
  UINT nType;
  UINT nShown;
};

// Derives from the recording fixture, so every parameter case records instead of showing a box.
class MessageBoxIconTest : public MessageBoxThroughTheAppTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(MessageBoxIconTest, ExclamationIsAddedOnlyWhenNoIconIsGiven) {
  theApp.m_nAnswer = IDOK;
  AfxMessageBox("text", GetParam().nType);
  ASSERT_EQ(m_seen.size(), 1u);
  EXPECT_EQ(m_seen[0].nType, GetParam().nShown);
}

INSTANTIATE_TEST_SUITE_P(
    Types, MessageBoxIconTest,
    ::testing::Values(IconCase{MB_OK, MB_OK | MB_ICONEXCLAMATION},
                      IconCase{MB_YESNO, MB_YESNO | MB_ICONEXCLAMATION},
                      IconCase{MB_OKCANCEL | MB_DEFBUTTON2, MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONEXCLAMATION},
                      IconCase{MB_OK | MB_ICONINFORMATION, MB_OK | MB_ICONINFORMATION},
                      IconCase{MB_YESNO | MB_ICONQUESTION, MB_YESNO | MB_ICONQUESTION},
                      IconCase{MB_OK | MB_ICONSTOP, MB_OK | MB_ICONSTOP}));

// What the answering thread found on the real box.
struct RealBox {
  CString strText;
  bool bExclamationIcon = false;
};

// Called once per child of the box; it returns TRUE each time so the enumeration visits all
// children.
BOOL CALLBACK InspectChild(HWND hChild, LPARAM lParam) {
  RealBox* pBox = reinterpret_cast<RealBox*>(lParam);
  char szClass[32] = {};
  ::GetClassNameA(hChild, szClass, sizeof(szClass));
  // Only Static controls matter; the buttons are skipped.
  if (lstrcmpiA(szClass, "Static") != 0) return TRUE;
  // An SS_ICON static holds the icon. Its handle is compared with the system's shared exclamation
  // icon that LoadIconA returns for a null module.
  if ((::GetWindowLongA(hChild, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    HICON hShown = reinterpret_cast<HICON>(::SendMessageA(hChild, STM_GETICON, 0, 0));
    pBox->bExclamationIcon = hShown != nullptr && hShown == ::LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_EXCLAMATION));
  } else {
    CString strText;
    ReadWindowText(hChild, strText);
    // Only non-empty text is kept, so an empty static visited later cannot wipe out the message.
    if (!strText.IsEmpty()) pBox->strText = strText;
  }
  return TRUE;
}

TEST(MessageBoxTest, RealBoxHasTheCaptionTheTextAndTheExclamationIcon) {
  ASSERT_EQ(theApp.m_pSeen, nullptr) << "the real box is shown";
  RealBox box;
  std::thread answerer([&box] {
    // Up to 30 s for the box; without one the test fails on its text below,
    // and the box that may still come is answered by nobody but the limit.
    HWND hBox = nullptr;
    // 1500 polls with 20 ms pauses give the 30 s limit.
    for (int nPolls = 0; nPolls < 1500 && hBox == nullptr; ++nPolls) {
      // "#32770" is the dialog class of a message box; the caption to match is the application
      // name.
      hBox = ::FindWindowA("#32770", "framework_message_box_test");
      if (hBox == nullptr) ::Sleep(20);
    }
    if (hBox == nullptr) return;
    ::EnumChildWindows(hBox, &InspectChild, reinterpret_cast<LPARAM>(&box));
    ::PostMessageA(hBox, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
  });
  // Blocks this thread until the answering thread posts IDNO.
  int nAnswer = AfxMessageBox("Directory already exist, overwrite", MB_YESNO);
  // Join before reading box, because the answering thread writes it.
  answerer.join();
  EXPECT_EQ(nAnswer, IDNO);
  EXPECT_EQ(box.strText, "Directory already exist, overwrite");
  EXPECT_TRUE(box.bExclamationIcon);
}

struct NameCase {
  const char* pszPath;
  const char* pszName;
};

class AppNameTest : public ::testing::TestWithParam<NameCase> {};

// The cases check that dots in folder names are not taken as an extension, that only the last dot
// of the file name ends it, that forward slashes work, and that a bare file name works.
TEST_P(AppNameTest, IsTheFileNameWithoutItsExtension) {
  EXPECT_EQ(AppNameFromModulePath(GetParam().pszPath), GetParam().pszName);
}

INSTANTIATE_TEST_SUITE_P(Paths, AppNameTest,
                         ::testing::Values(NameCase{"C:\\Users\\me\\Downloads\\BxSetup.exe", "BxSetup"},
                                           NameCase{"C:\\dir.with.dots\\BxSetup.exe", "BxSetup"},
                                           NameCase{"C:\\dir\\setup.1.0.exe", "setup.1.0"},
                                           NameCase{"C:\\dir.x\\noextension", "noextension"},
                                           NameCase{"Z:/tmp/build/BxSetup.exe", "BxSetup"},
                                           NameCase{"BxSetup.exe", "BxSetup"}));

}  // namespace
