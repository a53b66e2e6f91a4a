/*
 * Reads an archive's directory by walking backward from the end of the file: trailer first, then
 * each record from the last to the first. CBackwardReader keeps the running distance from the end,
 * and ReadEntries checks each value against the format's limits as soon as it is read.
 * ReadArchiveDirectory first checks that the file is a regular file long enough to hold the
 * trailer.
 */
#include "bench/archive_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const char kMagic[] = "!QORT_SFX!";
const char kVersion[] = "1.10";
// Magic (10 bytes) plus version (4) plus entry count (4).
const uint32_t kTrailerSize = 18;
const uint32_t kMaxEntries = 256;
const uint32_t kMaxNameLength = 1000;

// Bytes 01 02 00 00 give 0x0201, which is 513.
uint32_t LittleEndian32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Walks the directory backward from the end of the file: each field is read
// at a distance from the end that grows by the field's width.
class CBackwardReader {
 public:
  CBackwardReader(int fd, uint64_t nFileLength) : m_fd(fd), m_nFileLength(nFileLength) {}

  // Reads the `nCount` bytes that end `m_nConsumed` + `nCount` bytes before
  // the end of the file. Returns false with the reason when they lie before
  // the file's start or cannot be read.
  bool Take(void* buffer, uint32_t nCount, std::string* pstrReason) {
    // The check comes before the advance, so a failed Take leaves the position unchanged; the
    // 64-bit sum cannot overflow here.
    if (m_nConsumed + nCount > m_nFileLength) {
      *pstrReason = "the directory reaches before the start of the file";
      return false;
    }
    m_nConsumed += nCount;
    // The distance is advanced first and then used as the offset: in a 100-byte file, the first
    // Take of 10 reads bytes 90 to 99.
    ssize_t nRead = pread(m_fd, buffer, nCount, static_cast<off_t>(m_nFileLength - m_nConsumed));
    if (nRead != static_cast<ssize_t>(nCount)) {
      *pstrReason = nRead < 0 ? std::string("cannot be read (") + std::strerror(errno) + ")"
                              : std::string("changed while its directory was read");
      return false;
    }
    return true;
  }

  bool Take32(uint32_t* pnValue, std::string* pstrReason) {
    unsigned char bytes[4];
    if (!Take(bytes, sizeof bytes, pstrReason)) return false;
    *pnValue = LittleEndian32(bytes);
    return true;
  }

 private:
  int m_fd;
  uint64_t m_nFileLength;
  uint64_t m_nConsumed = 0;
};

bool ReadEntries(int fd, uint64_t nFileLength, std::vector<BenchEntry>* pEntries, std::string* pstrReason) {
  CBackwardReader reader(fd, nFileLength);
  // The version goes at [0..3] and the magic at [4..13]. The magic is read first because it lies
  // last in the file, and only 10 bytes are compared, which leaves out kMagic's terminating NUL.
  char trailerText[14];
  if (!reader.Take(trailerText + 4, 10, pstrReason)) return false;
  if (std::memcmp(trailerText + 4, kMagic, 10) != 0) {
    *pstrReason = "is not an installer archive (no trailer at its end)";
    return false;
  }
  if (!reader.Take(trailerText, 4, pstrReason)) return false;
  if (std::memcmp(trailerText, kVersion, 4) != 0) {
    *pstrReason = "is an archive of another format version";
    return false;
  }
  uint32_t nCount = 0;
  if (!reader.Take32(&nCount, pstrReason)) return false;
  if (nCount == 0 || nCount > kMaxEntries) {
    *pstrReason = nCount == 0 ? "holds no entries" : "holds more than 256 entries";
    return false;
  }
  // The last record in the file lies nearest the trailer, so it is read first and stored at index
  // nCount-1; the vector ends up ordered with index 0 first.
  pEntries->assign(nCount, BenchEntry());
  for (uint32_t i = nCount; i-- > 0;) {
    BenchEntry& entry = (*pEntries)[i];
    uint32_t nNameLength = 0;
    if (!reader.Take32(&nNameLength, pstrReason)) return false;
    // The length is checked before the resize, so a corrupt value cannot trigger a huge
    // allocation.
    if (nNameLength == 0 || nNameLength > kMaxNameLength) {
      *pstrReason = "entry " + std::to_string(i) + " has a name of " + std::to_string(nNameLength) +
                    " bytes (1 to 1000 allowed)";
      return false;
    }
    entry.m_strName.resize(nNameLength);
    // Fields come in reverse of the record layout: name, then compressed size, size and offset.
    if (!reader.Take(&entry.m_strName[0], nNameLength, pstrReason) ||
        !reader.Take32(&entry.m_nCompressedSize, pstrReason) || !reader.Take32(&entry.m_nSize, pstrReason) ||
        !reader.Take32(&entry.m_nOffset, pstrReason)) {
      return false;
    }
    // Only bare file names are allowed, so that no entry can name a place outside the destination
    // folder.
    if (entry.m_strName.find_first_of("/\\") != std::string::npos || entry.m_strName == "." ||
        entry.m_strName == "..") {
      *pstrReason = "entry " + std::to_string(i) + " has a name that is not a bare file name";
      return false;
    }
    // The sum is widened to 64 bits, so offset 0xFFFFFFF0 with size 0x20 is refused instead of
    // wrapping around to 0x10.
    if (static_cast<uint64_t>(entry.m_nOffset) + entry.m_nCompressedSize > nFileLength) {
      *pstrReason = "the stream of entry " + std::to_string(i) + " (" + entry.m_strName + ") lies outside the file";
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReadArchiveDirectory(int fd, const std::string& path, std::vector<BenchEntry>* pEntries,
                          std::string* pstrError) {
  struct stat status;
  std::string reason;
  if (fstat(fd, &status) != 0) {
    reason = std::string("cannot be examined (") + std::strerror(errno) + ")";
  } else if (!S_ISREG(status.st_mode)) {
    reason = "is not a regular file";
  } else if (static_cast<uint64_t>(status.st_size) < kTrailerSize) {
    reason = "is not an installer archive (shorter than its trailer)";
  } else if (ReadEntries(fd, static_cast<uint64_t>(status.st_size), pEntries, &reason)) {
    return true;
  }
  *pstrError = path + ": " + reason;
  return false;
}
