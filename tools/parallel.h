// Running work on several threads, for sfxpack's -j. The engine's objects
// are not shared between threads: each worker uses archive objects of its
// own, and what workers share is guarded by a std::mutex.
#pragma once

#include <functional>

// The number of processors the system offers; at least 1.
int GetProcessorCount();

// Runs work(0) .. work(nWorkers - 1) each on a thread of its own (work(0)
// on the calling thread) and returns when all have returned. `work` must
// not throw. Returns false when the threads could not all be started; the
// workers that were started have then run.
bool RunInParallel(int nWorkers, const std::function<void(int nWorker)>& work);
