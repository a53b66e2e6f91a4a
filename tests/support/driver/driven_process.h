// CDrivenProcess: a program that a test starts (or finds) and drives from
// outside. It owns the process handle; whatever is still running when the
// object goes is ended, so a failing test leaves no program behind.
#pragma once

#include <windows.h>

#include <string>

#include "tests/support/driver/poll.h"

class CDrivenProcess {
 public:
  CDrivenProcess() = default;
  // Ends the process if it still runs (TerminateProcess, then waits for it).
  ~CDrivenProcess();
  CDrivenProcess(const CDrivenProcess&) = delete;
  CDrivenProcess& operator=(const CDrivenProcess&) = delete;

  // Starts `commandLine` (program path first, quoted when it holds blanks)
  // with CreateProcessA, in `currentFolder` when that is not empty. Returns
  // false when the object already holds a process or the start fails
  // (GetLastError tells why).
  bool Start(const std::string& commandLine, const std::string& currentFolder = std::string());

  // Starts a GUI program as Start does and waits until it is ready for input
  // (WaitForInputIdle: its first message loop runs, so its first window or
  // message box is up). A start that is not ready within `nTimeoutMs`, or
  // ends before it takes any input, is reported on stderr, ended, and made
  // once more; false when the program cannot start or the second start fails
  // the same way. Only for programs that wait for input before they end.
  // Under 32-bit Wine a start now and then gets no window: its desktop
  // process could not load the display driver.
  bool StartGui(const std::string& commandLine, const std::string& currentFolder = std::string(),
                DWORD nTimeoutMs = kDriverTimeoutMs);

  // Takes hold of the running process `nProcessId` (for instance the one that
  // owns a window). Returns false when the object already holds a process or
  // the process cannot be opened.
  bool Attach(DWORD nProcessId);

  // True when the process has ended within `nTimeoutMs`; false on timeout or
  // when the object holds no process.
  bool WaitForExit(DWORD nTimeoutMs = kDriverTimeoutMs);

  bool IsRunning() const;
  // The exit code once the process has ended; STILL_ACTIVE while it runs;
  // (DWORD)-1 when the object holds no process.
  DWORD GetExitCode() const;
  // 0 when the object holds no process.
  DWORD GetId() const { return m_nProcessId; }
  // The full path of the program file; empty when it cannot be read.
  std::string GetImagePath() const;

 private:
  HANDLE m_hProcess = nullptr;
  DWORD m_nProcessId = 0;
};
