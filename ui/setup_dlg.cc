#include "ui/setup_dlg.h"

#include <direct.h>
#include <shlobj.h>

#include <algorithm>
#include <string>

#include "framework/ansi_path.h"
#include "framework/app.h"
#include "framework/dc.h"
#include "framework/message_box.h"
#include "res/resource.h"
#include "shell/folder_picker.h"
#include "shell/special_folder.h"
#include "ui/destination_folder.h"
#include "ui/output_path_limit.h"

namespace {

const char kProductFolder[] = "\\Brindlewax\\";

// The part of `path` before its first backslash (C: for C:\Temp\); empty
// when it holds none.
CString DriveOf(const CString& path) {
  int backslash = path.Find('\\');
  return backslash < 0 ? CString() : path.Left(backslash);
}

// The temporary-files folder; when the system cannot say or name it, the
// Windows folder, whose drive serves the same purpose.
CString TempFolder() {
  CString folder = GetTemporaryFolderPath();
  if (folder.IsEmpty()) {
    GetWindowsDirectoryA(folder.GetBuffer(MAX_PATH), MAX_PATH);
    folder.ReleaseBuffer();
    folder += "\\";
  }
  return folder;
}

// A folder of the shell that the installation writes into besides the
// destination, and what it holds.
struct ShellFolderUse {
  int csidl;
  const wchar_t* pszRole;
  const wchar_t* pszContent;
};

const ShellFolderUse kShellFoldersWritten[] = {
    {CSIDL_DESKTOP, L"desktop", L"the desktop shortcut"},
    {CSIDL_PROGRAMS, L"Start menu programs", L"the program group"},
};

// True when every folder of kShellFoldersWritten that the shell resolves has
// a name in the code page (its path, or its short form: AnsiPathOf). Else
// tells the user which folder cannot be named and why, and returns false.
// Creates and writes nothing. (The temporary folder is not written by the
// installation, only its drive read; the destination is read exactly in the
// code page.)
bool ShellFoldersAreNameable() {
  for (const ShellFolderUse& use : kShellFoldersWritten) {
    const std::wstring path = GetSpecialFolderWidePath(use.csidl);
    if (path.empty() || !AnsiPathOf(path.c_str()).IsEmpty()) continue;
    const std::wstring text = std::wstring(L"Setup cannot install Brindlewax: the path of the ") + use.pszRole +
                              L" folder, " + path +
                              L", cannot be written in this system's code page, and the folder has no short name "
                              L"that can; " + use.pszContent + L" could not be made there. Nothing has been installed.";
    AfxMessageBoxW(text.c_str(), MB_OK);
    return false;
  }
  return true;
}

// Pixels between the banner and the instructions below it.
const int kBannerGap = 8;

// `hChild`'s window rectangle in the client coordinates of `hDialog`.
RECT ChildRect(HWND hDialog, HWND hChild) {
  RECT rect = {};
  GetWindowRect(hChild, &rect);
  MapWindowPoints(nullptr, hDialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

BOOL CALLBACK MatchBitmapStatic(HWND hWnd, LPARAM lParam) {
  char className[16] = "";
  GetClassNameA(hWnd, className, sizeof className);
  if (lstrcmpiA(className, "Static") != 0 || (GetWindowLongA(hWnd, GWL_STYLE) & SS_TYPEMASK) != SS_BITMAP) {
    return TRUE;
  }
  *reinterpret_cast<HWND*>(lParam) = hWnd;
  return FALSE;
}

// The page's picture control, the one that shows the banner; null if none.
HWND FindBanner(HWND hDialog) {
  HWND hBanner = nullptr;
  EnumChildWindows(hDialog, MatchBitmapStatic, reinterpret_cast<LPARAM>(&hBanner));
  return hBanner;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSetupDlg, CDialog)
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_BN_CLICKED(IDC_NEXT, OnNext)
  ON_BN_CLICKED(IDC_CHANGE, OnChange)
  ON_BN_CLICKED(IDC_BACK, OnBack)
END_MESSAGE_MAP()

CSetupDlg::CSetupDlg(CFile* pInstallerFile)
    : CDialog(IDD_SETUP), m_hIcon(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME))) {
  if (pInstallerFile != nullptr) m_archive.UseOpenArchive(pInstallerFile);
}

CSetupDlg::~CSetupDlg() = default;

void CSetupDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_NEXT, m_btnNext);
  DDX_Control(pDX, IDC_CHANGE, m_btnChange);
  DDX_Control(pDX, IDC_FILE_PROGRESS, m_progressFile);
  DDX_Control(pDX, IDC_TOTAL_PROGRESS, m_progressTotal);
  DDX_Text(pDX, IDC_DEST_DIR, m_strDestDir);
  DDX_Text(pDX, IDC_TOTAL_LABEL, m_strTotalLabel);
  DDX_Text(pDX, IDC_FILE_LABEL, m_strFileLabel);
  DDX_Text(pDX, IDC_INSTRUCTIONS, m_strInstructions);
}

BOOL CSetupDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  m_progressTotal.SetShowText(TRUE);
  m_progressTotal.SetStep(1);
  m_progressTotal.ShowWindow(SW_HIDE);
  m_progressFile.SetShowText(TRUE);
  m_progressFile.SetStep(1);
  m_progressFile.ShowWindow(SW_HIDE);

  ArrangeControls();

  int result = m_archive.ReadDirectory(m_archive.GetArchivePath());
  m_strDestDir = GetSpecialFolderPath(CSIDL_PROGRAM_FILES);
  m_bNoData = result == SFX_ERR_NOT_ARCHIVE;
  if (m_bNoData) {
    m_btnChange.EnableWindow(FALSE);
    m_btnNext.EnableWindow(FALSE);
    ::ShowWindow(GetDlgItem(IDC_DEST_DIR), SW_HIDE);
    m_strInstructions.LoadFromStringTable(IDS_NO_DATA_HINT);
  } else {
    m_strParentFolder = DefaultParentFolder(m_strDestDir);
    m_strDestDir = m_strParentFolder + kProductFolder;
    m_strInstructions.LoadFromStringTable(IDS_CHANGE_HINT);
  }
  UpdateData(FALSE);
  if (m_bNoData) return TRUE;
  // The destination box takes the focus, so that Enter there means Next.
  SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(IDC_DEST_DIR)), TRUE);
  return FALSE;
}

void CSetupDlg::ArrangeControls() {
  HWND hDialog = GetSafeHwnd();
  // The picture control takes the bitmap's size, which reaches down over the
  // instructions: it moves up, at most to the top of the page, until its
  // bottom lies above them.
  HWND hBanner = FindBanner(hDialog);
  HWND hText = GetDlgItem(IDC_INSTRUCTIONS);
  if (hBanner != nullptr && hText != nullptr) {
    RECT rcBanner = ChildRect(hDialog, hBanner);
    RECT rcText = ChildRect(hDialog, hText);
    int nTop = std::max(0L, std::min(rcBanner.top, rcText.top - kBannerGap - (rcBanner.bottom - rcBanner.top)));
    ::SetWindowPos(hBanner, nullptr, rcBanner.left, nTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The file label shows "Extracting " and the entry's name: as wide as the
  // bar below it.
  HWND hLabel = GetDlgItem(IDC_FILE_LABEL);
  RECT rcBar = ChildRect(hDialog, m_progressFile.GetSafeHwnd());
  RECT rcLabel = ChildRect(hDialog, hLabel);
  ::SetWindowPos(hLabel, nullptr, rcBar.left, rcLabel.top, rcBar.right - rcBar.left, rcLabel.bottom - rcLabel.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  // Both Next and Back come with the default style; Next is the default.
  SendMessage(DM_SETDEFID, IDC_NEXT);
  ::SendMessageA(GetDlgItem(IDC_BACK), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  ::SendMessageA(m_btnNext.GetSafeHwnd(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

CString CSetupDlg::DefaultParentFolder(const CString& programFiles) {
  CString drive = DriveOf(TempFolder());
  if (_chdir(programFiles) == 0) return programFiles;
  return drive;
}

void CSetupDlg::OnNext() {
  // Without data there is nothing to install; a Next that arrives while one
  // is at work (posted, or through the extraction's message pump) would
  // start a second run into the same folder.
  if (m_bNoData || m_bNextRunning) return;
  m_bNextRunning = true;
  m_bCancelled = false;
  Install();
  m_bNextRunning = false;
}

void CSetupDlg::Install() {
  // The box's text as the user typed it: a name the code page cannot hold
  // exactly is refused, never taken as its look-alike.
  CString exact;
  std::wstring typed;
  if (!ReadExactFolderText(GetDlgItem(IDC_DEST_DIR), &exact, &typed)) {
    AfxMessageBoxW(InexactFolderMessage(typed).c_str(), MB_OK);
    return;
  }
  // The shortcuts and the program group are made after the extraction, in
  // folders of the shell: one that cannot be named stops the run before
  // anything is created.
  if (!ShellFoldersAreNameable()) return;
  m_progressTotal.SetRange(0, m_archive.GetEntryCount());
  m_progressTotal.ShowWindow(SW_SHOW);
  m_progressFile.ShowWindow(SW_SHOW);
  UpdateData(TRUE);
  // Every file, shortcut and registry value names the folder absolutely;
  // the box shows the folder that is used.
  CString absolute = MakeAbsoluteDestination(m_strDestDir, m_strParentFolder);
  if (absolute != m_strDestDir) {
    m_strDestDir = absolute;
    UpdateData(FALSE);
  }

  int code = SFX_ERR_WRITE_OUTPUT;
  m_failures.clear();
  m_notUndone.clear();
  SfxFailure tooLong;
  if (OutputPathsFit(m_archive, m_strDestDir, &tooLong)) {
    bool bCreated = false;
    if (!PrepareDestination(&bCreated)) {
      if (m_bCancelled) EndDialog(IDCANCEL);
      return;
    }
    code = m_bCancelled ? SFX_ERR_CANCELLED : Extract(bCreated);
  } else {
    m_failures.push_back(tooLong);
  }

  m_progressTotal.ShowWindow(SW_HIDE);
  m_progressFile.ShowWindow(SW_HIDE);
  m_strFileLabel.Empty();
  m_strTotalLabel.Empty();
  UpdateData(FALSE);
  if (!m_notUndone.empty()) AfxMessageBox(NotUndoneMessage(), MB_OK);
  if (code == SFX_ERR_CANCELLED) {
    EndDialog(IDCANCEL);
    return;
  }
  AfxMessageBox(ResultMessage(code), MB_OK);
  EndDialog(code);
}

bool CSetupDlg::PrepareDestination(bool* pbCreated) {
  *pbCreated = false;
  if (_chdir(m_strDestDir) == 0) {
    // The extraction replaces the archive's files one by one and leaves
    // every other file in the folder as it is.
    return AfxMessageBox("Directory already exist, overwrite", MB_YESNO) == IDYES;
  }
  if (_mkdir(m_strDestDir) != 0) {
    AfxMessageBox("Unable to create directory", MB_OK);
    return false;
  }
  *pbCreated = true;
  return true;
}

int CSetupDlg::Extract(bool bFolderCreated) {
  if (!bFolderCreated) {
    // A run that was killed here is finished first, from its record; then
    // every file the extraction would replace must be replaceable, or
    // nothing is touched.
    std::vector<SfxFailure> unfinished = m_journal.RecoverEarlierRuns(m_strDestDir);
    if (!unfinished.empty()) {
      m_failures.push_back(unfinished.front());
      return SFX_ERR_WRITE_OUTPUT;
    }
    std::vector<CString> names;
    names.reserve(static_cast<size_t>(m_archive.GetEntryCount()));
    for (int i = 0; i < m_archive.GetEntryCount(); ++i) names.push_back(m_archive.GetEntry(i).m_strName);
    SfxFailure unreplaceable;
    if (m_journal.FindUnreplaceable(m_strDestDir, names, &unreplaceable)) {
      m_failures.push_back(unreplaceable);
      return SFX_ERR_WRITE_OUTPUT;
    }
  }
  if (Status started = m_journal.Start(m_strDestDir, bFolderCreated); !started.IsOk()) {
    m_failures.push_back(SfxFailureOf(CString(), started));
    m_notUndone = m_journal.RollBack();
    return SFX_ERR_WRITE_OUTPUT;
  }
  HWND hBack = GetDlgItem(IDC_BACK);
  m_btnNext.EnableWindow(FALSE);
  m_btnChange.EnableWindow(FALSE);
  ::EnableWindow(hBack, FALSE);
  m_archive.SetReplacementJournal(&m_journal);
  int code = m_archive.ExtractAll(m_strDestDir, OnExtractProgress, this);
  m_archive.SetReplacementJournal(nullptr);
  if (m_bCancelled) code = SFX_ERR_CANCELLED;
  m_failures.insert(m_failures.end(), m_archive.GetFailures().begin(), m_archive.GetFailures().end());
  if (code == SFX_OK) {
    // A replaced file that can be removed neither now nor at the next
    // restart stays under its backup name; the installation is complete.
    m_journal.Commit();
  } else {
    m_notUndone = m_journal.RollBack();
  }
  m_btnNext.EnableWindow(TRUE);
  m_btnChange.EnableWindow(TRUE);
  ::EnableWindow(hBack, TRUE);
  return code;
}

void CSetupDlg::OnCancel() {
  if (!m_bNextRunning) {
    CDialog::OnCancel();
    return;
  }
  m_bCancelled = true;
  m_archive.RequestCancel();
}

CString CSetupDlg::ResultMessage(int code) const {
  CString text;
  switch (code) {
    case SFX_ERR_NOT_ARCHIVE:
    case SFX_ERR_EMPTY:
      text.LoadFromStringTable(IDS_NO_DATA);
      break;
    case SFX_OK: {
      // The success text is a format that takes the entry count; it holds
      // no conversion, so it shows as it stands.
      CString format;
      format.LoadFromStringTable(IDS_INSTALL_SUCCESS);
      text.Format(format, m_archive.GetEntryCount());
      break;
    }
    case SFX_ERR_WRITE_OUTPUT:
      // The fixed text, then, each on a line of its own, what happened to
      // which file, in the system's words.
      text.LoadFromStringTable(IDS_OUTPUT_FILE_ERROR);
      if (!m_failures.empty()) text += "\n";
      for (const SfxFailure& failure : m_failures) text += "\n" + DescribeFailure(failure);
      break;
    default:
      text.LoadFromStringTable(IDS_INTERNAL_ERROR);
      break;
  }
  return text;
}

CString CSetupDlg::DescribeFailure(const SfxFailure& failure) {
  return failure.m_strPath + " " + failure.m_strReason + ".";
}

CString CSetupDlg::NotUndoneMessage() const {
  CString text = "Setup could not put back everything it changed in " + m_strDestDir + ":";
  for (const SfxFailure& failure : m_notUndone) text += "\n" + DescribeFailure(failure);
  return text;
}

void CSetupDlg::OnExtractProgress(int code, void* data, void* user) {
  CSetupDlg* dialog = static_cast<CSetupDlg*>(user);
  DWORD dwNow = GetTickCount();
  if (code == SFX_CB_PROGRESS && *static_cast<int32_t*>(data) != 100 &&
      dwNow - dialog->m_dwLastPump < kPumpIntervalMs) {
    return;
  }
  dialog->m_dwLastPump = dwNow;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The page's own keys (Esc for Cancel) as its modal loop handles them.
    if (IsDialogMessageA(dialog->GetSafeHwnd(), &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  switch (code) {
    case SFX_CB_FILE_BEGIN:
      dialog->m_strFileLabel = "Extracting " + static_cast<SfxEntry*>(data)->m_strName;
      dialog->UpdateData(FALSE);
      break;
    case SFX_CB_FILE_DONE:
      dialog->m_progressTotal.StepIt();
      break;
    case SFX_CB_PROGRESS:
      if (*static_cast<int32_t*>(data) != dialog->m_nShownPercent) {
        dialog->m_nShownPercent = *static_cast<int32_t*>(data);
        dialog->m_progressFile.SetPos(dialog->m_nShownPercent);
      }
      break;
    default:
      break;
  }
}

void CSetupDlg::OnChange() {
  if (m_bNoData || m_bNextRunning) return;
  CFolderPicker picker;
  picker.SetCaption("Select Installation Directory");
  picker.SetInitialFolder(m_strDestDir);
  if (picker.Browse(this) != 1) return;
  if (picker.GetFolderPath().IsEmpty()) {
    AfxMessageBoxW(InexactFolderMessage(picker.GetWideFolderPath()).c_str(), MB_OK);
    return;
  }
  m_strDestDir = picker.GetFolderPath();
  UpdateData(FALSE);
}

void CSetupDlg::OnBack() {
  if (!m_bNextRunning) EndDialog(kSetupEndBack);
}

void CSetupDlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  int cxIcon = GetSystemMetrics(SM_CXICON);
  int cyIcon = GetSystemMetrics(SM_CYICON);
  RECT rect;
  GetClientRect(&rect);
  int x = (rect.right - rect.left - cxIcon + 1) / 2;
  int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
  DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
}

HCURSOR CSetupDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }
