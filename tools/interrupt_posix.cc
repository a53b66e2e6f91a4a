/*
 * Catches SIGINT and SIGTERM by recording the signal instead of ending the process.
 */
#include "tools/interrupt.h"

#include <signal.h>

namespace {

// Zero means no signal yet; a later signal overwrites an earlier one.
volatile sig_atomic_t g_nSignal = 0;

void RememberSignal(int nSignal) { g_nSignal = nSignal; }

}  // namespace

void CatchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = RememberSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int InterruptExitCode() { return g_nSignal == 0 ? 0 : 128 + g_nSignal; }
