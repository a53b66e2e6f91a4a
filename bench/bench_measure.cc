// bench_measure: runs one command and reports how long it took and its peak
// memory, as the benchmark counts them.
//   bench_measure LIMIT STDOUT STDERR PROGRAM ARG...
// Runs PROGRAM with ARGs, its standard input empty and its standard output
// and error written to the files STDOUT and STDERR (created or truncated),
// waits for it and prints one line:
//   seconds=S max_rss_kib=K status=N
// S is the wall time from before the start to the end (monotonic clock),
// K the child's maximum resident set (wait4), N its exit status (128 + the
// signal when a signal ended it). A child still running after LIMIT seconds
// is killed and the line says status=timeout. Returns 0 when the
// measurement was made, whatever N is; 1 when PROGRAM could not be run, 2
// for a wrong command line.
//
// A separate program, small on purpose: Linux carries a process's peak
// resident set across exec, so a child started straight from the (large)
// benchmark script would report the script's memory, not its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// In the child: standard input from /dev/null, output and error into the
// named files. Returns false (errno set) when one cannot be opened.
bool Redirect(const char* outputPath, const char* errorPath) {
  int input = open("/dev/null", O_RDONLY);
  int output = open(outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int error = open(errorPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (input < 0 || output < 0 || error < 0) return false;
  if (dup2(input, 0) != 0 || dup2(output, 1) != 1 || dup2(error, 2) != 2) return false;
  for (int fd : {input, output, error}) {
    if (fd > 2) close(fd);
  }
  return true;
}

// Waits until the child has ended or `nLimitSeconds` have passed, whichever
// comes first; SIGCHLD is blocked, so its arrival is waited for, not missed.
// Returns false on timeout.
bool WaitForChildSignal(const sigset_t& childSignal, long nLimitSeconds) {
  timespec limit = {nLimitSeconds, 0};
  double deadline = Now() + static_cast<double>(nLimitSeconds);
  for (;;) {
    if (sigtimedwait(&childSignal, nullptr, &limit) == SIGCHLD) return true;
    if (errno == EAGAIN) return false;
    double left = deadline - Now();  // interrupted: wait for the rest
    if (left <= 0) return false;
    limit.tv_sec = static_cast<time_t>(left);
    limit.tv_nsec = static_cast<long>((left - static_cast<double>(limit.tv_sec)) * 1e9);
  }
}

}  // namespace

int main(int argc, char** argv) {
  char* end = nullptr;
  long nLimitSeconds = argc > 1 ? std::strtol(argv[1], &end, 10) : 0;
  if (argc < 5 || end == argv[1] || *end != '\0' || nLimitSeconds <= 0) {
    std::fprintf(stderr, "usage: bench_measure LIMIT STDOUT STDERR PROGRAM ARG...\n");
    return 2;
  }
  char** command = argv + 4;
  sigset_t childSignal;
  sigemptyset(&childSignal);
  sigaddset(&childSignal, SIGCHLD);
  sigprocmask(SIG_BLOCK, &childSignal, nullptr);
  double start = Now();
  pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "bench_measure: %s: cannot be started (%s)\n", command[0], std::strerror(errno));
    return 1;
  }
  if (child == 0) {
    sigprocmask(SIG_UNBLOCK, &childSignal, nullptr);
    if (!Redirect(argv[2], argv[3])) {
      std::fprintf(stderr, "bench_measure: %s: cannot be redirected (%s)\n", command[0], std::strerror(errno));
      _exit(127);
    }
    execvp(command[0], command);
    std::fprintf(stderr, "bench_measure: %s: cannot be run (%s)\n", command[0], std::strerror(errno));
    _exit(127);
  }
  bool bEnded = WaitForChildSignal(childSignal, nLimitSeconds);
  double seconds = Now() - start;
  if (!bEnded) kill(child, SIGKILL);
  int status = 0;
  rusage usage;
  pid_t ended;
  do {
    ended = wait4(child, &status, 0, &usage);
  } while (ended < 0 && errno == EINTR);
  if (ended != child) {
    std::fprintf(stderr, "bench_measure: %s: cannot be waited for (%s)\n", command[0], std::strerror(errno));
    return 1;
  }
  if (!bEnded) {
    std::printf("seconds=%.6f max_rss_kib=%ld status=timeout\n", seconds, usage.ru_maxrss);
    return 0;
  }
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("seconds=%.6f max_rss_kib=%ld status=%d\n", seconds, usage.ru_maxrss, code);
  return 0;
}
