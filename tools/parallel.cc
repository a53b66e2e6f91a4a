/*
 * Runs numbered workers on std::thread, with work(0) on the caller, and reports the processor
 * count as at least one.
 */
#include "tools/parallel.h"

#include <system_error>
#include <thread>
#include <vector>

int GetProcessorCount() {
  unsigned nCount = std::thread::hardware_concurrency();
  return nCount == 0 ? 1 : static_cast<int>(nCount);
}

bool RunInParallel(int nWorkers, const std::function<void(int)>& work) {
  std::vector<std::thread> threads;
  bool bStarted = true;
  // Starting stops at the first thread that fails; work(0) then never runs, but started threads
  // are still joined.
  for (int i = 1; i < nWorkers && bStarted; ++i) {
    try {
      threads.emplace_back(work, i);
    } catch (const std::system_error&) {
      bStarted = false;
    }
  }
  if (bStarted) work(0);
  for (std::thread& thread : threads) thread.join();
  return bStarted;
}
