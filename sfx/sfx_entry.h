// SfxEntry: one slot of the archive's entry table.
#pragma once

#include <cstdint>

#include "framework/env.h"
#include "framework/status.h"
#include "framework/string.h"

class SfxEntry {
 public:
  // Empties both texts and sets the sizes and the offset to 0, so that a
  // reset slot holds nothing of an earlier entry.
  void Reset();

  // Takes the file at `path` as this entry's source: opens it for reading,
  // not shared, and records its length, the path and the bare name (the
  // part after the last folder separator, see Env::GetBareName). Returns
  // false, leaving the entry unchanged, when the file cannot be opened or is
  // 4 GiB or longer (its size would not fit). TakeSource does the same and
  // says why it failed.
  bool SetSource(const CString& path, Env* env = Env::Default());
  Status TakeSource(const CString& path, Env* env);

  CString m_strName;        // bare file name; the output file's name
  CString m_strSourcePath;  // full source path; set only when building
  uint32_t m_nSize = 0;            // uncompressed size
  uint32_t m_nCompressedSize = 0;  // length of the entry's zlib stream
  uint32_t m_nOffset = 0;          // absolute position of the stream in the archive file
  // Set only when building from a source held open since AddFile: its
  // modification time when it was opened (EnvFile::GetModificationTime),
  // which the compression checks once it has read the source.
  bool m_bSourceTimeKnown = false;
  uint64_t m_nSourceTime = 0;
};
