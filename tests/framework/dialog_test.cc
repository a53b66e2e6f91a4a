// Modal dialogs of the window layer, driven from inside: each test gives the
// dialog a list of steps that run one after another from its own modal loop
// (each step is a posted message), and the steps click buttons, press keys
// and look at the controls as a user's actions would.
#include "framework/dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "framework/app.h"
#include "framework/controls.h"
#include "tests/framework/test_dialog_ids.h"

namespace {

// A private message that drives the script: each one that is handled runs the next entry of
// m_steps.
const UINT WM_APP_STEP = WM_APP + 1;

// Test dialog over IDD_TEST_DIALOG. DoDataExchange binds its members to the template's controls,
// its handlers count clicks and paints, and m_steps runs one entry per WM_APP_STEP from inside
// DoModal's own loop.
class CTestDlg : public CDialog {
 public:
  using Step = std::function<void(CTestDlg&)>;

  CTestDlg() : CDialog(IDD_TEST_DIALOG) {}

  // Run in order, one per WM_APP_STEP. OnInitDialog posts the first only when the list is not
  // empty, so with no steps none is posted.
  std::vector<Step> m_steps;
  // Runs inside OnInitDialog, after the base's initialisation.
  Step m_fnOnInit;
  // Runs inside the Action button's handler, after it has been counted.
  Step m_fnOnAction;
  // When nonzero, the exchange also binds this control id, which the
  // template lacks.
  int m_nMissingId = 0;

  CButton m_btnAction;
  CEdit m_editText;
  CString m_strText;
  CString m_strLabel;
  int m_nChoice = 0;

  // These counters are raised only by the handlers in the message map, and the tests read them
  // after DoModal returns. Nothing in the class resets them between runs.
  int m_nActionClicks = 0;
  int m_nOtherClicks = 0;
  int m_nPaints = 0;

  // Posts the click instead of sending it, so the handler runs only when the queue is next pumped,
  // by the modal loop or by Drain.
  void Click(int nID) {
    ::PostMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(nID)));
  }
  // Lets every message posted so far be handled, nested in the caller.
  void Drain() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }

 protected:
  // Resetting m_nNextStep here makes a second DoModal of the same object start its script from the
  // first step again.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (m_fnOnInit) m_fnOnInit(*this);
    m_nNextStep = 0;
    if (!m_steps.empty()) ::PostMessageA(m_hWnd, WM_APP_STEP, 0, 0);
    return TRUE;
  }

  // Controls are bound first, then texts and the radio index. A nonzero m_nMissingId adds a
  // binding to an id the template lacks, which makes the exchange fail (see
  // OkDoesNotEndWhenABindingFails).
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TEST_ACTION, m_btnAction);
    DDX_Control(pDX, IDC_TEST_EDIT, m_editText);
    DDX_Text(pDX, IDC_TEST_EDIT, m_strText);
    DDX_Text(pDX, IDC_TEST_LABEL, m_strLabel);
    // Exchanges the index of the checked button in the group that starts at IDC_RADIO_A;
    // DialogRadioTest expects -1 when none of them is checked.
    DDX_Radio(pDX, IDC_RADIO_A, m_nChoice);
    if (m_nMissingId != 0) DDX_Text(pDX, m_nMissingId, m_strText);
  }

  // Counts the paint and then passes it on to the base, whose default processing
  // PaintHandlerThatPassesOnLeavesNothingToPaint expects to validate the window.
  void OnPaint() {
    ++m_nPaints;
    CDialog::OnPaint();
  }
  void OnAction() {
    ++m_nActionClicks;
    if (m_fnOnAction) m_fnOnAction(*this);
  }
  void OnOther() { ++m_nOtherClicks; }
  // The index is taken and advanced, and the next message queued, before the step runs. A step
  // that pumps messages nested and meets the next WM_APP_STEP therefore runs that step, not itself
  // again. The next message is posted only while steps remain.
  LRESULT OnStep(WPARAM, LPARAM) {
    size_t nStep = m_nNextStep++;
    if (m_nNextStep < m_steps.size()) ::PostMessageA(m_hWnd, WM_APP_STEP, 0, 0);
    m_steps[nStep](*this);
    return 0;
  }

  DECLARE_MESSAGE_MAP()

 private:
  // Index of the next step to run, reset in OnInitDialog.
  size_t m_nNextStep = 0;
};

// Clicks are routed by control id and BN_CLICKED only. IDOK and IDCANCEL have no entry here, so
// they reach CDialog's own handlers through the chained table.
BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
  ON_WM_PAINT()
  ON_BN_CLICKED(IDC_TEST_ACTION, OnAction)
  ON_BN_CLICKED(IDC_TEST_OTHER, OnOther)
  ON_MESSAGE(WM_APP_STEP, OnStep)
END_MESSAGE_MAP()

// A dialog class below the test dialog: its own table takes the Other
// button; everything else still goes to the test dialog's table and CDialog's.
class CDerivedTestDlg : public CTestDlg {
 public:
  int m_nDerivedOtherClicks = 0;

 protected:
  void OnOtherHere() { ++m_nDerivedOtherClicks; }
  DECLARE_MESSAGE_MAP()
};

// This table is searched before CTestDlg's, so the Other click stops here and CTestDlg::OnOther is
// not reached (m_nOtherClicks stays 0).
BEGIN_MESSAGE_MAP(CDerivedTestDlg, CTestDlg)
  ON_BN_CLICKED(IDC_TEST_OTHER, OnOtherHere)
END_MESSAGE_MAP()

// A real click, through the button's own window procedure.
void PressButton(CTestDlg& dlg, int nID) { ::SendMessageA(dlg.GetDlgItem(nID), BM_CLICK, 0, 0); }

// Reads the control's window text directly, without an exchange, so the result is what the control
// shows, not a member.
CString ControlText(CTestDlg& dlg, int nID) {
  CString strText;
  ReadWindowText(dlg.GetDlgItem(nID), strText);
  return strText;
}

// True only for BST_CHECKED; an indeterminate state counts as unchecked.
bool IsChecked(CTestDlg& dlg, int nID) {
  return ::SendMessageA(dlg.GetDlgItem(nID), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Sets each button's state directly, so any combination can be staged, including none checked.
void SetChecks(CTestDlg& dlg, bool bA, bool bB, bool bC) {
  ::CheckDlgButton(dlg.m_hWnd, IDC_RADIO_A, bA ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(dlg.m_hWnd, IDC_RADIO_B, bB ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(dlg.m_hWnd, IDC_RADIO_C, bC ? BST_CHECKED : BST_UNCHECKED);
}

// A template id with no resource makes DoModal fail with -1 before any window exists.
TEST(DialogTest, MissingTemplateGivesMinusOne) {
  CDialog dlg(IDD_MISSING_DIALOG);
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
}

// Each of the two Action presses counts once. The double-click notification and the radio click
// have no entries and change no counter, so the second step sees 2.
TEST(DialogTest, RoutesClicksByControlIdThroughTheChainedTables) {
  CDerivedTestDlg dlg;
  int nOkClicksSeen = -1;
  dlg.m_steps = {
      [](CTestDlg& d) {
        PressButton(d, IDC_TEST_ACTION);
        PressButton(d, IDC_TEST_ACTION);
        PressButton(d, IDC_TEST_OTHER);
        // A notification other than BN_CLICKED from the same control.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TEST_ACTION, BN_DOUBLECLICKED),
                      reinterpret_cast<LPARAM>(d.GetDlgItem(IDC_TEST_ACTION)));
        // A click from a control without an entry.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RADIO_B, BN_CLICKED),
                      reinterpret_cast<LPARAM>(d.GetDlgItem(IDC_RADIO_B)));
      },
      [&](CTestDlg& d) {
        nOkClicksSeen = d.m_nActionClicks;
        PressButton(d, IDOK);  // no entry in either test table: CDialog's OnOK
      },
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(nOkClicksSeen, 2);
  EXPECT_EQ(dlg.m_nActionClicks, 2);
  EXPECT_EQ(dlg.m_nDerivedOtherClicks, 1);
  EXPECT_EQ(dlg.m_nOtherClicks, 0);
}

// One way of ending the dialog: fnAct runs as the only step, and nExpected is the result DoModal
// must return.
struct EndCase {
  const char* pszName;
  std::function<void(CTestDlg&)> fnAct;
  INT_PTR nExpected;
};

class DialogEndTest : public ::testing::TestWithParam<EndCase> {};

// Whatever the way out, the window is gone once DoModal returns.
TEST_P(DialogEndTest, EndsWithTheCodeOfTheWayOut) {
  CTestDlg dlg;
  dlg.m_steps = {GetParam().fnAct};
  EXPECT_EQ(dlg.DoModal(), GetParam().nExpected);
  EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
}

// The Escape case posts a key-down and a key-up to the edit box, the key-up with its transition
// and previous-state bits set and a repeat count of 1, as a real key press produces; it is
// expected to end with IDCANCEL.
INSTANTIATE_TEST_SUITE_P(
    WaysOut, DialogEndTest,
    ::testing::Values(
        EndCase{"OkButton", [](CTestDlg& d) { PressButton(d, IDOK); }, IDOK},
        EndCase{"CancelButton", [](CTestDlg& d) { PressButton(d, IDCANCEL); }, IDCANCEL},
        EndCase{"EscapeKey",
                [](CTestDlg& d) {
                  ::PostMessageA(d.GetDlgItem(IDC_TEST_EDIT), WM_KEYDOWN, VK_ESCAPE, 1);
                  ::PostMessageA(d.GetDlgItem(IDC_TEST_EDIT), WM_KEYUP, VK_ESCAPE, 0xC0000001);
                },
                IDCANCEL},
        EndCase{"CloseBox", [](CTestDlg& d) { ::PostMessageA(d.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0); }, IDCANCEL},
        EndCase{"EndDialogFromAHandler",
                [](CTestDlg& d) {
                  // The handler sets its own result, 42, and DoModal returns it after the handler
                  // has returned.
                  d.m_fnOnAction = [](CTestDlg& inner) { inner.EndDialog(42); };
                  PressButton(d, IDC_TEST_ACTION);
                },
                42}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.pszName; });

// Two end requests in one handler: the handler's own EndDialog(1002) and a
// Cancel it posts and lets run nested (Drain). Whichever comes last wins;
// the dialog stays up until the handler returns.
struct EndOrderCase {
  const char* pszName;
  bool bHandlerEndsFirst;  // EndDialog(1002) before the nested Cancel, else after it
  int nExpected;
};

class DialogEndOrderTest : public ::testing::TestWithParam<EndOrderCase> {};

TEST_P(DialogEndOrderTest, LastEndRequestWins) {
  const bool bHandlerEndsFirst = GetParam().bHandlerEndsFirst;
  CTestDlg dlg;
  bool bWindowKeptThroughTheDrain = false;
  dlg.m_fnOnAction = [&](CTestDlg& d) {
    // With bHandlerEndsFirst, EndDialog(1002) precedes the nested Cancel, whose IDCANCEL then
    // replaces it.
    if (bHandlerEndsFirst) d.EndDialog(1002);
    d.Click(IDCANCEL);
    d.Drain();  // OnCancel runs here, nested in this handler
    bWindowKeptThroughTheDrain = d.IsWindow() && ::IsWindowVisible(d.m_hWnd);
    if (!bHandlerEndsFirst) d.EndDialog(1002);
  };
  dlg.m_steps = {[](CTestDlg& d) { PressButton(d, IDC_TEST_ACTION); }};
  EXPECT_EQ(dlg.DoModal(), GetParam().nExpected);
  EXPECT_TRUE(bWindowKeptThroughTheDrain);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, DialogEndOrderTest,
    ::testing::Values(EndOrderCase{"TheHandlerEndsAfterANestedCancel", false, 1002},
                      EndOrderCase{"ANestedCancelComesAfterTheHandlersEnd", true, IDCANCEL}),
    [](const ::testing::TestParamInfo<EndOrderCase>& info) { return info.param.pszName; });

// PostQuitMessage inside the modal loop ends DoModal with -1. The loop posts WM_QUIT again with
// the same code, 3, so an outer loop still receives it.
TEST(DialogTest, QuitMessageEndsTheLoopAndIsPostedAgain) {
  CTestDlg dlg;
  dlg.m_steps = {[](CTestDlg&) { ::PostQuitMessage(3); }};
  EXPECT_EQ(dlg.DoModal(), -1);
  MSG msg;
  ASSERT_TRUE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
}

// The exchange towards the controls at initialisation copies the text verbatim with its spaces,
// replaces the label's template text with the empty member, and checks only IDC_RADIO_C for
// m_nChoice 2.
TEST(DialogTest, FillsTheControlsFromTheMembersAtInitialisation) {
  CTestDlg dlg;
  dlg.m_strText = "  C:\\Program Files\\Brindlewax\\  ";
  dlg.m_strLabel = "";
  dlg.m_nChoice = 2;
  CString strEdit("unset"), strLabel("unset");
  // Start values are the opposite of what is expected, so the checks fail if the step never ran.
  bool bChecks[3] = {true, true, false};
  bool bAfterGroupChecked = true;
  dlg.m_steps = {[&](CTestDlg& d) {
    strEdit = ControlText(d, IDC_TEST_EDIT);
    strLabel = ControlText(d, IDC_TEST_LABEL);
    bChecks[0] = IsChecked(d, IDC_RADIO_A);
    bChecks[1] = IsChecked(d, IDC_RADIO_B);
    bChecks[2] = IsChecked(d, IDC_RADIO_C);
    bAfterGroupChecked = IsChecked(d, IDC_AFTER_GROUP);
    PressButton(d, IDCANCEL);
  }};
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(strEdit, "  C:\\Program Files\\Brindlewax\\  ");
  EXPECT_EQ(strLabel, "");  // the template text is replaced by the empty member
  EXPECT_FALSE(bChecks[0]);
  EXPECT_FALSE(bChecks[1]);
  EXPECT_TRUE(bChecks[2]);  // index 2: the static inside the group is not counted
  EXPECT_FALSE(bAfterGroupChecked);
}

// Towards the controls the exchange writes only a control whose text differs
// from its member: an edit box that shows its member keeps what typing left
// in it (its undo), one that differs is replaced (which empties the undo).
TEST(DialogTest, ExchangeTowardsTheControlsWritesOnlyTextsThatDiffer) {
  CTestDlg dlg;
  dlg.m_strText = "C:\\Brindlewax";
  bool bUndoAfterSameText = false, bUndoAfterOtherText = true;
  CString strAfterOtherText;
  dlg.m_steps = {[&](CTestDlg& d) {
    HWND hEdit = d.GetDlgItem(IDC_TEST_EDIT);
    // Typing 'x' and then a backspace leaves the text equal to m_strText but gives the edit box an
    // undo state. The first UpdateData(FALSE) must keep that state; the second, with another
    // member, must replace the text.
    int nLength = ::GetWindowTextLengthA(hEdit);
    ::SendMessageA(hEdit, EM_SETSEL, nLength, nLength);
    ::SendMessageA(hEdit, WM_CHAR, 'x', 1);
    ::SendMessageA(hEdit, WM_CHAR, VK_BACK, 1);
    d.UpdateData(FALSE);
    bUndoAfterSameText = ::SendMessageA(hEdit, EM_CANUNDO, 0, 0) != 0;
    d.m_strText = "D:\\Other";
    d.UpdateData(FALSE);
    bUndoAfterOtherText = ::SendMessageA(hEdit, EM_CANUNDO, 0, 0) != 0;
    strAfterOtherText = ControlText(d, IDC_TEST_EDIT);
    PressButton(d, IDCANCEL);
  }};
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(bUndoAfterSameText) << "the edit box showing its member was written to";
  EXPECT_FALSE(bUndoAfterOtherText) << "the edit box showing another text was not written to";
  EXPECT_EQ(strAfterOtherText, "D:\\Other");
}

// Check states staged before OK, and the index DDX_Radio should read: the position of the single
// checked button, or -1 when none of the three is checked, even if the check box after the group
// is.
struct RadioCase {
  bool bA, bB, bC;
  bool bAfterGroup;
  int nExpected;
};

class DialogRadioTest : public ::testing::TestWithParam<RadioCase> {};

TEST_P(DialogRadioTest, OkReadsTheIndexOfTheCheckedButton) {
  const RadioCase& c = GetParam();
  CTestDlg dlg;
  // Starts at 0 so that a -1 result can only come from the exchange.
  dlg.m_nChoice = 0;
  dlg.m_steps = {[&](CTestDlg& d) {
    SetChecks(d, c.bA, c.bB, c.bC);
    ::CheckDlgButton(d.m_hWnd, IDC_AFTER_GROUP, c.bAfterGroup ? BST_CHECKED : BST_UNCHECKED);
    PressButton(d, IDOK);
  }};
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_nChoice, c.nExpected);
}

INSTANTIATE_TEST_SUITE_P(Group, DialogRadioTest,
                         ::testing::Values(RadioCase{true, false, false, false, 0},
                                           RadioCase{false, true, false, false, 1},
                                           RadioCase{false, false, true, false, 2},
                                           RadioCase{false, false, false, false, -1},
                                           RadioCase{false, false, false, true, -1}));

// OK exchanges from the controls, and the text arrives untrimmed: leading space, backslash and
// trailing tab included.
TEST(DialogTest, OkReadsTheTextExactlyAsTyped) {
  CTestDlg dlg;
  dlg.m_strText = "default";
  dlg.m_steps = {[](CTestDlg& d) {
    ::SetWindowTextA(d.GetDlgItem(IDC_TEST_EDIT), " D:\\Games\\ \t");
    PressButton(d, IDOK);
  }};
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_strText, " D:\\Games\\ \t");
}

// Cancel runs no exchange, so the typed text never reaches m_strText.
TEST(DialogTest, CancelLeavesTheMembersAsTheyWere) {
  CTestDlg dlg;
  dlg.m_strText = "default";
  dlg.m_steps = {[](CTestDlg& d) {
    ::SetWindowTextA(d.GetDlgItem(IDC_TEST_EDIT), "typed");
    PressButton(d, IDCANCEL);
  }};
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_strText, "default");
}

// While the dialog runs, FromHandle on the Action control gives the bound member itself, and a
// second UpdateData(TRUE) keeps the same window. After DoModal, both bound members hold no window.
TEST(DialogTest, ControlBindingTakesOverTheControlUntilTheDialogEnds) {
  CTestDlg dlg;
  HWND hAction = nullptr;
  CWnd* pFound = nullptr;
  dlg.m_steps = {[&](CTestDlg& d) {
    hAction = d.GetDlgItem(IDC_TEST_ACTION);
    pFound = CWnd::FromHandle(hAction);
    // A second exchange keeps the same window.
    EXPECT_TRUE(d.UpdateData(TRUE));
    EXPECT_EQ(d.m_btnAction.GetSafeHwnd(), hAction);
    PressButton(d, IDCANCEL);
  }};
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  ASSERT_NE(hAction, nullptr);
  EXPECT_EQ(pFound, &dlg.m_btnAction);
  EXPECT_EQ(dlg.m_btnAction.GetSafeHwnd(), nullptr);
  EXPECT_FALSE(dlg.m_btnAction.IsWindow());
  EXPECT_EQ(dlg.m_editText.GetSafeHwnd(), nullptr);
}

// The failing binding makes UpdateData(TRUE) return FALSE, and OK then leaves the dialog running.
// The second step still gets its Action click counted, and only Cancel ends the dialog.
TEST(DialogTest, OkDoesNotEndWhenABindingFails) {
  CTestDlg dlg;
  dlg.m_nMissingId = IDC_MISSING_CONTROL;
  dlg.m_strText = "kept";
  BOOL bExchanged = TRUE;
  int nActionAfterOk = 0;
  dlg.m_steps = {
      [&](CTestDlg& d) {
        bExchanged = d.UpdateData(TRUE);
        PressButton(d, IDOK);
      },
      [&](CTestDlg& d) {
        // Still running: the Action click is handled, then Cancel ends it.
        PressButton(d, IDC_TEST_ACTION);
        nActionAfterOk = d.m_nActionClicks;
        PressButton(d, IDCANCEL);
      },
  };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_FALSE(bExchanged);
  EXPECT_EQ(nActionAfterOk, 1);
}

// Positive gaps on the left and top, and equal gaps on opposite sides within one pixel, show the
// window is centred inside the monitor's work area.
TEST(DialogTest, ShowsItselfAndIsCentredOnTheWorkArea) {
  CTestDlg dlg;
  bool bVisible = false;
  RECT rcWindow = {}, rcWork = {};
  dlg.m_steps = {[&](CTestDlg& d) {
    bVisible = ::IsWindowVisible(d.m_hWnd) != FALSE;
    ::GetWindowRect(d.m_hWnd, &rcWindow);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    ::GetMonitorInfoA(::MonitorFromWindow(d.m_hWnd, MONITOR_DEFAULTTONEAREST), &info);
    rcWork = info.rcWork;
    PressButton(d, IDCANCEL);
  }};
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(bVisible);
  int nLeftGap = rcWindow.left - rcWork.left, nRightGap = rcWork.right - rcWindow.right;
  int nTopGap = rcWindow.top - rcWork.top, nBottomGap = rcWork.bottom - rcWindow.bottom;
  EXPECT_GT(nLeftGap, 0);
  EXPECT_GT(nTopGap, 0);
  EXPECT_LE(std::abs(nLeftGap - nRightGap), 1);
  EXPECT_LE(std::abs(nTopGap - nBottomGap), 1);
}

// The dialog's own centring must not undo a move that the initialisation hook made.
TEST(DialogTest, StaysWhereItsInitialisationMovedIt) {
  CTestDlg dlg;
  RECT rcWindow = {};
  dlg.m_fnOnInit = [](CTestDlg& d) {
    ::SetWindowPos(d.m_hWnd, nullptr, 17, 23, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  };
  dlg.m_steps = {[&](CTestDlg& d) {
    ::GetWindowRect(d.m_hWnd, &rcWindow);
    PressButton(d, IDCANCEL);
  }};
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(rcWindow.left, 17);
  EXPECT_EQ(rcWindow.top, 23);
}

// The first UpdateWindow flushes any pending paint so the count starts clean. After InvalidateRect
// exactly one more WM_PAINT is expected, and no update region may remain.
TEST(DialogTest, PaintHandlerThatPassesOnLeavesNothingToPaint) {
  CTestDlg dlg;
  int nPaintsBefore = 0, nPaintsAfter = 0;
  BOOL bStillInvalid = TRUE;
  dlg.m_steps = {[&](CTestDlg& d) {
    ::UpdateWindow(d.m_hWnd);
    nPaintsBefore = d.m_nPaints;
    d.InvalidateRect(nullptr, TRUE);
    ::UpdateWindow(d.m_hWnd);
    nPaintsAfter = d.m_nPaints;
    bStillInvalid = ::GetUpdateRect(d.m_hWnd, nullptr, FALSE);
    PressButton(d, IDCANCEL);
  }};
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(nPaintsAfter, nPaintsBefore + 1);
  EXPECT_FALSE(bStillInvalid);  // the default processing validated the window
}

// What one scripted run through the dialog left behind.
struct RunOutcome {
  INT_PTR nResult;
  int nActionClicks;
  CString strText;
  int nChoice;
  RECT rcWindow;
};

// One fixed script: record the window position, press Action, append '+' to the edit text, check
// B, then OK. The outcome is read from the object after DoModal; starting from "x" it is IDOK, one
// click, "x+" and choice 1.
RunOutcome RunScripted(CTestDlg& dlg) {
  RunOutcome outcome = {};
  dlg.m_steps = {[&](CTestDlg& d) {
    ::GetWindowRect(d.m_hWnd, &outcome.rcWindow);
    PressButton(d, IDC_TEST_ACTION);
    ::SetWindowTextA(d.GetDlgItem(IDC_TEST_EDIT), d.m_strText + "+");
    SetChecks(d, false, true, false);
    PressButton(d, IDOK);
  }};
  outcome.nResult = dlg.DoModal();
  outcome.nActionClicks = dlg.m_nActionClicks;
  outcome.strText = dlg.m_strText;
  outcome.nChoice = dlg.m_nChoice;
  return outcome;
}

// Window positions are compared by their top-left corner only.
void ExpectSameRun(const RunOutcome& first, const RunOutcome& second) {
  EXPECT_EQ(second.nResult, first.nResult);
  EXPECT_EQ(second.nActionClicks, first.nActionClicks);
  EXPECT_EQ(second.strText, first.strText);
  EXPECT_EQ(second.nChoice, first.nChoice);
  EXPECT_EQ(second.rcWindow.left, first.rcWindow.left);
  EXPECT_EQ(second.rcWindow.top, first.rcWindow.top);
}

// Two separate objects run in turn must leave the same outcome, so nothing from the first dialog
// carries into the second.
TEST(DialogTest, TwoDialogsInARowBehaveAlike) {
  RunOutcome first, second;
  {
    CTestDlg dlg;
    dlg.m_strText = "x";
    first = RunScripted(dlg);
  }
  {
    CTestDlg dlg;
    dlg.m_strText = "x";
    second = RunScripted(dlg);
  }
  EXPECT_EQ(first.nResult, IDOK);
  EXPECT_EQ(first.strText, "x+");
  EXPECT_EQ(first.nChoice, 1);
  ExpectSameRun(first, second);
}

// The click counter is reset by hand because the class keeps it across runs, while OnInitDialog
// resets the step index itself.
TEST(DialogTest, OneObjectRunsTwiceAlike) {
  CTestDlg dlg;
  dlg.m_strText = "x";
  RunOutcome first = RunScripted(dlg);
  dlg.m_nActionClicks = 0;
  dlg.m_strText = "x";
  RunOutcome second = RunScripted(dlg);
  EXPECT_EQ(first.nResult, IDOK);
  ExpectSameRun(first, second);
}

// DoModal on an object whose dialog is already up returns -1 at once, and the running dialog is
// then cancelled as usual.
TEST(DialogTest, NestedDoModalOfARunningObjectIsRefused) {
  CTestDlg dlg;
  INT_PTR nNested = 0;
  dlg.m_steps = {[&](CTestDlg& d) {
    nNested = d.DoModal();
    PressButton(d, IDCANCEL);
  }};
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(nNested, -1);
}

}  // namespace
