// SfxFailure: one failure of an archive operation, for a message.
#pragma once

#include "framework/string.h"

// The entry it concerns (empty when none), the file it concerns and the
// reason in words, the system's own where the system reported it.
struct SfxFailure {
  CString m_strEntry;
  CString m_strPath;
  CString m_strReason;
};
