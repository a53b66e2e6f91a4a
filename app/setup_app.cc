#include "app/setup_app.h"

#include <objbase.h>

#include "app/virtualisation.h"
#include "framework/env.h"
#include "framework/message_box.h"
#include "framework/system_dlls.h"
#include "sfx/sfx_format.h"
#include "ui/licence_dlg.h"
#include "ui/setup_dlg.h"

namespace {

// The name every installer of the product claims while it runs, in the
// machine-wide namespace, so that installers of all users count.
const char kSingleInstanceName[] = "Global\\Brindlewax.Setup.Running";
const char kAlreadyRunning[] =
    "Brindlewax Setup is already running. Finish that installation first, then choose Retry.";
const char kNameUnusableFormat[] =
    "Brindlewax Setup cannot make sure that it is the only installation running: the name %s %s. Close the "
    "program that holds it, then choose Retry.";
const char kNoOwnPath[] =
    "Setup cannot read its own file: its folder's name cannot be written in this system's code page. Move the "
    "file to a folder such as C:\\Setup and run it from there. Nothing was installed.";

}  // namespace

// The one application object of the installer, at global scope as the window
// framework expects it.
CSetupApp theApp;  // NOLINT(cert-err58-cpp)

CSetupApp::CSetupApp() = default;

CSetupApp::~CSetupApp() {
  if (m_hSingleInstance == nullptr) return;
  if (m_bOwnsSingleInstance) ReleaseMutex(m_hSingleInstance);
  CloseHandle(m_hSingleInstance);
}

BOOL CSetupApp::InitInstance() {
  // COMCTL32 is no KnownDLL: it comes from the system folder by full path.
  InitCommonControlsFromSystemFolder();
  CWinApp::InitInstance();
  AfxEnableControlContainer();
  SetRegistryKey("Corvik");

  // Before anything is written: writes must land where they are aimed.
  CString notWritable;
  if (!EnsureWritesAreNotVirtualised(CTokenVirtualisation::OfThisProcess(), &notWritable)) {
    AfxMessageBox(notWritable, MB_OK);
    return FALSE;
  }
  for (DWORD dwError = ERROR_SUCCESS; !ClaimSingleInstance(&dwError);) {
    if (AfxMessageBox(ClaimFailureMessage(dwError), MB_RETRYCANCEL) != IDRETRY) return FALSE;
  }
  // The installer reads its archive from its own file; a path this program
  // cannot name (outside the code page, without a short form) is said so
  // before anything is done. A file that cannot be opened otherwise leaves
  // the Setup page to report it.
  const CString ownPath = Env::Default()->GetModulePath();
  if (ownPath.IsEmpty()) {
    AfxMessageBox(kNoOwnPath, MB_OK);
    return FALSE;
  }
  m_installerFile.Open(ownPath, CFile::modeRead | CFile::shareDenyWrite);

  if (AfxMessageBox("This will install Brindlewax. Do You want to continue?", MB_YESNO) == IDNO) {
    return FALSE;
  }
  CoInitialize(nullptr);

  while (RunPages()) {
  }
  return FALSE;
}

bool CSetupApp::RunPages() {
  CLicenceDlg licence;
  if (licence.DoModal() != IDOK) return false;

  CSetupDlg setup(m_installerFile.IsOpen() ? &m_installerFile : nullptr);
  INT_PTR code = setup.DoModal();
  CString destDir = setup.m_strDestDir;
  if (code == kSetupEndBack) return true;
  if (code == SFX_OK) PostInstall(destDir);
  return false;
}

bool CSetupApp::ClaimSingleInstance(DWORD* pdwError) {
  if (m_hSingleInstance == nullptr) {
    // Created, or opened when it is there: a mutex of that name. Another
    // kind of object under the name (ERROR_INVALID_HANDLE), or one this
    // user may not open (ERROR_ACCESS_DENIED), is no claim.
    m_hSingleInstance = CreateMutexA(nullptr, FALSE, kSingleInstanceName);
    if (m_hSingleInstance == nullptr) {
      *pdwError = GetLastError();
      return false;
    }
  }
  // Owning it is the claim: a program that merely holds a handle to the
  // mutex blocks nobody, and one left abandoned by a killed installer is
  // this one's now.
  DWORD dwWait = WaitForSingleObject(m_hSingleInstance, 0);
  if (dwWait == WAIT_OBJECT_0 || dwWait == WAIT_ABANDONED) {
    m_bOwnsSingleInstance = true;
    return true;
  }
  *pdwError = dwWait == WAIT_TIMEOUT ? ERROR_ALREADY_EXISTS : GetLastError();
  return false;
}

CString CSetupApp::ClaimFailureMessage(DWORD dwError) {
  if (dwError == ERROR_ALREADY_EXISTS) return kAlreadyRunning;
  CString why;
  if (dwError == ERROR_INVALID_HANDLE) {
    why = "is taken by another program for an object of another kind";
  } else {
    CString reason = SystemErrorStatus(CString(), static_cast<long>(dwError)).GetReason();
    why = "cannot be claimed (" + reason + ")";
  }
  CString text;
  text.Format(kNameUnusableFormat, kSingleInstanceName, why.GetString());
  return text;
}
