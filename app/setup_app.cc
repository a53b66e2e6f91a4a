#include "app/setup_app.h"

#include <objbase.h>

#include "framework/message_box.h"
#include "framework/system_dlls.h"
#include "sfx/sfx_format.h"
#include "ui/licence_dlg.h"
#include "ui/setup_dlg.h"

namespace {

// The name every installer of the product claims while it runs, in the
// machine-wide namespace, so that installers of all users count.
const char kSingleInstanceName[] = "Global\\Brindlewax.Setup.Running";
const char kAlreadyRunning[] = "Brindlewax Setup is already running. Finish that installation first.";
const char kNoOwnPath[] =
    "Setup cannot read its own file: its folder's name cannot be written in this system's code page. Move the "
    "file to a folder such as C:\\Setup and run it from there. Nothing was installed.";

}  // namespace

// The one application object of the installer, at global scope as the window
// framework expects it.
CSetupApp theApp;  // NOLINT(cert-err58-cpp)

CSetupApp::CSetupApp() = default;

CSetupApp::~CSetupApp() {
  if (m_hSingleInstance != nullptr) CloseHandle(m_hSingleInstance);
}

BOOL CSetupApp::InitInstance() {
  // COMCTL32 is no KnownDLL: it comes from the system folder by full path.
  InitCommonControlsFromSystemFolder();
  CWinApp::InitInstance();
  AfxEnableControlContainer();
  SetRegistryKey("Corvik");

  if (!ClaimSingleInstance()) {
    AfxMessageBox(kAlreadyRunning, MB_OK);
    return FALSE;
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

bool CSetupApp::ClaimSingleInstance() {
  m_hSingleInstance = CreateMutexA(nullptr, FALSE, kSingleInstanceName);
  // Another user's installer may hold the name with rights that let this
  // one neither create nor open it: that installer runs too.
  if (m_hSingleInstance == nullptr) return GetLastError() != ERROR_ACCESS_DENIED;
  return GetLastError() != ERROR_ALREADY_EXISTS;
}
