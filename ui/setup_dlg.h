// CSetupDlg: the installer's Setup page. It reads the archive appended to
// the installer's own file when it opens, proposes a destination folder,
// lets the user type or browse for another one, and on Next creates the
// folder (or, after asking, overwrites the archive's files in an existing
// one) and extracts every archived file into it while two percent bars
// follow the work. It ends with 3 for Back, IDCANCEL for Cancel, and
// otherwise with the extraction's result code (SFX_OK on success), after
// telling the user the outcome.
//
// An installation that does not succeed takes itself back: on Cancel, Esc or
// the close box during the extraction, the extraction stops after its
// current step, and after a cancelled or failed one the folder is exactly as
// it was: every file this run added is removed, every file it replaced is
// put back (through a replacement journal, see sfx/replacement_journal.h),
// and the folder too is removed when this run made it. A cancelled run shows
// no message and ends with IDCANCEL. Before an existing folder is touched,
// what a killed run left there is cleared, and a file the extraction would
// have to replace but cannot (read-only, held open by a program) stops the
// run; a destination where some output path would exceed the system's limit
// stops it too. A run that fails gets the output-file message, with the file
// and the system's reason on a line of its own. While Next is at work, Next,
// Change and Back are ignored however they arrive; on a page without data
// Next and Change are. Before anything is created, Next refuses, saying
// which and why, when the desktop or the Start menu programs folder (where
// the shortcuts and the program group go after the extraction) has no name
// in the code page, neither its path nor its short form; the page stays.
#pragma once

#include <vector>

#include "framework/controls.h"
#include "framework/dialog.h"
#include "framework/retrying_env.h"
#include "framework/string.h"
#include "sfx/sfx_archive.h"
#include "sfx/replacement_journal.h"
#include "ui/percent_progress_ctrl.h"

// End code of the Setup page when the user goes Back to the licence page.
constexpr int kSetupEndBack = 3;

class CSetupDlg : public CDialog {
 public:
  // `pInstallerFile`: the installer's own file, open for reading; the page
  // reads the archive from it (see CSfxArchive::UseOpenArchive) and the
  // caller keeps it open for the page's life. Null: the page opens the
  // running program's file by name.
  explicit CSetupDlg(CFile* pInstallerFile = nullptr);
  ~CSetupDlg() override;

  BOOL OnInitDialog() override;

  // The destination folder: the default one (ending with a backslash), the
  // one picked with Change (without), or the text of the edit box as it was
  // when Next was pressed.
  CString m_strDestDir;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // Cancel, Esc or the close box: ends the page with IDCANCEL; while Next
  // is at work, stops its extraction instead, and Next ends the page.
  void OnCancel() override;

  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnNext();
  void OnChange();
  void OnBack();

  // The archive's progress callback; `user` is the dialog. Lets the dialog
  // answer pending window messages, then moves the label and the bars. A
  // progress step pumps and moves the file bar only when kPumpIntervalMs
  // have passed since the last pump, or when it reports 100 %: the steps
  // are 4096 bytes, far more often than a screen shows, and a pump with its
  // repaint costs more than a step. Cancel is still answered within that
  // interval and one step.
  static void OnExtractProgress(int code, void* data, void* user);
  static constexpr DWORD kPumpIntervalMs = 25;

  DECLARE_MESSAGE_MAP()

 private:
  // The folder that holds the default destination: the program files
  // folder when it can be entered (it becomes the current directory); else
  // the temporary folder's drive ("C:"). The default destination is this +
  // "\Brindlewax\"; a relative folder the user types is taken inside it.
  static CString DefaultParentFolder(const CString& programFiles);
  // The run-time layout of the template: the banner above the instructions
  // (the bitmap is larger than its template size), the file label as wide
  // as its bar, Next as the default button.
  void ArrangeControls();
  // The work of Next: checks the output paths, prepares the destination,
  // extracts, takes back a run that did not succeed and ends the page with
  // its outcome. Returns early, with the page open, when the destination
  // could not be prepared.
  void Install();
  // Creates the destination (*pbCreated set), or has the user agree to
  // overwrite it. Returns false when the extraction must not start.
  bool PrepareDestination(bool* pbCreated);
  // Clears a killed run's leftovers and checks that every file to replace
  // can be replaced (in an existing folder), then extracts into
  // m_strDestDir with Next, Change and Back disabled, keeping the changes
  // on success and taking them all back otherwise. Returns the archive's
  // result code, SFX_ERR_CANCELLED when the user cancelled; failures go to
  // m_failures, what could not be taken back to m_notUndone.
  int Extract(bool bFolderCreated);
  // The message that tells the user the extraction's result `code`.
  CString ResultMessage(int code) const;
  // What a run that did not succeed could not put back, for a message.
  CString NotUndoneMessage() const;
  // One failure on a line: the file and what happened to it.
  static CString DescribeFailure(const SfxFailure& failure);

  // Every file call of the page's extraction and journal: the system's,
  // outwaiting the brief holds of scanners and indexers.
  RetryingEnv m_env{Env::Default()};
  CSfxArchive m_archive{&m_env};
  // The destination box (IDC_DEST_DIR) is left as the dialog made it, not
  // subclassed, so that it keeps what is typed in UTF-16 (see
  // ReadExactFolderText); it is reached with GetDlgItem.
  // See DefaultParentFolder.
  CString m_strParentFolder;
  CButton m_btnNext;
  CButton m_btnChange;
  CPercentProgressCtrl m_progressFile;
  CPercentProgressCtrl m_progressTotal;
  CString m_strTotalLabel;
  CString m_strFileLabel;
  CString m_strInstructions;
  HICON m_hIcon;
  // The page opened without an archive: nothing can be installed.
  bool m_bNoData = false;
  // Next is at work (asking, extracting or reporting).
  bool m_bNextRunning = false;
  // The user cancelled while Next was at work.
  bool m_bCancelled = false;
  // The changes the running extraction made to the destination, kept or
  // taken back when it ends.
  CReplacementJournal m_journal{&m_env};
  // What went wrong in the last Next, the first of it told in the outcome
  // message; what a taken-back run could not put back.
  std::vector<SfxFailure> m_failures;
  std::vector<SfxFailure> m_notUndone;
  // The file bar's percent as last set, and when messages were last pumped.
  int m_nShownPercent = -1;
  DWORD m_dwLastPump = 0;
};
