// The directory of an installer archive, read straight from its file for the
// benchmark's reference loops, without the archive engine: the loops must
// measure zlib and the system alone.
//
// The file: stub | entry streams | directory | trailer. Integers are 32-bit
// little-endian. Directory record i: stream offset, uncompressed size,
// compressed size, name (L bytes, no terminator), L. Trailer (the last 18
// bytes): entry count, "1.10", "!QORT_SFX!". The reader works backward from
// the end of the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BenchEntry {
  std::string m_strName;
  uint32_t m_nSize = 0;            // uncompressed
  uint32_t m_nCompressedSize = 0;  // length of the zlib stream
  uint32_t m_nOffset = 0;          // from the first byte of the file
};

// Reads the directory of the archive open as `fd` (named `path` in
// messages) into `pEntries`, index 0 first. Refuses a file that is no
// archive and a directory that breaks the format's limits (more than 256
// entries, a name longer than 1000 bytes or holding a path separator, a
// stream outside the file). Returns false with `pstrError` set to
// "PATH: reason" on any failure.
bool ReadArchiveDirectory(int fd, const std::string& path, std::vector<BenchEntry>* pEntries,
                          std::string* pstrError);
