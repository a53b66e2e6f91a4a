/*
 * Each wrapped file call forwards to EnvWrapper inside Retry, which repeats it while the failure
 * is one that a hold on the file can cause.
 */
#include "framework/retrying_env.h"

#include <algorithm>

template <typename Call>
Status RetryingEnv::Retry(Call call) {
  Status status = call();
  int nWaited = 0;
  for (int nPause = kFirstPauseMs; !status.IsOk() && MayPass(status) && nWaited < kPatienceMs;
       nPause = std::min(nPause * 2, kLongestPauseMs)) {
    // The last pause is cut to the patience left. Pauses of 10, 20, 40, 80, 160 and 320, then six
    // of 500 and a final 370 reach exactly 4000 ms, which makes fourteen calls at most.
    int nThisPause = std::min(nPause, kPatienceMs - nWaited);
    SleepForMilliseconds(nThisPause);
    nWaited += nThisPause;
    status = call();
  }
  return status;
}

Status RetryingEnv::OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) {
  return Retry([&] { return EnvWrapper::OpenFile(path, flags, pFile); });
}

Status RetryingEnv::RemoveFile(const char* path) {
  return Retry([&] { return EnvWrapper::RemoveFile(path); });
}

Status RetryingEnv::RenameFile(const char* from, const char* to) {
  return Retry([&] { return EnvWrapper::RenameFile(from, to); });
}

Status RetryingEnv::RemoveFolder(const char* path) {
  return Retry([&] { return EnvWrapper::RemoveFolder(path); });
}

Status RetryingEnv::CheckRenamable(const char* path) {
  return Retry([&] { return EnvWrapper::CheckRenamable(path); });
}
