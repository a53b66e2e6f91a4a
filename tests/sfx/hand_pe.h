// HandPe: the few parts of a Windows program file that locating a signed
// installer's archive depends on, written straight from the PE format so
// that crafted security directories can be tried field by field.
#pragma once

#include <cstdint>
#include <string>

struct HandPeHeader {
  bool bPe32Plus = false;          // the optional header's kind: PE32 or PE32+
  uint32_t nNtHeadersOffset = 64;  // the DOS header's pointer to "PE\0\0"
  uint16_t nSections = 1;
  int nOptionalHeaderSize = -1;    // -1: the full size of the kind, 16 directories
  uint32_t nDirectoryCount = 16;   // NumberOfRvaAndSizes
  uint32_t nTableOffset = 0;       // security directory (entry 4): file offset
  uint32_t nTableSize = 0;         // and size of the certificate table
  uint16_t nMagic = 0;             // 0: the kind's own (0x10B, 0x20B)
};

// A stub of kHandPeStubSize bytes: a DOS header, the NT headers as `header`
// says (everything else zero), zero-filled section headers and zeros.
std::string HandPeStub(const HandPeHeader& header);
constexpr size_t kHandPeStubSize = 1024;

// One certificate table entry: its length, revision 2.0, type PKCS#7
// SignedData, then `data`, padded with zeros to a multiple of 8 bytes.
std::string CertificateEntry(const std::string& data);
