#include "sfx/sfx_reader.h"

#include <cstring>
#include <vector>

#include "sfx/entry_name.h"
#include "sfx/little_endian.h"
#include "sfx/pe_certificate.h"

namespace {

// How much of the file's end the directory reader takes in its first read:
// the trailer and a directory of 256 entries whose names average 240 bytes.
const unsigned kFirstTailRead = 64 * 1024;

// Reads exactly `count` bytes at the file's position. False when the file
// ends before; file errors throw.
bool ReadExactly(CFile& file, unsigned char* buffer, size_t count) {
  while (count != 0) {
    unsigned nAsk = count > 0x40000000u ? 0x40000000u : static_cast<unsigned>(count);
    unsigned nRead = file.Read(buffer, nAsk);
    if (nRead == 0) return false;
    buffer += nRead;
    count -= nRead;
  }
  return true;
}

// A directory that breaks the format, told of `path`.
Status Unsound(const CString& path, const CString& fault) {
  return Status(Status::kNotArchive, path, "is not a sound installer archive: " + fault);
}

}  // namespace

// The end of the archive held in memory, for the reader to parse: read in
// one piece from the end and, only when the records reach further back than
// that piece, in one more piece reaching as far back as the directory can.
// Positions count backward from the archive's end.
class CSfxReader::DirectoryTail {
 public:
  DirectoryTail(CFile& file, uint64_t nLength) : m_file(file), m_nLength(nLength) {}

  uint64_t GetLength() const { return m_nLength; }
  // The directory and trailer take at most `nBytes`: a read that must grow
  // the held piece takes everything up to there at once.
  void SetLimit(uint64_t nBytes) { m_nLimit = nBytes; }

  // The `count` bytes that end `fromEnd` bytes before the archive's end,
  // read in if they are not held yet; null when the file is too short for
  // them or ends early. File errors throw.
  const unsigned char* Get(uint64_t fromEnd, unsigned count) {
    if (fromEnd > m_nLength || count > fromEnd) return nullptr;
    if (fromEnd > m_bytes.size() && !Grow(fromEnd)) return nullptr;
    return m_bytes.data() + (m_bytes.size() - fromEnd);
  }

  bool GetUint32(uint64_t fromEnd, uint32_t* pnValue) {
    const unsigned char* bytes = Get(fromEnd, 4);
    if (bytes == nullptr) return false;
    *pnValue = ReadLittleEndian32(bytes);
    return true;
  }

 private:
  // Holds at least the last `fromEnd` bytes, read in one seek and one read.
  bool Grow(uint64_t fromEnd) {
    uint64_t nWant = m_bytes.empty() ? kFirstTailRead : m_nLimit;
    if (nWant < fromEnd) nWant = fromEnd;
    if (nWant > m_nLength) nWant = m_nLength;
    size_t nHeld = m_bytes.size(), nMissing = static_cast<size_t>(nWant - nHeld);
    std::vector<unsigned char> bytes(static_cast<size_t>(nWant));
    if (nHeld != 0) std::memcpy(bytes.data() + nMissing, m_bytes.data(), nHeld);
    m_file.Seek(static_cast<int64_t>(m_nLength - nWant), CFile::begin);
    if (!ReadExactly(m_file, bytes.data(), nMissing)) return false;
    m_bytes.swap(bytes);
    return true;
  }

  CFile& m_file;
  uint64_t m_nLength;
  uint64_t m_nLimit = 0;
  std::vector<unsigned char> m_bytes;  // the last m_bytes.size() bytes before m_nLength
};

Status CSfxReader::Read(CFile& file) {
  m_pTable->Clear();
  const CString path = file.GetFilePath();
  Status status;
  uint32_t nCount = 0;
  try {
    // A signed file's certificate table stands behind the archive.
    DirectoryTail tail(file, FindArchiveEnd(file, file.GetLength()));
    status = ReadTrailer(tail, path, &nCount);
    uint64_t nDirectoryAndTrailer = 0;
    if (status.IsOk()) status = ReadRecords(tail, path, nCount, &nDirectoryAndTrailer);
    if (status.IsOk()) status = CheckLayout(path, nCount, tail.GetLength() - nDirectoryAndTrailer);
  } catch (const CFileException& failure) {
    status = failure.GetStatus();
  }
  if (!status.IsOk()) {
    m_pTable->Clear();
    return status;
  }
  m_pTable->m_nEntries = static_cast<int>(nCount);
  return status;
}

// The trailer: the magic, the version and the entry count, at the end of
// `tail`. File errors throw.
Status CSfxReader::ReadTrailer(DirectoryTail& tail, const CString& path, uint32_t* pnCount) {
  const unsigned char* trailer = tail.Get(SFX_TRAILER_SIZE, SFX_TRAILER_SIZE);
  // Entry count, version, magic. A file too short for them has no trailer.
  if (trailer == nullptr || std::memcmp(trailer + 4 + SFX_VERSION_LENGTH, SFX_MAGIC, SFX_MAGIC_LENGTH) != 0) {
    return Status(Status::kNotArchive, path, "is not an installer archive: it does not end in an archive trailer");
  }
  if (std::memcmp(trailer + 4, SFX_VERSION, SFX_VERSION_LENGTH) != 0) {
    return Status(Status::kNotArchive, path, "is not an installer archive of version " SFX_VERSION);
  }
  *pnCount = ReadLittleEndian32(trailer);
  if (*pnCount == 0) return Status(Status::kEmpty, path, "is an installer archive without entries");
  if (*pnCount > SFX_MAX_ENTRIES) {
    CString reason;
    reason.Format("is not a sound installer archive: its directory claims %lu entries, more than 256",
                  static_cast<unsigned long>(*pnCount));
    return Status(Status::kNotArchive, path, reason);
  }
  return Status::OK();
}

// Walks the `nCount` records of `tail` backward from the trailer, each from
// its end, into the table; *pnDirectoryAndTrailer receives the bytes that
// directory and trailer take. File errors throw.
Status CSfxReader::ReadRecords(DirectoryTail& tail, const CString& path, uint32_t nCount,
                               uint64_t* pnDirectoryAndTrailer) {
  tail.SetLimit(SFX_TRAILER_SIZE + uint64_t{nCount} * (SFX_RECORD_FIXED_SIZE + SFX_MAX_NAME_LENGTH));
  uint64_t nFromEnd = SFX_TRAILER_SIZE;
  CString fault;
  for (int i = static_cast<int>(nCount) - 1; i >= 0; --i) {
    SfxEntry& entry = m_pTable->m_entries[i];
    uint32_t nNameLength = 0;
    nFromEnd += 4;
    if (!tail.GetUint32(nFromEnd, &nNameLength) || nNameLength > SFX_MAX_NAME_LENGTH) {
      fault.Format("record %d of its directory has a name length beyond the file or above 1000 bytes", i);
      return Unsound(path, fault);
    }
    nFromEnd += nNameLength;
    const unsigned char* name = tail.Get(nFromEnd + 12, 12 + nNameLength);
    if (name == nullptr) {
      fault.Format("record %d of its directory reaches before the start of the file", i);
      return Unsound(path, fault);
    }
    entry.m_nOffset = ReadLittleEndian32(name);
    entry.m_nSize = ReadLittleEndian32(name + 4);
    entry.m_nCompressedSize = ReadLittleEndian32(name + 8);
    nFromEnd += 12;
    entry.m_strName = CString(reinterpret_cast<const char*>(name + 12), static_cast<int>(nNameLength));
    if (const char* nameFault = GetEntryNameFault(entry.m_strName)) {
      fault.Format("the name of entry %d %s", i, nameFault);
      return Unsound(path, fault);
    }
  }
  *pnDirectoryAndTrailer = nFromEnd;
  return Status::OK();
}

// What the builder can never write: a stream at or beyond 2^31, one outside
// the space between the start of the file and the directory, two entries
// naming the same file.
Status CSfxReader::CheckLayout(const CString& path, uint32_t nCount, uint64_t nDirectoryStart) const {
  CString fault;
  for (uint32_t i = 0; i < nCount && fault.IsEmpty(); ++i) {
    const SfxEntry& entry = m_pTable->m_entries[i];
    if (entry.m_nOffset > SFX_MAX_OFFSET) {
      fault.Format("the stream of entry %lu starts at or beyond 2 GiB", static_cast<unsigned long>(i));
    } else if (static_cast<uint64_t>(entry.m_nOffset) + entry.m_nCompressedSize > nDirectoryStart) {
      fault.Format("the stream of entry %lu reaches into the directory", static_cast<unsigned long>(i));
    }
    for (uint32_t j = 0; j < i && fault.IsEmpty(); ++j) {
      if (IsSameEntryName(m_pTable->m_entries[j].m_strName, entry.m_strName)) {
        fault.Format("entries %lu and %lu have the same name", static_cast<unsigned long>(j),
                     static_cast<unsigned long>(i));
      }
    }
  }
  return fault.IsEmpty() ? Status::OK() : Unsound(path, fault);
}
