/*
 * Decides whether an open file can serve as an installer's stub by running checks in a fixed
 * order: the MZ signature, the PE offset stored in the DOS header, the PE signature there, the
 * optional header's magic, and finally the absence of archive magic at the archive end. The first
 * check that fails returns its reason, so later reads are made only on a file that passed the
 * earlier ones.
 */
#include "tools/stub_file.h"

#include <cstring>

#include "sfx/little_endian.h"
#include "sfx/pe_certificate.h"
#include "sfx/sfx_format.h"

namespace {

const uint64_t kPeOffsetField = 0x3C;  // where the DOS header names the PE header
const uint64_t kFileHeaderSize = 20;   // the PE file header behind the signature
const uint16_t kPe32Magic = 0x10B;
const uint16_t kPe32PlusMagic = 0x20B;

// Reads `count` bytes at `offset`; false when the file ends before them.
bool ReadAt(CFile& file, uint64_t nLength, uint64_t offset, void* buffer, unsigned count) {
  // Written as a subtraction so that offset plus count cannot overflow. With nLength 100, offset
  // 98 and count 4, only 2 bytes remain and the read is refused.
  if (offset > nLength || nLength - offset < count) return false;
  file.Seek(static_cast<int64_t>(offset), CFile::begin);
  return file.Read(buffer, count) == count;
}

}  // namespace

CString FindStubFault(CFile& file, uint64_t nLength) {
  unsigned char bytes[4] = {};
  if (!ReadAt(file, nLength, 0, bytes, 2) || std::memcmp(bytes, "MZ", 2) != 0) {
    return "is no Windows program (it does not start with MZ)";
  }
  if (!ReadAt(file, nLength, kPeOffsetField, bytes, 4)) return "is no Windows program (its DOS header is cut short)";
  uint64_t nPeOffset = ReadLittleEndian32(bytes);
  unsigned char signature[4] = {};
  if (!ReadAt(file, nLength, nPeOffset, signature, 4) || std::memcmp(signature, "PE\0\0", 4) != 0) {
    return "is no Windows program (it has no PE header)";
  }
  // The optional header's magic follows the 4-byte signature and the 20-byte file header. With the
  // PE header at 0x80, it is read at 0x98.
  if (!ReadAt(file, nLength, nPeOffset + 4 + kFileHeaderSize, bytes, 2) ||
      (ReadLittleEndian16(bytes) != kPe32Magic && ReadLittleEndian16(bytes) != kPe32PlusMagic)) {
    return "is no Windows program (its PE header has no optional header of PE32 or PE32+)";
  }
  uint64_t nEnd = FindArchiveEnd(file, nLength);
  char magic[SFX_MAGIC_LENGTH] = {};
  // The size check keeps nEnd minus the magic length from running below zero before the bytes just
  // ahead of the archive end are compared.
  if (nEnd >= SFX_TRAILER_SIZE && ReadAt(file, nLength, nEnd - SFX_MAGIC_LENGTH, magic, SFX_MAGIC_LENGTH) &&
      std::memcmp(magic, SFX_MAGIC, SFX_MAGIC_LENGTH) == 0) {
    return "is an installer, not a stub (it carries an archive of its own; take the stub without its payload)";
  }
  return CString();
}
