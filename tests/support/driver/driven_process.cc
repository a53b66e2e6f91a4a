#include "tests/support/driver/driven_process.h"

#include <cstdio>

namespace {

// Under Wine the desktop's process (explorer.exe /desktop) is told to end a
// second after the desktop's users, the threads attached to it, have fallen
// to the number of that process's own threads. With this process attached by
// one thread, the count of the desktop's users came down to that number now
// and then while this process still ran (when a thread of the desktop's
// process ended, as it seems): the desktop ended between two programs the
// test started, and every later program of the test died of an X error at
// its first windows. Attaching this process (starting the desktop if need
// be) and a second thread of it, which only waits, keeps the desktop's users
// two above its own threads for as long as the test runs.
DWORD WINAPI WaitForever(LPVOID) {
  Sleep(INFINITE);
  return 0;
}

void HoldTheDesktop() {
  GetDesktopWindow();
  static const HANDLE hWaitingThread = CreateThread(nullptr, 0, WaitForever, nullptr, 0, nullptr);
  (void)hWaitingThread;
}

}  // namespace

CDrivenProcess::~CDrivenProcess() {
  if (m_hProcess == nullptr) return;
  if (IsRunning()) {
    TerminateProcess(m_hProcess, 1);
    WaitForSingleObject(m_hProcess, kDriverTimeoutMs);
  }
  CloseHandle(m_hProcess);
}

bool CDrivenProcess::Start(const std::string& commandLine, const std::string& currentFolder) {
  if (m_hProcess != nullptr) return false;
  HoldTheDesktop();
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string writable = commandLine;
  if (!CreateProcessA(nullptr, &writable[0], nullptr, nullptr, FALSE, 0, nullptr,
                      currentFolder.empty() ? nullptr : currentFolder.c_str(), &si, &pi)) {
    return false;
  }
  CloseHandle(pi.hThread);
  m_hProcess = pi.hProcess;
  m_nProcessId = pi.dwProcessId;
  return true;
}

bool CDrivenProcess::StartGui(const std::string& commandLine, const std::string& currentFolder,
                              DWORD nTimeoutMs) {
  const int kStarts = 2;
  for (int nStart = 1; nStart <= kStarts; ++nStart) {
    if (!Start(commandLine, currentFolder)) return false;
    bool bTimedOut = WaitForInputIdle(m_hProcess, nTimeoutMs) == WAIT_TIMEOUT;
    if (!bTimedOut && IsRunning()) return true;
    std::fprintf(stderr, "driver: start %d of %d of %s: process %lu %s%s\n", nStart, kStarts,
                 commandLine.c_str(), m_nProcessId,
                 bTimedOut ? ("not ready for input within " + std::to_string(nTimeoutMs) + " ms").c_str()
                           : ("ended before taking input, exit code " + std::to_string(GetExitCode())).c_str(),
                 nStart < kStarts ? "; ending it and starting it again" : "; giving up");
    std::fflush(stderr);
    TerminateProcess(m_hProcess, 1);
    WaitForSingleObject(m_hProcess, nTimeoutMs);
    CloseHandle(m_hProcess);
    m_hProcess = nullptr;
    m_nProcessId = 0;
  }
  return false;
}

bool CDrivenProcess::Attach(DWORD nProcessId) {
  if (m_hProcess != nullptr) return false;
  m_hProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE,
                           nProcessId);
  if (m_hProcess == nullptr) return false;
  m_nProcessId = nProcessId;
  return true;
}

bool CDrivenProcess::WaitForExit(DWORD nTimeoutMs) {
  return m_hProcess != nullptr && WaitForSingleObject(m_hProcess, nTimeoutMs) == WAIT_OBJECT_0;
}

bool CDrivenProcess::IsRunning() const {
  return m_hProcess != nullptr && WaitForSingleObject(m_hProcess, 0) == WAIT_TIMEOUT;
}

DWORD CDrivenProcess::GetExitCode() const {
  DWORD nCode = (DWORD)-1;
  if (m_hProcess == nullptr || !GetExitCodeProcess(m_hProcess, &nCode)) return (DWORD)-1;
  return nCode;
}

std::string CDrivenProcess::GetImagePath() const {
  if (m_hProcess == nullptr) return std::string();
  char buffer[MAX_PATH];
  DWORD nSize = sizeof buffer;
  if (!QueryFullProcessImageNameA(m_hProcess, 0, buffer, &nSize)) return std::string();
  return std::string(buffer, nSize);
}
