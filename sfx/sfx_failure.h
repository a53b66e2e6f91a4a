// SfxFailure: one failure of an archive operation, for a message: what the
// archive object (GetFailures) and the replacement journal report to the
// installer's pages and to sfxpack.
#pragma once

#include "framework/status.h"
#include "framework/string.h"

// The entry it concerns (empty when none), the file it concerns and the
// reason in words, the system's own where the system reported it.
struct SfxFailure {
  CString m_strEntry;
  CString m_strPath;
  CString m_strReason;
};

// The failure `status` concerning `entry` (may be empty): the one place
// where a Status becomes an SfxFailure.
inline SfxFailure SfxFailureOf(const CString& entry, const Status& status) {
  return SfxFailure{entry, status.GetFile(), status.GetReason()};
}
