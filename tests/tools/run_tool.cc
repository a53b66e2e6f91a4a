/*
 * Runs a built program as a child process with stdout and stderr sent into two files of a
 * temporary folder, waits for it within kToolTimeoutMs, and reads both files back into a ToolRun.
 * On POSIX, StartChild forks and execs, FinishChild polls the child and kills and reaps one that
 * overruns, and RunToolAndSignal polls a ready callback before signalling. On Windows one quoted
 * command line is converted to UTF-16 and started by CreateProcessW with inherited file handles,
 * and carriage returns are dropped from the output. BuiltProgramPath names a build path as the
 * running system does.
 */
#include "tests/tools/run_tool.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#endif

namespace {

#if defined(_WIN32)
// One argument quoted for the command line, as the C runtime splits it.
std::string Quote(const std::string& arg) {
  std::string quoted = "\"";
  int nBackslashes = 0;
  for (char ch : arg) {
    if (ch == '\\') {
      ++nBackslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them, so only then are they doubled, plus one
    // more to escape the quote: a\"b becomes "a\\\"b", which the C runtime reads back as a\"b.
    quoted.append(static_cast<size_t>(ch == '"' ? nBackslashes * 2 + 1 : nBackslashes), '\\');
    nBackslashes = 0;
    quoted += ch;
  }
  quoted.append(static_cast<size_t>(nBackslashes * 2), '\\');
  return quoted + "\"";
}
#endif

}  // namespace

#if !defined(_WIN32)
namespace {

pid_t StartChild(const std::string& program, const std::vector<std::string>& args, const std::string& outPath,
                 const std::string& errPath) {
  pid_t child = fork();
  // Only the forked child sees 0; the parent gets the child's pid, or -1 when fork fails, which
  // callers screen out with child > 0.
  if (child == 0) {
    // Both files are truncated, so a run never sees output left from an earlier run.
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    // execv does not search PATH, so `program` must be a path; it is also passed as argv[0].
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails: _exit skips the atexit handlers and stdio buffers copied from
    // the test process, and 127 is the exit status the caller then sees.
    _exit(127);
  }
  return child;
}

// Polls `child` every millisecond until it has ended or `nLimitMs` has
// passed. True, with its wait status in `*pStatus`, once it has ended.
bool WaitForChild(pid_t child, int nLimitMs, int* pStatus) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nLimitMs);
  for (;;) {
    // Any other return, 0 while the child still runs, keeps the loop polling until the deadline.
    if (waitpid(child, pStatus, WNOHANG) == child) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    usleep(1000);
  }
}

// Waits for `child` (at most kToolTimeoutMs); one that is still running then
// is killed, reaped, and fails the running test. The wait status of a child
// that ended by itself, -1 otherwise.
int FinishChild(pid_t child, const std::string& program) {
  int status = -1;
  if (WaitForChild(child, kToolTimeoutMs, &status)) return status;
  kill(child, SIGKILL);
  int killed = 0;
  // After SIGKILL the child is reaped within 10 s where possible; its status is dropped, and -1
  // leaves the caller's exit code at -1.
  bool bReaped = WaitForChild(child, 10000, &killed);
  ADD_FAILURE() << program << " did not end within " << kToolTimeoutMs / 1000 << " s; it was killed"
                << (bReaped ? "" : " but has not ended yet");
  return -1;
}

}  // namespace

InterruptedRun RunToolAndSignal(const std::string& program, const std::vector<std::string>& args,
                                const std::function<bool()>& ready, int nSignal) {
  InterruptedRun result;
  TempDir capture;
  std::string outPath = capture.File("stdout.txt"), errPath = capture.File("stderr.txt");
  pid_t child = StartChild(program, args, outPath, errPath);
  int status = -1;  // no exit status seen
  // 60000 polls with a 1 ms sleep take at least 60 s. The loop also ends when fork failed (child
  // is -1) or the child has exited.
  for (int nPolls = 0; child > 0 && nPolls < 60000; ++nPolls) {
    int polled = 0;
    // The exit check comes before ready(), so a child that has already ended is never signalled
    // and bSignalled stays false.
    if (waitpid(child, &polled, WNOHANG) == child) {
      status = polled;
      child = -1;  // it ended before it was ready
    } else if (ready()) {
      result.bSignalled = kill(child, nSignal) == 0;
      break;
    } else {
      usleep(1000);
    }
  }
  // A child still known here was signalled, or ready() never turned true within the polls and no
  // signal went out; either way it is waited for, or killed, as RunTool does.
  if (child > 0) status = FinishChild(child, program);
  // A child ended by a signal is not WIFEXITED and keeps -1; one that catches the signal and calls
  // exit(3) gives 3.
  if (status != -1 && WIFEXITED(status)) result.run.nExitCode = WEXITSTATUS(status);
  // The files are read only after the child has ended or been killed, so they hold all it wrote.
  result.run.strOut = ReadWholeFile(outPath);
  result.run.strErr = ReadWholeFile(errPath);
  return result;
}
#endif

std::string BuiltProgramPath(const std::string& buildPath) {
#if defined(_WIN32)
  // A path starting with '/' is a Linux path of the build: /b/x.exe becomes Z:\b\x.exe.
  if (!buildPath.empty() && buildPath[0] == '/') {
    std::string path = "Z:" + buildPath;
    for (char& ch : path) {
      if (ch == '/') ch = '\\';
    }
    return path;
  }
#endif
  return buildPath;
}

#if defined(_WIN32)
namespace {
std::wstring Utf8ToWide(const std::string& utf8) {
  // The first call only measures; the second fills the buffer. The length is given explicitly, so
  // no terminator is counted, and a zero length gives an empty string.
  int nLength = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(nLength > 0 ? nLength : 0), L'\0');
  if (nLength > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], nLength);
  return wide;
}
}  // namespace

ToolRun RunToolUnicode(const std::string& program, const std::vector<std::string>& args) {
  return RunToolAs(program, args, true);
}
#endif

// On Windows RunTool only forwards to RunToolAs and the body below belongs to RunToolAs; on other
// systems the same body is RunTool's.
ToolRun RunTool(const std::string& program, const std::vector<std::string>& args) {
#if defined(_WIN32)
  return RunToolAs(program, args, false);
}

ToolRun RunToolAs(const std::string& program, const std::vector<std::string>& args, bool bUnicode) {
#endif
  ToolRun run;
  TempDir capture;
  std::string outPath = capture.File("stdout.txt"), errPath = capture.File("stderr.txt");
#if defined(_WIN32)
  std::string commandLine = Quote(program);
  for (const std::string& arg : args) commandLine += " " + Quote(arg);
  // TRUE lets the child inherit the two output handles, together with bInheritHandles TRUE in
  // CreateProcessW.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  // CREATE_ALWAYS empties an existing file, as O_TRUNC does on POSIX.
  HANDLE hOut = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  HANDLE hErr = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = hOut;
  startup.hStdError = hErr;
  PROCESS_INFORMATION process = {};
  // The command line in UTF-16: from UTF-8 for RunToolUnicode, else from the
  // ANSI code page, as CreateProcessA would convert it.
  std::wstring wideLine;
  if (bUnicode) {
    wideLine = Utf8ToWide(commandLine);
  } else {
    int nLength = MultiByteToWideChar(CP_ACP, 0, commandLine.data(), static_cast<int>(commandLine.size()), nullptr, 0);
    wideLine.assign(static_cast<size_t>(nLength > 0 ? nLength : 0), L'\0');
    if (nLength > 0) {
      MultiByteToWideChar(CP_ACP, 0, commandLine.data(), static_cast<int>(commandLine.size()), &wideLine[0], nLength);
    }
  }
  // CreateProcessW may write into its command line, so it is given the string's own writable
  // buffer. When the program cannot start, nExitCode stays -1 and the captured output is empty.
  if (CreateProcessW(nullptr, &wideLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    if (WaitForSingleObject(process.hProcess, kToolTimeoutMs) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process.hProcess, &code);
      run.nExitCode = static_cast<int>(code);
    } else {
      // The forced exit code 1 is not copied into nExitCode, which stays -1, as the header
      // promises for a timeout.
      TerminateProcess(process.hProcess, 1);
      bool bEnded = WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0;
      ADD_FAILURE() << program << " did not end within " << kToolTimeoutMs / 1000 << " s; it was ended"
                    << (bEnded ? "" : " but has not ended yet");
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // The parent closes its own copies of the output handles before the files are read.
  CloseHandle(hOut);
  CloseHandle(hErr);
#else
  pid_t child = StartChild(program, args, outPath, errPath);
  if (child > 0) {
    int status = FinishChild(child, program);
    if (status != -1 && WIFEXITED(status)) run.nExitCode = WEXITSTATUS(status);
  }
#endif
  run.strOut = ReadWholeFile(outPath);
  run.strErr = ReadWholeFile(errPath);
#if defined(_WIN32)
  // Every '\r' is dropped, not only those before '\n': "a\r\nb\r" becomes "a\nb".
  for (std::string* text : {&run.strOut, &run.strErr}) {
    std::string lines;
    for (char ch : *text) {
      if (ch != '\r') lines += ch;
    }
    *text = lines;
  }
#endif
  return run;
}
