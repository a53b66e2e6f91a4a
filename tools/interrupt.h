// Interrupts of a command-line run: Ctrl-C and termination requests (POSIX:
// SIGINT, SIGTERM; Windows: Ctrl-C, Ctrl-Break, closing the console). Once
// caught they no longer end the process at once: they are remembered, and
// the running work polls InterruptExitCode at its next step, cleans up what
// it made and ends with that code.
#pragma once

// Starts catching interrupts. Call once, before the work begins.
void CatchInterrupts();

// 0 while no interrupt came; otherwise the exit status the process should
// end with: 128 + the signal number on POSIX (130 for SIGINT, 143 for
// SIGTERM), 1 on Windows.
int InterruptExitCode();
