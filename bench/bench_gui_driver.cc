// bench_gui_driver: the Windows half of the benchmark's Wine case. Times,
// from inside Wine, what a user waits for.
//   bench_gui_driver gui INSTALLER DESTINATION
//       starts INSTALLER, answers the confirmation with Yes, accepts the
//       licence, types DESTINATION (a folder that does not exist yet, in
//       an existing folder) on the Setup page and clicks Next; the time runs
//       from Next until the outcome box shows. The box must say "Install
//       successfully"; it is answered, and the program group window the
//       installer opens afterwards is closed.
//   bench_gui_driver run PROGRAM ARG...
//       the time from starting PROGRAM with ARGs until it has ended; it must
//       end with exit status 0.
//   bench_gui_driver engine INSTALLER DESTINATION
//       the installer's own work without its windows: the archive engine
//       with the installer's step size reads INSTALLER's directory and
//       extracts every entry into DESTINATION (created here), reporting
//       progress to a callback that only counts. The time runs from the
//       directory read to the end of the extraction; the steps reported
//       go to stdout as "steps=N".
// Prints "seconds=S" on stdout and returns 0; on failure names the step that
// did not happen on stderr and returns 1; 2 for a wrong command line.
#include <windows.h>

#include <cstdio>
#include <string>

#include "res/resource.h"
#include "sfx/sfx_archive.h"
#include "tests/support/driver/driven_process.h"
#include "tests/support/driver/message_box.h"
#include "tests/support/driver/poll.h"
#include "tests/support/driver/window_input.h"
#include "tests/support/driver/window_search.h"
#include "tests/support/driver/window_state.h"

namespace {

// Long enough for the largest payload the bench extracts, slowly.
const DWORD kWorkTimeoutMs = 600000;

int Failed(const char* step) {
  std::fprintf(stderr, "bench_gui_driver: %s\n", step);
  return 1;
}

double SecondsSince(const LARGE_INTEGER& start) {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The installer's outcome box, looked for about every millisecond instead of
// the driver's usual 20 ms, so that the time taken ends within a
// millisecond or two of the box's appearance; null when none has come within
// kWorkTimeoutMs.
HWND WaitForOutcomeBox(DWORD nProcessId, const std::string& caption) {
  const ULONGLONG nStart = GetTickCount64();
  for (;;) {
    if (HWND hBox = FindMessageBox(nProcessId, caption, 0)) return hBox;
    if (GetTickCount64() - nStart >= kWorkTimeoutMs) return nullptr;
    Sleep(1);
  }
}

// The message boxes' caption: the installer's file name without extension.
std::string CaptionOf(const std::string& installer) {
  std::string name = installer.substr(installer.find_last_of("\\/") + 1);
  return name.substr(0, name.find_last_of('.'));
}

int TimeInstallation(const std::string& installer, const std::string& destination) {
  std::string caption = CaptionOf(installer);
  CDrivenProcess setup;
  if (!setup.Start("\"" + installer + "\"")) return Failed("the installer does not start");
  HWND hBox = FindMessageBox(setup.GetId(), caption);
  if (hBox == nullptr || !AnswerMessageBox(hBox, IDYES)) return Failed("no confirmation to answer");
  HWND hLicence = FindTopLevelWindow(setup.GetId(), "License Agreement");
  if (hLicence == nullptr || !ClickButton(FindControl(hLicence, IDC_ACCEPT)) ||
      !ClickButton(FindControl(hLicence, IDC_LICENCE_NEXT))) {
    return Failed("no licence page to accept");
  }
  HWND hSetup = FindTopLevelWindow(setup.GetId(), "Setup");
  if (hSetup == nullptr || !TypeText(FindControl(hSetup, IDC_DEST_DIR), destination)) {
    return Failed("no Setup page to type the destination into");
  }
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  if (!PostButtonCommand(hSetup, IDC_NEXT)) return Failed("Next cannot be clicked");
  hBox = WaitForOutcomeBox(setup.GetId(), caption);
  double seconds = SecondsSince(start);
  if (hBox == nullptr) return Failed("no outcome box after Next");
  std::string outcome = ReadMessageBoxText(hBox);
  if (outcome != "Install successfully") return Failed(("the outcome is not success: " + outcome).c_str());
  if (!AnswerMessageBox(hBox, IDOK)) return Failed("the outcome box cannot be answered");
  // The first installation in a prefix opens the program group's window;
  // a later one finds the group there and says so in a box of its own.
  HWND hGroupBox = nullptr;
  PollUntil([&] { return !setup.IsRunning() || (hGroupBox = FindMessageBox(setup.GetId(), caption, 0)) != nullptr; });
  if (hGroupBox != nullptr) {
    if (!AnswerMessageBox(hGroupBox, IDOK)) return Failed("the program group's box cannot be answered");
  }
  if (!setup.WaitForExit()) return Failed("the installer does not end");
  if (hGroupBox == nullptr) {
    HWND hGroup = FindTopLevelWindow(0, "Brindlewax");
    if (hGroup == nullptr) return Failed("no program group window");
    CloseWithCloseBox(hGroup);
    if (!WaitForWindowGone(hGroup)) return Failed("the program group window does not close");
  }
  std::printf("seconds=%.4f\n", seconds);
  return 0;
}

int TimeProgram(int argc, char** argv) {
  std::string commandLine;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) commandLine += ' ';
    commandLine += std::string("\"") + argv[i] + "\"";
  }
  CDrivenProcess program;
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  if (!program.Start(commandLine)) return Failed("the program does not start");
  if (!program.WaitForExit(kWorkTimeoutMs)) return Failed("the program does not end");
  double seconds = SecondsSince(start);
  if (program.GetExitCode() != 0) return Failed("the program failed");
  std::printf("seconds=%.4f\n", seconds);
  return 0;
}

void CountStep(int code, void*, void* user) {
  if (code == SFX_CB_PROGRESS) ++*static_cast<long*>(user);
}

int TimeEngine(const std::string& installer, const std::string& destination) {
  if (!CreateDirectoryA(destination.c_str(), nullptr)) return Failed("the destination cannot be created");
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  CSfxArchive archive;
  archive.SetArchivePath(installer.c_str());
  if (archive.ReadDirectory(installer.c_str()) != SFX_OK) return Failed("the installer's directory does not read");
  long nSteps = 0;
  int result = archive.ExtractAll(destination.c_str(), CountStep, &nSteps);
  if (result != SFX_OK) {
    for (const SfxFailure& failure : archive.GetFailures()) {
      std::fprintf(stderr, "bench_gui_driver: %s: %s %s\n", failure.m_strEntry.GetString(),
                   failure.m_strPath.GetString(), failure.m_strReason.GetString());
    }
    return Failed("the extraction failed");
  }
  double seconds = SecondsSince(start);
  std::printf("seconds=%.4f steps=%ld\n", seconds, nSteps);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "gui" && argc == 4) return TimeInstallation(argv[2], argv[3]);
  if (mode == "run" && argc >= 3) return TimeProgram(argc - 2, argv + 2);
  if (mode == "engine" && argc == 4) return TimeEngine(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: bench_gui_driver gui INSTALLER DESTINATION | run PROGRAM ARG... | engine INSTALLER DESTINATION\n");
  return 2;
}
