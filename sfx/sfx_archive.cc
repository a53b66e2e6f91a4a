// CSfxArchive: construction, the directory reader and the extractor.
#include "sfx/sfx_archive.h"

#include <cstring>
#include <stdexcept>

#include "sfx/entry_name.h"
#include "sfx/sfx_transfer.h"
#include "sfx/pe_certificate.h"

namespace {

uint32_t LittleEndian32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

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

}  // namespace

// The end of the archive held in memory, for the directory reader to parse:
// read in one piece from the end and, only when the records reach further
// back than that piece, in one more piece reaching as far back as the
// directory can. Positions count backward from the archive's end.
class CSfxArchive::DirectoryTail {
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
    *pnValue = LittleEndian32(bytes);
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

CSfxArchive::CSfxArchive(Env* env) : m_pEnv(env), m_pTransfer(new SfxTransferState) {
  m_strModulePath = m_pEnv->GetModulePath();
  m_strArchivePath = m_strModulePath;
}

CSfxArchive::~CSfxArchive() = default;

void CSfxArchive::ResetEntries() {
  if (m_bBusy) return;
  ClearTable();
}

void CSfxArchive::ClearTable() {
  for (SfxEntry& entry : m_entries) entry.Reset();
  m_nEntries = 0;
}

CString CSfxArchive::AddTrailingBackslash(CString folder) {
  if (folder.IsEmpty()) throw std::invalid_argument("CSfxArchive: the destination folder is empty");
  if (folder.GetAt(folder.GetLength() - 1) != '\\') folder += '\\';
  return folder;
}

void CSfxArchive::UseOpenArchive(CFile* pFile) {
  m_pOpenArchive = pFile;
  if (pFile != nullptr) m_strArchivePath = pFile->GetFilePath();
}

CFile* CSfxArchive::OpenArchive(CFile* pOwn) {
  if (m_pOpenArchive != nullptr) return m_pOpenArchive;
  CFileException openError;
  if (!pOwn->Open(m_strArchivePath, CFile::modeRead | CFile::shareDenyNone, &openError)) {
    AddFailure(CString(), m_strArchivePath, openError.m_strReason);
    return nullptr;
  }
  return pOwn;
}

void CSfxArchive::SetProgressCallback(SfxProgressFn callback, void* user) {
  m_pfnProgress = callback;
  m_pUser = user;
}

void CSfxArchive::RequestCancel() {
  if (m_bBusy) m_bCancelRequested = true;
}

void CSfxArchive::BeginOperation() {
  m_failures.clear();
  m_bCancelRequested = false;
}

void CSfxArchive::AddFailure(const CString& entry, const CString& path, const CString& reason) {
  m_failures.push_back(SfxFailure{entry, path, reason});
}

int CSfxArchive::ReadDirectory(CString path) {
  if (m_bBusy) return SFX_ERR_BUSY;
  BusyScope busy(&m_bBusy);
  BeginOperation();
  return ReadDirectoryNow(path);
}

// The trailer: the magic, the version and the entry count, at the end of
// `tail`. Returns SFX_OK with *pnCount set, or the refusal with *pstrReason
// saying why. File errors throw.
int CSfxArchive::ReadTrailer(DirectoryTail& tail, uint32_t* pnCount, CString* pstrReason) {
  const unsigned char* trailer = tail.Get(SFX_TRAILER_SIZE, SFX_TRAILER_SIZE);
  // Entry count, version, magic. A file too short for them has no trailer.
  if (trailer == nullptr || std::memcmp(trailer + 4 + SFX_VERSION_LENGTH, SFX_MAGIC, SFX_MAGIC_LENGTH) != 0) {
    *pstrReason = "is not an installer archive: it does not end in an archive trailer";
    return SFX_ERR_NOT_ARCHIVE;
  }
  if (std::memcmp(trailer + 4, SFX_VERSION, SFX_VERSION_LENGTH) != 0) {
    *pstrReason = "is not an installer archive of version " SFX_VERSION;
    return SFX_ERR_NOT_ARCHIVE;
  }
  *pnCount = LittleEndian32(trailer);
  if (*pnCount == 0) {
    *pstrReason = "is an installer archive without entries";
    return SFX_ERR_EMPTY;
  }
  if (*pnCount > SFX_MAX_ENTRIES) {
    pstrReason->Format("is not a sound installer archive: its directory claims %lu entries, more than 256",
                       static_cast<unsigned long>(*pnCount));
    return SFX_ERR_NOT_ARCHIVE;
  }
  return SFX_OK;
}

// Walks the `nCount` records of `tail` backward from the trailer, each from
// its end, into the table. Returns the number of bytes that directory and
// trailer take, or 0 with *pstrFault saying what is wrong. File errors
// throw.
uint64_t CSfxArchive::ReadRecords(DirectoryTail& tail, uint32_t nCount, CString* pstrFault) {
  tail.SetLimit(SFX_TRAILER_SIZE + uint64_t{nCount} * (SFX_RECORD_FIXED_SIZE + SFX_MAX_NAME_LENGTH));
  uint64_t nFromEnd = SFX_TRAILER_SIZE;
  for (int i = static_cast<int>(nCount) - 1; i >= 0; --i) {
    SfxEntry& entry = m_entries[i];
    uint32_t nNameLength = 0;
    nFromEnd += 4;
    if (!tail.GetUint32(nFromEnd, &nNameLength) || nNameLength > SFX_MAX_NAME_LENGTH) {
      pstrFault->Format("record %d of its directory has a name length beyond the file or above 1000 bytes", i);
      return 0;
    }
    nFromEnd += nNameLength;
    const unsigned char* name = tail.Get(nFromEnd + 12, 12 + nNameLength);
    if (name == nullptr) {
      pstrFault->Format("record %d of its directory reaches before the start of the file", i);
      return 0;
    }
    entry.m_nOffset = LittleEndian32(name);
    entry.m_nSize = LittleEndian32(name + 4);
    entry.m_nCompressedSize = LittleEndian32(name + 8);
    nFromEnd += 12;
    entry.m_strName = CString(reinterpret_cast<const char*>(name + 12), static_cast<int>(nNameLength));
    if (const char* nameFault = GetEntryNameFault(entry.m_strName)) {
      pstrFault->Format("the name of entry %d %s", i, nameFault);
      return 0;
    }
  }
  return nFromEnd;
}

// What the builder can never write: a stream at or beyond 2^31, one outside
// the space between the start of the file and the directory, two entries
// naming the same file. Empty when the `nCount` entries are sound.
CString CSfxArchive::FindLayoutFault(uint32_t nCount, uint64_t nDirectoryStart) const {
  CString fault;
  for (uint32_t i = 0; i < nCount && fault.IsEmpty(); ++i) {
    const SfxEntry& entry = m_entries[i];
    if (entry.m_nOffset > SFX_MAX_OFFSET) {
      fault.Format("the stream of entry %lu starts at or beyond 2 GiB", static_cast<unsigned long>(i));
    } else if (static_cast<uint64_t>(entry.m_nOffset) + entry.m_nCompressedSize > nDirectoryStart) {
      fault.Format("the stream of entry %lu reaches into the directory", static_cast<unsigned long>(i));
    }
    for (uint32_t j = 0; j < i && fault.IsEmpty(); ++j) {
      if (IsSameEntryName(m_entries[j].m_strName, entry.m_strName)) {
        fault.Format("entries %lu and %lu have the same name", static_cast<unsigned long>(j),
                     static_cast<unsigned long>(i));
      }
    }
  }
  return fault;
}

int CSfxArchive::ReadDirectoryNow(const CString& path) {
  ClearTable();
  if (m_pOpenArchive != nullptr && path == m_strArchivePath) return ReadDirectoryFrom(*m_pOpenArchive, path);
  CFile file(m_pEnv);
  CFileException openError;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, &openError)) {
    AddFailure(CString(), path, openError.m_strReason);
    return SFX_ERR_OPEN_ARCHIVE;
  }
  int result = ReadDirectoryFrom(file, path);
  if (result != SFX_OK) return result;
  try {
    file.Close();
  } catch (const CFileException& failure) {
    ClearTable();
    AddFailure(CString(), failure.m_strFileName, failure.m_strReason);
    return SFX_ERR_OPEN_ARCHIVE;
  }
  return SFX_OK;
}

// Reads the directory of the archive open in `file`, named `path`.
int CSfxArchive::ReadDirectoryFrom(CFile& file, const CString& path) {
  int result = SFX_OK;
  CString subject = path, reason;
  uint32_t nCount = 0;
  try {
    // A signed file's certificate table stands behind the archive.
    DirectoryTail tail(file, FindArchiveEnd(file, file.GetLength()));
    uint64_t nLength = tail.GetLength();
    result = ReadTrailer(tail, &nCount, &reason);
    if (result == SFX_OK) {
      CString fault;
      uint64_t nDirectoryAndTrailer = ReadRecords(tail, nCount, &fault);
      if (nDirectoryAndTrailer != 0) fault = FindLayoutFault(nCount, nLength - nDirectoryAndTrailer);
      if (!fault.IsEmpty()) {
        result = SFX_ERR_NOT_ARCHIVE;
        reason = "is not a sound installer archive: " + fault;
      }
    }
  } catch (const CFileException& failure) {
    result = SFX_ERR_OPEN_ARCHIVE;
    subject = failure.m_strFileName;
    reason = failure.m_strReason;
  }
  if (result != SFX_OK) {
    ClearTable();
    AddFailure(CString(), subject, reason);
    return result;
  }
  m_nEntries = static_cast<int>(nCount);
  return SFX_OK;
}

int CSfxArchive::ExtractAll(CString folder, SfxProgressFn callback, void* user) {
  if (m_bBusy) return SFX_ERR_BUSY;
  if (folder.IsEmpty()) AddTrailingBackslash(folder);  // throws
  BusyScope busy(&m_bBusy);
  BeginOperation();
  int result = ReadDirectoryNow(m_strArchivePath);
  if (result != SFX_OK) return result;
  SetProgressCallback(callback, user);
  std::vector<int> indices;
  for (int i = m_nEntries - 1; i >= 0; --i) indices.push_back(i);
  return ExtractNow(indices, folder);
}

int CSfxArchive::ExtractEntry(int index, CString folder) { return ExtractEntries(std::vector<int>{index}, folder); }

int CSfxArchive::ExtractEntries(const std::vector<int>& indices, CString folder) {
  if (m_bBusy) return SFX_ERR_BUSY;
  if (folder.IsEmpty()) AddTrailingBackslash(folder);  // throws
  BusyScope busy(&m_bBusy);
  BeginOperation();
  int result = ReadDirectoryNow(m_strArchivePath);
  if (result != SFX_OK) return result;
  for (int index : indices) {
    if (index < 0 || index >= m_nEntries) return SFX_ERR_BAD_INDEX;
  }
  return ExtractNow(indices, folder);
}

// Extracts the entries at `indices` from the archive file, open once for all
// of them.
int CSfxArchive::ExtractNow(const std::vector<int>& indices, const CString& folder) {
  CFile ownArchive(m_pEnv);
  CFile* pArchive = OpenArchive(&ownArchive);
  if (pArchive == nullptr) return SFX_ERR_OPEN_INPUT;
  CFile& archive = *pArchive;
  int nWriteFailures = 0, nDamaged = 0;
  for (int i : indices) {
    if (m_pfnProgress != nullptr) m_pfnProgress(SFX_CB_FILE_BEGIN, &m_entries[i], m_pUser);
    if (m_bCancelRequested) return SFX_ERR_CANCELLED;
    int result = InflateEntry(archive, i, folder);
    if (result == SFX_ERR_CANCELLED) return result;
    if (result == SFX_OK) {
      if (m_pfnProgress != nullptr) m_pfnProgress(SFX_CB_FILE_DONE, &m_entries[i], m_pUser);
      if (m_bCancelRequested) return SFX_ERR_CANCELLED;
    } else if (result == SFX_ERR_DAMAGED) {
      ++nDamaged;
    } else {
      ++nWriteFailures;
    }
  }
  if (nWriteFailures != 0) return SFX_ERR_WRITE_OUTPUT;
  return nDamaged != 0 ? SFX_ERR_DAMAGED : SFX_OK;
}
