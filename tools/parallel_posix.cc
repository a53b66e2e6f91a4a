/*
 * Runs numbered workers on pthreads, with work(0) on the calling thread, and reports the online
 * processor count as at least one. Each thread gets a WorkerStart holding a pointer to the shared
 * work and its number. CWorkerLock wraps a pthread mutex behind its Impl.
 */
#include "tools/parallel.h"

#include <pthread.h>
#include <unistd.h>

#include <vector>

namespace {

struct WorkerStart {
  const std::function<void(int)>* pWork;
  int nWorker;
};

void* RunWorker(void* start) {
  const WorkerStart* worker = static_cast<const WorkerStart*>(start);
  (*worker->pWork)(worker->nWorker);
  return nullptr;
}

}  // namespace

int GetProcessorCount() {
  long nCount = sysconf(_SC_NPROCESSORS_ONLN);
  return nCount < 1 ? 1 : static_cast<int>(nCount);
}

bool RunInParallel(int nWorkers, const std::function<void(int)>& work) {
  if (nWorkers <= 1) {
    work(0);
    return true;
  }
  // Sized up front so the addresses passed to pthread_create stay valid; index 0 stays unused
  // because work(0) runs here.
  std::vector<WorkerStart> starts(static_cast<size_t>(nWorkers));
  std::vector<pthread_t> threads;
  for (int i = 1; i < nWorkers; ++i) {
    starts[static_cast<size_t>(i)] = WorkerStart{&work, i};
    pthread_t thread;
    if (pthread_create(&thread, nullptr, RunWorker, &starts[static_cast<size_t>(i)]) != 0) break;
    threads.push_back(thread);
  }
  // Equal only when every one of the nWorkers - 1 threads started; otherwise work(0) is skipped
  // and the started threads are joined.
  bool bStarted = threads.size() == static_cast<size_t>(nWorkers - 1);
  if (bStarted) work(0);
  for (pthread_t thread : threads) pthread_join(thread, nullptr);
  return bStarted;
}

struct CWorkerLock::Impl {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
};

CWorkerLock::CWorkerLock() : m_pImpl(new Impl) {}
CWorkerLock::~CWorkerLock() { pthread_mutex_destroy(&m_pImpl->mutex); }
void CWorkerLock::Lock() { pthread_mutex_lock(&m_pImpl->mutex); }
void CWorkerLock::Unlock() { pthread_mutex_unlock(&m_pImpl->mutex); }
