/*
 * Reset empties a slot; TakeSource opens the source exclusively, reads its length and closes it,
 * filling the entry only after every check passes, so a failure leaves it unchanged; SetSource
 * reduces that result to a bool.
 */
#include "sfx/sfx_entry.h"

#include "framework/file.h"

void SfxEntry::Reset() {
  m_strName.Empty();
  m_strSourcePath.Empty();
  m_nSize = 0;
  m_nCompressedSize = 0;
  m_nOffset = 0;
  m_bSourceTimeKnown = false;
  m_nSourceTime = 0;
}

bool SfxEntry::SetSource(const CString& path, Env* env) { return TakeSource(path, env).IsOk(); }

Status SfxEntry::TakeSource(const CString& path, Env* env) {
  CFile source(env);
  Status status = source.TryOpen(path, CFile::modeRead | CFile::shareExclusive);
  if (!status.IsOk()) return status;
  uint64_t nLength = 0;
  try {
    nLength = source.GetLength();
    source.Close();
  } catch (const CFileException& failure) {
    return failure.GetStatus();
  }
  // m_nSize is 32-bit, so a length of 2^32 bytes or more is refused here rather than truncated.
  if (nLength > UINT32_MAX) return Status(Status::kInvalidArgument, path, "is 4 GiB or longer");
  m_nSize = static_cast<uint32_t>(nLength);
  m_strSourcePath = path;
  m_strName = env->GetBareName(path);
  return Status::OK();
}
