// demo_tour: runs an installer through every page as a user would, saving a
// picture of the screen at each step:
//   1-confirmation  the question before anything happens (answered Yes)
//   2-licence       the licence page ("I accept" is then checked, Next)
//   3-setup         the Setup page with the default destination (Next)
//   4-extracting    the Setup page while the files are being extracted
//   5-success       the message after the extraction (OK)
//   6-installed     the program group window the installer opens at the end
//   7-cancelled     before all this, a run cancelled during its extraction
//                   (Cancel queued right behind Next, so that the page takes
//                   it at the extraction's first step, however fast that
//                   is): the installer has ended by itself and the program
//                   files folder, shown in a folder window, holds no
//                   Brindlewax
// Usage: demo_tour INSTALLER OUTPUT_FOLDER. Writes OUTPUT_FOLDER\<n-name>.bmp
// and returns 0 when every step was seen, 1 at the first step that was not
// (its name on stderr).
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "res/resource.h"
#include "shell/special_folder.h"
#include "tests/support/driver/driven_process.h"
#include "tests/support/driver/message_box.h"
#include "tests/support/driver/poll.h"
#include "tests/support/driver/window_input.h"
#include "tests/support/driver/window_search.h"
#include "tests/support/driver/window_state.h"
#include "tests/ui/bar_capture.h"

namespace {

const char kCaption[] = "BxSetup";  // the installer's file name without extension

class Tour {
 public:
  explicit Tour(std::string folder) : m_strFolder(std::move(folder)) {}

  // Saves the screen as `name`, after `nSettleMs` for the windows to paint.
  void Shoot(const char* name, DWORD nSettleMs = 400) {
    Sleep(nSettleMs);
    std::string path = m_strFolder + "\\" + name + ".bmp";
    if (!WriteBmp(CaptureClient(GetDesktopWindow()), path.c_str())) {
      std::fprintf(stderr, "demo_tour: cannot write %s\n", path.c_str());
    }
  }

  // Reports a step that did not happen; returns the tour's failure code.
  static int Missed(const char* step) {
    std::fprintf(stderr, "demo_tour: step not seen: %s\n", step);
    return 1;
  }

 private:
  std::string m_strFolder;
};

// The Setup page of a started installer, reached through the confirmation
// and the licence page without pictures; nullptr when a step did not come.
HWND OpenSetupQuietly(CDrivenProcess& setup) {
  HWND hBox = FindMessageBox(setup.GetId(), kCaption);
  if (hBox == nullptr || !AnswerMessageBox(hBox, IDYES)) return nullptr;
  HWND hLicence = FindTopLevelWindow(setup.GetId(), "License Agreement");
  if (hLicence == nullptr) return nullptr;
  HWND hAccept = FindControl(hLicence, IDC_ACCEPT);
  ClickButton(hAccept);
  if (!PollUntil([hAccept] { return ReadCheckState(hAccept) == BST_CHECKED; })) return nullptr;
  ClickButton(FindControl(hLicence, IDC_LICENCE_NEXT));
  return FindTopLevelWindow(setup.GetId(), "Setup");
}

// Reads `hLabel` again and again until its text begins with `prefix`; false
// when it did not within `nTimeoutMs`. No pause between the reads: each
// answer comes only when the installer pumps its messages, which during an
// extraction happens between two of its steps, so a short extraction is
// still seen.
bool WaitForLabelPrefix(HWND hLabel, const char* prefix, DWORD nTimeoutMs = kDriverTimeoutMs) {
  DWORD nStart = GetTickCount();
  while (IsWindow(hLabel) && GetTickCount() - nStart < nTimeoutMs) {
    if (ReadWindowText(hLabel).rfind(prefix, 0) == 0) return true;
  }
  return false;
}

int RunCancelledTour(const std::string& installer, Tour& tour) {
  CDrivenProcess setup;
  if (!setup.Start("\"" + installer + "\"")) return Tour::Missed("start of the installer to cancel");
  HWND hSetup = OpenSetupQuietly(setup);
  if (hSetup == nullptr) return Tour::Missed("Setup page of the run to cancel");
  PostButtonCommand(hSetup, IDC_NEXT);
  PostButtonCommand(hSetup, IDCANCEL);
  if (!setup.WaitForExit() || FindMessageBox(setup.GetId(), kCaption, 0) != nullptr) {
    return Tour::Missed("end of the cancelled run");
  }

  const std::string programFiles = GetSpecialFolderPath(CSIDL_PROGRAM_FILES).GetString();
  if (programFiles.empty()) return Tour::Missed("program files folder");
  ShellExecuteA(nullptr, "open", programFiles.c_str(), nullptr, nullptr, SW_SHOW);
  HWND hFolder = FindTopLevelWindow(0, programFiles.substr(programFiles.rfind('\\') + 1));
  if (hFolder == nullptr) return Tour::Missed("folder window on the program files folder");
  tour.Shoot("7-cancelled", 1000);
  CloseWithCloseBox(hFolder);
  WaitForWindowGone(hFolder);
  return 0;
}

int RunTour(const std::string& installer, Tour& tour) {
  CDrivenProcess setup;
  if (!setup.StartGui("\"" + installer + "\"")) return Tour::Missed("start of the installer");

  HWND hBox = FindMessageBox(setup.GetId(), kCaption);
  if (hBox == nullptr) return Tour::Missed("confirmation");
  tour.Shoot("1-confirmation");
  AnswerMessageBox(hBox, IDYES);

  HWND hLicence = FindTopLevelWindow(setup.GetId(), "License Agreement");
  if (hLicence == nullptr) return Tour::Missed("licence page");
  ClickButton(FindControl(hLicence, IDC_ACCEPT));
  tour.Shoot("2-licence");
  ClickButton(FindControl(hLicence, IDC_LICENCE_NEXT));

  HWND hSetup = FindTopLevelWindow(setup.GetId(), "Setup");
  if (hSetup == nullptr) return Tour::Missed("Setup page");
  tour.Shoot("3-setup");
  PostButtonCommand(hSetup, IDC_NEXT);

  if (!WaitForLabelPrefix(FindControl(hSetup, IDC_FILE_LABEL), "Extracting ")) return Tour::Missed("extraction");
  // The extraction takes well under a second: no time to settle.
  tour.Shoot("4-extracting", 0);

  hBox = FindMessageBox(setup.GetId(), kCaption);
  if (hBox == nullptr || ReadMessageBoxText(hBox) != "Install successfully") return Tour::Missed("success message");
  tour.Shoot("5-success");
  AnswerMessageBox(hBox, IDOK);

  if (!setup.WaitForExit()) return Tour::Missed("end of the installer");
  HWND hGroup = FindTopLevelWindow(0, "Brindlewax");
  if (hGroup == nullptr) return Tour::Missed("program group window");
  tour.Shoot("6-installed");
  CloseWithCloseBox(hGroup);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: demo_tour INSTALLER OUTPUT_FOLDER\n");
    return 2;
  }
  Tour tour(argv[2]);
  int result = RunCancelledTour(argv[1], tour);
  return result != 0 ? result : RunTour(argv[1], tour);
}
