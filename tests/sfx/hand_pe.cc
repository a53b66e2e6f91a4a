#include "tests/sfx/hand_pe.h"

#include <cstdint>

#include "tests/sfx/hand_archive.h"

namespace {

void PutUint16(std::string* bytes, size_t at, uint16_t value) {
  (*bytes)[at] = static_cast<char>(value & 0xFF);
  (*bytes)[at + 1] = static_cast<char>(value >> 8);
}

void PutUint32(std::string* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>(value >> (8 * i));
}

}  // namespace

std::string HandPeStub(const HandPeHeader& header) {
  std::string stub(kHandPeStubSize, '\0');
  stub[0] = 'M';
  stub[1] = 'Z';
  PutUint32(&stub, 0x3C, header.nNtHeadersOffset);
  // Compared in 64 bits: a pointer near 4 GiB must not wrap around in a
  // 32-bit size_t and look as if it were inside the stub.
  if (uint64_t{header.nNtHeadersOffset} + 24 + 240 > stub.size()) return stub;  // outside the stub: the pointer alone
  size_t nt = header.nNtHeadersOffset;
  stub.replace(nt, 4, std::string("PE\0\0", 4));
  PutUint16(&stub, nt + 4, header.bPe32Plus ? 0x8664 : 0x014C);  // machine
  PutUint16(&stub, nt + 6, header.nSections);
  size_t nDirectories = header.bPe32Plus ? 112 : 96;
  int nOptionalSize =
      header.nOptionalHeaderSize >= 0 ? header.nOptionalHeaderSize : static_cast<int>(nDirectories + 16 * 8);
  PutUint16(&stub, nt + 20, static_cast<uint16_t>(nOptionalSize));
  size_t optional = nt + 24;
  PutUint16(&stub, optional, header.nMagic != 0 ? header.nMagic : header.bPe32Plus ? 0x20B : 0x10B);
  PutUint32(&stub, optional + nDirectories - 4, header.nDirectoryCount);
  PutUint32(&stub, optional + nDirectories + 4 * 8, header.nTableOffset);
  PutUint32(&stub, optional + nDirectories + 4 * 8 + 4, header.nTableSize);
  return stub;
}

std::string CertificateEntry(const std::string& data) {
  std::string entry;
  AppendUint32(&entry, static_cast<uint32_t>(8 + data.size()));
  entry += std::string("\x00\x02\x02\x00", 4);  // revision 0x0200, type 0x0002
  entry += data;
  entry.append((8 - entry.size() % 8) % 8, '\0');
  return entry;
}
