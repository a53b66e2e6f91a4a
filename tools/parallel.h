// Running work on several threads, for sfxpack's -j. The engine's objects
// are not shared between threads: each worker uses an archive object, or a
// transfer and a builder, of its own (one builder's table may be shared when
// each worker writes only its own entries' slots), and what else workers
// share is guarded by a std::mutex or atomic. The Env is safe for this
// (framework/env.h).
#pragma once

#include <functional>

// The number of processors the system offers; at least 1.
int GetProcessorCount();

// Runs work(0) .. work(nWorkers - 1) each on a thread of its own (work(0)
// on the calling thread) and returns when all have returned. `work` must
// not throw. Returns false when the threads could not all be started; the
// workers that were started have then run.
bool RunInParallel(int nWorkers, const std::function<void(int nWorker)>& work);
