/*
 * Builds and reshapes failure values: Explain wraps the reason, About swaps the file, and ToString
 * joins them for messages.
 */
#include "framework/status.h"

Status::Status(Kind kind, const CString& file, const CString& reason, long nSystemCode)
    : m_kind(kind), m_strFile(file), m_strReason(reason), m_nSystemCode(nSystemCode) {}

Status Status::Explain(const CString& what) const {
  if (IsOk()) return *this;
  // Kind, file and system code carry over, so callers still branch on the original kind.
  return Status(m_kind, m_strFile, what + " (" + m_strReason + ")", m_nSystemCode);
}

Status Status::About(const CString& file) const {
  Status other = *this;
  other.m_strFile = file;
  return other;
}

CString Status::ToString() const {
  if (IsOk()) return "OK";
  if (m_strFile.IsEmpty()) return m_strReason;
  return m_strFile + ": " + m_strReason;
}
