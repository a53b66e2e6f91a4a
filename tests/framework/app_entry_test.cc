// The window layer's entry point, seen from outside: runs the probe program
// (app_probe.cc) and reads its exit code.
#include <windows.h>

#include <gtest/gtest.h>

#include "framework/string.h"

namespace {

// How long one probe may run: it ends by itself at once, so this only bounds
// a broken one (two probes fit well within the test's CTest limit).
const DWORD kProbeLimitMs = 120000;

// Runs the probe in `pszMode` and returns its exit code; 0xFFFFFFFF, with a
// test failure, when it cannot start or is still running after
// kProbeLimitMs (it is ended then).
DWORD RunProbe(const char* pszMode) {
  char szSelf[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, szSelf, MAX_PATH);
  CString strProbe(szSelf);
  strProbe = strProbe.Left(strProbe.ReverseFind('\\') + 1) + "framework_app_probe.exe";
  CString strCommand = "\"" + strProbe + "\" " + pszMode;
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessA(strProbe, strCommand.GetBuffer(0), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ADD_FAILURE() << "cannot start " << strProbe.GetString();
    return 0xFFFFFFFF;
  }
  DWORD dwExitCode = 0xFFFFFFFF;
  if (::WaitForSingleObject(pi.hProcess, kProbeLimitMs) == WAIT_OBJECT_0) {
    ::GetExitCodeProcess(pi.hProcess, &dwExitCode);
  } else {
    ::TerminateProcess(pi.hProcess, 0xFFFFFFFF);
    bool bEnded = ::WaitForSingleObject(pi.hProcess, 10000) == WAIT_OBJECT_0;
    ADD_FAILURE() << "the probe (" << pszMode << ") did not end within " << kProbeLimitMs / 1000 << " s; it was ended"
                  << (bEnded ? "" : " but has not ended yet");
  }
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return dwExitCode;
}

TEST(AppEntryTest, InitInstanceFalseEndsWithoutAMessageLoop) { EXPECT_EQ(RunProbe("init-false"), 0u); }

TEST(AppEntryTest, InitInstanceTrueRunsTheMessageLoopToItsQuitCode) { EXPECT_EQ(RunProbe("init-true"), 7u); }

}  // namespace
