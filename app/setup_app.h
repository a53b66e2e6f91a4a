// CSetupApp: the installer's application object. Its InitInstance is the
// whole installation: the confirmation, then the licence page and the Setup
// page (Back on Setup returns to a fresh licence page, any number of times),
// and after a successful extraction the post-install integration. It
// returns FALSE on every path, so the program ends when it returns.
//
// One installer runs at a time: each owns the machine-wide mutex
// Global\Brindlewax.Setup.Running while it runs. A second one started
// meanwhile says so before its confirmation and lets the user try again
// (Retry) or end (Cancel); so does one that cannot own the name at all (it
// is taken by another kind of object, or may not be opened). Before that,
// an installer whose writes Windows would redirect into the user's
// VirtualStore turns that off or refuses to run (app/virtualisation.h). The installer holds its own file open from
// start-up to the end, so that it cannot be written, renamed or deleted
// meanwhile, and every Setup page reads the archive from that open file:
// what is installed is what was started.
#pragma once

#include <windows.h>

#include "framework/app.h"
#include "framework/file.h"
#include "framework/string.h"

class CSetupApp : public CWinApp {
 public:
  CSetupApp();
  ~CSetupApp() override;

  BOOL InitInstance() override;

  // Ties the installed application into the shell: a desktop shortcut, a
  // program group with a second shortcut, a shell window on the group and
  // the uninstall entry. `destDir` is the folder extracted into, as the
  // Setup page held it. Reports only a program group that cannot be
  // created ("Unable to program group directory"), which ends the step.
  void PostInstall(CString destDir);

 private:
  // One licence page and, when accepted, one Setup page. Returns true when
  // the user went Back, so another round follows; false when the run ends.
  bool RunPages();
  // Claims the one installation of this machine by owning its mutex. True
  // when this installer owns it; false with *pdwError set to
  // ERROR_ALREADY_EXISTS when another one owns it, or to the system's error
  // when the name cannot be had as a mutex. May be called again after a
  // false.
  bool ClaimSingleInstance(DWORD* pdwError);
  // The text telling the user why the claim failed (`dwError` as
  // ClaimSingleInstance set it); it asks for Retry or Cancel.
  static CString ClaimFailureMessage(DWORD dwError);

  // The mutex, owned while this installer runs (released at the end, or
  // abandoned when the process dies).
  HANDLE m_hSingleInstance = nullptr;
  bool m_bOwnsSingleInstance = false;
  // The installer's own file, open for reading and denying others writing,
  // renaming and deleting it; not open when it could not be opened.
  CFile m_installerFile;
};
