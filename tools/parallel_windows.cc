/*
 * Runs one work function on several Windows threads, with the calling thread acting as worker 0,
 * and wraps a critical section as the lock the workers share. RunInParallel gives each extra
 * thread a WorkerStart pointing at the caller's function and its own worker number.
 */
#include "tools/parallel.h"

#include <windows.h>

#include <vector>

namespace {

struct WorkerStart {
  const std::function<void(int)>* pWork;
  int nWorker;
};

DWORD WINAPI RunWorker(LPVOID start) {
  const WorkerStart* worker = static_cast<const WorkerStart*>(start);
  (*worker->pWork)(worker->nWorker);
  return 0;
}

}  // namespace

int GetProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  // A reported count of 0 still yields 1, so callers always get at least one worker.
  return info.dwNumberOfProcessors < 1 ? 1 : static_cast<int>(info.dwNumberOfProcessors);
}

bool RunInParallel(int nWorkers, const std::function<void(int)>& work) {
  if (nWorkers <= 1) {
    work(0);
    return true;
  }
  // Sized once and never grown, so each &starts[i] passed to a thread stays valid until all
  // threads are joined; slot 0 is unused.
  std::vector<WorkerStart> starts(static_cast<size_t>(nWorkers));
  std::vector<HANDLE> threads;
  for (int i = 1; i < nWorkers; ++i) {
    starts[static_cast<size_t>(i)] = WorkerStart{&work, i};
    HANDLE hThread = CreateThread(nullptr, 0, RunWorker, &starts[static_cast<size_t>(i)], 0, nullptr);
    if (hThread == nullptr) break;
    threads.push_back(hThread);
  }
  bool bStarted = threads.size() == static_cast<size_t>(nWorkers - 1);
  // Worker 0 runs only when every thread started; threads already started still finish and are
  // joined before false is returned.
  if (bStarted) work(0);
  for (HANDLE hThread : threads) {
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
  }
  return bStarted;
}

struct CWorkerLock::Impl {
  CRITICAL_SECTION section;
};

CWorkerLock::CWorkerLock() : m_pImpl(new Impl) { InitializeCriticalSection(&m_pImpl->section); }
CWorkerLock::~CWorkerLock() { DeleteCriticalSection(&m_pImpl->section); }
void CWorkerLock::Lock() { EnterCriticalSection(&m_pImpl->section); }
void CWorkerLock::Unlock() { LeaveCriticalSection(&m_pImpl->section); }
