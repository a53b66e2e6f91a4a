// Running work on several threads, for sfxpack's -j. The engine's objects
// are not shared between threads: each worker uses archive objects of its
// own, and what workers share is guarded by a CWorkerLock.
#pragma once

#include <functional>
#include <memory>

// The number of processors the system offers this process; at least 1.
int GetProcessorCount();

// Runs work(0) .. work(nWorkers - 1) each on a thread of its own and
// returns when all have returned. One worker runs on the calling thread.
// `work` must not throw. Returns false, having run nothing, when the
// threads cannot be started.
bool RunInParallel(int nWorkers, const std::function<void(int nWorker)>& work);

// A mutual-exclusion lock, and its scope.
class CWorkerLock {
 public:
  CWorkerLock();
  ~CWorkerLock();
  CWorkerLock(const CWorkerLock&) = delete;
  CWorkerLock& operator=(const CWorkerLock&) = delete;
  void Lock();
  void Unlock();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_pImpl;
};

class CWorkerLockScope {
 public:
  explicit CWorkerLockScope(CWorkerLock* pLock) : m_pLock(pLock) { m_pLock->Lock(); }
  ~CWorkerLockScope() { m_pLock->Unlock(); }
  CWorkerLockScope(const CWorkerLockScope&) = delete;
  CWorkerLockScope& operator=(const CWorkerLockScope&) = delete;

 private:
  CWorkerLock* m_pLock;
};
