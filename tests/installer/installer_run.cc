/*
 * Drives an installer process through its dialogs. Start launches it, ConfirmAndWaitForLicence
 * answers the confirmation with Yes and waits for the licence page, and AcceptLicence checks the
 * box, presses Next and waits for the Setup page; StartAndOpenSetup chains the three. Message
 * boxes are found by the process id and by a caption taken from the installer's file name. Each
 * step that fails reports a gtest failure and returns an empty string or nullptr, which the next
 * step passes on.
 */
#include "tests/installer/installer_run.h"

#include <gtest/gtest.h>

#include "res/resource.h"
#include "tests/support/driver/message_box.h"
#include "tests/support/driver/window_input.h"
#include "tests/support/driver/window_search.h"
#include "tests/support/driver/window_state.h"

const char kConfirmationText[] = "This will install Brindlewax. Do You want to continue?";
const char kLicenceCaption[] = "License Agreement";
const char kSetupCaption[] = "Setup";
const char kBrowserCaption[] = "Select Installation Directory";
const char kOverwriteQuestion[] = "Directory already exist, overwrite";
const char kInstallSuccess[] = "Install successfully";
// OutputFileDetail compares this text character for character with the box text.
const char kOutputFileMessage[] =
    "Extractor Experienced Problems Creating Output File. Pleaseensure that you have enough space on the "
    "target drive.";
const char kInternalError[] = "Internal Error";

std::string OutputFileDetail(const std::string& text) {
  const std::string head = std::string(kOutputFileMessage) + "\n\n";
  // The text must begin with the fixed message and a blank line, and the rest must be one nonempty
  // line: no further newline, and more than the blank line itself.
  if (text.compare(0, head.size(), head) != 0 || text.find('\n', head.size()) != std::string::npos ||
      text.size() == head.size()) {
    ADD_FAILURE() << "not the output-file message with one line of detail: \"" << text << "\"";
    return std::string();
  }
  return text.substr(head.size());
}

namespace {

// The file name of `path` without folder and extension.
std::string CaptionOf(const std::string& path) {
  // "C:\kit\BxSetup.exe" gives "BxSetup"; only the last extension goes, so "a.b.exe" gives "a.b".
  std::string::size_type nSlash = path.rfind('\\');
  std::string name = nSlash == std::string::npos ? path : path.substr(nSlash + 1);
  std::string::size_type nDot = name.rfind('.');
  return nDot == std::string::npos ? name : name.substr(0, nDot);
}

}  // namespace

CInstallerRun::CInstallerRun(const std::string& installer)
    : m_strInstaller(installer), m_strBoxCaption(CaptionOf(installer)) {}

bool CInstallerRun::Start() {
  if (m_process.StartGui("\"" + m_strInstaller + "\"")) return true;
  ADD_FAILURE() << "cannot start " << m_strInstaller << ": error " << GetLastError();
  return false;
}

std::string CInstallerRun::AnswerBox(int nButton) {
  HWND hBox = FindMessageBox(m_process.GetId(), m_strBoxCaption);
  if (hBox == nullptr) {
    ADD_FAILURE() << "no message box \"" << m_strBoxCaption << "\" appeared";
    return std::string();
  }
  std::string text = ReadMessageBoxText(hBox);
  // The text is read before answering, since the box is gone afterwards.
  if (!AnswerMessageBox(hBox, nButton)) {
    ADD_FAILURE() << "the box \"" << text << "\" could not be answered with button " << nButton;
    return std::string();
  }
  return text;
}

HWND CInstallerRun::CurrentBox() const { return FindMessageBox(m_process.GetId(), m_strBoxCaption, 0); }

HWND CInstallerRun::WaitForBox() const {
  HWND hBox = FindMessageBox(m_process.GetId(), m_strBoxCaption);
  if (hBox == nullptr) ADD_FAILURE() << "no message box \"" << m_strBoxCaption << "\" appeared";
  return hBox;
}

HWND CInstallerRun::ConfirmAndWaitForLicence() {
  std::string text = AnswerBox(IDYES);
  if (text != kConfirmationText) {
    ADD_FAILURE() << "the confirmation read \"" << text << "\"";
    return nullptr;
  }
  return WaitForLicence();
}

namespace {

HWND WaitForPage(DWORD nProcessId, const char* caption, HWND hGone) {
  // The previous page must be gone first, so the page found is the one that follows it and not a
  // closing one with the same caption.
  if (hGone != nullptr && !WaitForWindowGone(hGone)) {
    ADD_FAILURE() << "the previous page is still open";
    return nullptr;
  }
  // "#32770" is the window class of dialog boxes, so only a dialog of this process with that
  // caption counts.
  HWND hPage = FindTopLevelWindow(nProcessId, caption, "#32770");
  if (hPage == nullptr) ADD_FAILURE() << "the page \"" << caption << "\" did not appear";
  return hPage;
}

}  // namespace

HWND CInstallerRun::WaitForLicence(HWND hGone) { return WaitForPage(m_process.GetId(), kLicenceCaption, hGone); }

HWND CInstallerRun::WaitForSetup(HWND hGone) { return WaitForPage(m_process.GetId(), kSetupCaption, hGone); }

HWND CInstallerRun::AcceptLicence(HWND hLicence) {
  HWND hAccept = FindControl(hLicence, IDC_ACCEPT);
  if (!ClickButton(hAccept) ||
      !PollUntil([hAccept] { return ReadCheckState(hAccept) == BST_CHECKED; })) {
    ADD_FAILURE() << "\"I accept\" could not be checked";
    return nullptr;
  }
  if (!ClickButton(FindControl(hLicence, IDC_LICENCE_NEXT))) {
    ADD_FAILURE() << "Next of the licence page could not be clicked";
    return nullptr;
  }
  return WaitForSetup(hLicence);
}

HWND CInstallerRun::StartAndOpenSetup() {
  if (!Start()) return nullptr;
  HWND hLicence = ConfirmAndWaitForLicence();
  return hLicence == nullptr ? nullptr : AcceptLicence(hLicence);
}

bool CInstallerRun::WaitForExit() {
  if (m_process.WaitForExit()) return true;
  ADD_FAILURE() << "the installer still runs";
  return false;
}
