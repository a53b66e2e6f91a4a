/*
 * Decides per failure whether to pause and retry: only sharing, lock and access-denied errors
 * qualify, and each pause doubles up to a cap.
 */
#include "payload/patience.h"

#include <algorithm>

#include "framework/retrying_env.h"

bool CPatience::MayPass(DWORD nError) {
  return nError == ERROR_SHARING_VIOLATION || nError == ERROR_LOCK_VIOLATION || nError == ERROR_ACCESS_DENIED;
}

bool CPatience::WaitAfter(DWORD nError) {
  if (!MayPass(nError) || m_nWaitedMs >= RetryingEnv::kPatienceMs) {
    SetLastError(nError);
    return false;
  }
  m_nNextPauseMs = m_nNextPauseMs == 0 ? RetryingEnv::kFirstPauseMs
                                       : std::min(m_nNextPauseMs * 2, RetryingEnv::kLongestPauseMs);
  // Trims the last pause so the pauses never add up past kPatienceMs.
  int nPause = std::min(m_nNextPauseMs, RetryingEnv::kPatienceMs - m_nWaitedMs);
  Sleep(static_cast<DWORD>(nPause));
  m_nWaitedMs += nPause;
  SetLastError(nError);
  return true;
}
