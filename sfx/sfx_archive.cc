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

// Reads `count` bytes that end `fromEnd` bytes before the end of `file`.
// False when the file is too short for them or delivers fewer.
bool ReadBeforeEnd(CFile& file, uint64_t length, uint64_t fromEnd, void* buffer, unsigned count) {
  if (fromEnd > length) return false;
  file.Seek(static_cast<int64_t>(length - fromEnd), CFile::begin);
  return file.Read(buffer, count) == count;
}

bool ReadUint32BeforeEnd(CFile& file, uint64_t length, uint64_t fromEnd, uint32_t* pnValue) {
  unsigned char bytes[4];
  if (!ReadBeforeEnd(file, length, fromEnd, bytes, 4)) return false;
  *pnValue = LittleEndian32(bytes);
  return true;
}

}  // namespace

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

// The trailer: the magic, the version and the entry count, read backward
// from `nLength`. Returns SFX_OK with *pnCount set, or the refusal with
// *pstrReason saying why. File errors throw.
int CSfxArchive::ReadTrailer(CFile& file, uint64_t nLength, uint32_t* pnCount, CString* pstrReason) {
  char magic[SFX_MAGIC_LENGTH], version[SFX_VERSION_LENGTH];
  if (!ReadBeforeEnd(file, nLength, SFX_MAGIC_LENGTH, magic, SFX_MAGIC_LENGTH) ||
      std::memcmp(magic, SFX_MAGIC, SFX_MAGIC_LENGTH) != 0) {
    *pstrReason = "is not an installer archive: it does not end in an archive trailer";
    return SFX_ERR_NOT_ARCHIVE;
  }
  if (!ReadBeforeEnd(file, nLength, SFX_MAGIC_LENGTH + SFX_VERSION_LENGTH, version, SFX_VERSION_LENGTH) ||
      std::memcmp(version, SFX_VERSION, SFX_VERSION_LENGTH) != 0 ||
      !ReadUint32BeforeEnd(file, nLength, SFX_TRAILER_SIZE, pnCount)) {
    *pstrReason = "is not an installer archive of version " SFX_VERSION;
    return SFX_ERR_NOT_ARCHIVE;
  }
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

// Walks the `nCount` records backward from the trailer, each from its end,
// into the table. Returns the number of bytes that directory and trailer
// take, or 0 with *pstrFault saying what is wrong. File errors throw.
uint64_t CSfxArchive::ReadRecords(CFile& file, uint64_t nLength, uint32_t nCount, CString* pstrFault) {
  uint64_t nFromEnd = SFX_TRAILER_SIZE;
  char name[SFX_MAX_NAME_LENGTH];
  for (int i = static_cast<int>(nCount) - 1; i >= 0; --i) {
    SfxEntry& entry = m_entries[i];
    uint32_t nNameLength = 0;
    nFromEnd += 4;
    if (!ReadUint32BeforeEnd(file, nLength, nFromEnd, &nNameLength) || nNameLength > SFX_MAX_NAME_LENGTH) {
      pstrFault->Format("record %d of its directory has a name length beyond the file or above 1000 bytes", i);
      return 0;
    }
    nFromEnd += nNameLength;
    if (!ReadBeforeEnd(file, nLength, nFromEnd, name, nNameLength) ||
        !ReadUint32BeforeEnd(file, nLength, nFromEnd + 4, &entry.m_nCompressedSize) ||
        !ReadUint32BeforeEnd(file, nLength, nFromEnd + 8, &entry.m_nSize) ||
        !ReadUint32BeforeEnd(file, nLength, nFromEnd + 12, &entry.m_nOffset)) {
      pstrFault->Format("record %d of its directory reaches before the start of the file", i);
      return 0;
    }
    nFromEnd += 12;
    entry.m_strName = CString(name, static_cast<int>(nNameLength));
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
    uint64_t nLength = FindArchiveEnd(file, file.GetLength());
    result = ReadTrailer(file, nLength, &nCount, &reason);
    if (result == SFX_OK) {
      CString fault;
      uint64_t nDirectoryAndTrailer = ReadRecords(file, nLength, nCount, &fault);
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
