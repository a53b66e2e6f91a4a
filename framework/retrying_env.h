// RetryingEnv: an Env that outwaits the brief holds other programs put on
// files. On Windows, on-access scanners, the search indexer and backup tools
// open each new or changed file for a moment, often sharing nothing; a call
// that meets such a hold fails with a sharing or lock violation (kInUse) or
// is refused (kAccessDenied). This wrapper repeats such a call, backing off
// (kFirstPauseMs, doubling up to kLongestPauseMs), until it succeeds, fails
// otherwise, or kPatienceMs have passed in pauses, and then returns the
// last answer. Only the calls a hold can fail are repeated: opening a file,
// renaming or removing a file or folder, and the check that a file can be
// renamed; a call that succeeds at once costs nothing more. As safe for
// threads as its target.
#pragma once

#include "framework/env_wrapper.h"

class RetryingEnv : public EnvWrapper {
 public:
  static constexpr int kFirstPauseMs = 10;
  static constexpr int kLongestPauseMs = 500;
  static constexpr int kPatienceMs = 4000;

  // `target` must outlive the wrapper and every file opened through it.
  explicit RetryingEnv(Env* target) : EnvWrapper(target) {}

  Status OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) override;
  Status RemoveFile(const char* path) override;
  Status RenameFile(const char* from, const char* to) override;
  Status RemoveFolder(const char* path) override;
  Status CheckRenamable(const char* path) override;

  // Whether a call that failed with `status` may succeed once a hold ends.
  static bool MayPass(const Status& status) {
    return status.Is(Status::kInUse) || status.Is(Status::kAccessDenied);
  }

 private:
  // Makes `call` until it succeeds, fails for another reason or the
  // patience is spent; returns its last answer.
  template <typename Call>
  Status Retry(Call call);
};
