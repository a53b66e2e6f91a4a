#include "tools/interrupt.h"

#include <windows.h>

namespace {

volatile LONG g_nInterrupted = 0;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI RememberInterrupt(DWORD) {
  InterlockedExchange(&g_nInterrupted, 1);
  return TRUE;
}

}  // namespace

void CatchInterrupts() { SetConsoleCtrlHandler(RememberInterrupt, TRUE); }

int InterruptExitCode() { return InterlockedCompareExchange(&g_nInterrupted, 0, 0) != 0 ? 1 : 0; }
