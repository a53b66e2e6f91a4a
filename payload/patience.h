// CPatience: how long the uninstaller waits out the brief holds that other
// programs put on the files and folders it opens, renames and removes. On
// Windows, on-access scanners, the search indexer and backup tools open
// each new or changed file for a moment, often sharing nothing; a call that
// meets such a hold fails with a sharing or lock violation or is refused
// (access denied). One CPatience is spent on one item: each failed call
// pauses, backing off as RetryingEnv (framework/retrying_env.h) does, from
// kFirstPauseMs doubling up to kLongestPauseMs, until kPatienceMs have
// passed in pauses for that item; only then does the failure count.
// Windows only.
#pragma once

#include <windows.h>

class CPatience {
 public:
  // True when a call that failed with `nError` may pass once a hold ends.
  static bool MayPass(DWORD nError);

  // After a call that failed with `nError`: pauses and returns true when
  // the failure may pass and patience is left (the call is then to be made
  // again); returns false at once otherwise. The thread's last error is
  // `nError` afterwards either way.
  bool WaitAfter(DWORD nError);

 private:
  int m_nWaitedMs = 0;
  int m_nNextPauseMs = 0;
};
