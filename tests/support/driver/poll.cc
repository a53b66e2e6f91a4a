/*
 * Evaluates a condition again and again, sleeping between tries, until it holds or the limit has
 * passed.
 */
#include "tests/support/driver/poll.h"

bool PollUntil(const std::function<bool()>& condition, DWORD nTimeoutMs, DWORD nIntervalMs) {
  const ULONGLONG nStart = GetTickCount64();
  for (;;) {
    if (condition()) return true;
    if (GetTickCount64() - nStart >= nTimeoutMs) return false;
    Sleep(nIntervalMs);
  }
}
