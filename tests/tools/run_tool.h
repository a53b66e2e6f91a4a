// RunTool: runs a program of the build as its own process and collects its
// exit status and everything it printed. Under Wine the program is a
// Windows program started with CreateProcessW.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ToolRun {
  int nExitCode = -1;
  std::string strOut;
  std::string strErr;
};

// How long a program run by RunTool or RunToolAndSignal may take before it
// is ended (killed) and the running test fails saying so; its exit code is
// then -1. Far beyond any run of these tests, even under the 32-bit Wine in
// qemu, and well within the test's own CTest limit, so that a hanging run
// is reported as such.
const int kToolTimeoutMs = 240000;

// Runs `program` with `args` (each passed as one argument) and waits for it,
// at most kToolTimeoutMs. Line ends in the output are "\n" on every system.
// A program that cannot be started gives an exit code of -1.
ToolRun RunTool(const std::string& program, const std::vector<std::string>& args);

#if defined(_WIN32)
// Runs `program` as RunTool does, with `args` given in UTF-8: the program
// gets them in UTF-16 as a Windows shell passes them, whatever the ANSI code
// page can hold.
ToolRun RunToolUnicode(const std::string& program, const std::vector<std::string>& args);
// RunTool and RunToolUnicode: `args` in UTF-8 when `bUnicode`, else in the
// ANSI code page.
ToolRun RunToolAs(const std::string& program, const std::vector<std::string>& args, bool bUnicode);
#endif

#if !defined(_WIN32)
// Runs `program` with `args` as RunTool does, and sends it `nSignal` as
// soon as `ready` (polled every millisecond, for at most 60 s) returns true;
// then waits for it to end, at most kToolTimeoutMs, as RunTool does.
// The result's nExitCode is the program's own exit status, or -1 when it
// ended otherwise; bSignalled tells whether the signal was sent while the
// program still ran.
struct InterruptedRun {
  ToolRun run;
  bool bSignalled = false;
};
InterruptedRun RunToolAndSignal(const std::string& program, const std::vector<std::string>& args,
                                const std::function<bool()>& ready, int nSignal);
#endif

// The path of a program built in this tree, as the running system names it
// (a Linux path of the build becomes a Z: path under Wine).
std::string BuiltProgramPath(const std::string& buildPath);
