// CSfxArchive: building an installer from a stub and the entry table.
#include "sfx/entry_name.h"
#include "sfx/sfx_archive.h"

namespace {

void PutLittleEndian32(unsigned char* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

void WriteUint32(CFile& output, uint32_t value) {
  unsigned char bytes[4];
  PutLittleEndian32(bytes, value);
  output.Write(bytes, 4);
}

// Writes the zero bytes, at most SFX_ALIGNMENT - 1 and pointed at by no
// record, that go between the last stream and the directory so that the
// file ends on a multiple of SFX_ALIGNMENT: a signer appends its certificate
// table on such a boundary, so the trailer then ends where the table begins.
void WriteAlignment(CFile& output, const SfxEntry* entries, int nEntries) {
  uint64_t nEnd = output.GetPosition() + SFX_TRAILER_SIZE;
  for (int i = 0; i < nEntries; ++i) {
    nEnd += SFX_RECORD_FIXED_SIZE + static_cast<uint64_t>(entries[i].m_strName.GetLength());
  }
  const unsigned char zeros[SFX_ALIGNMENT] = {};
  unsigned nPadding = static_cast<unsigned>((SFX_ALIGNMENT - nEnd % SFX_ALIGNMENT) % SFX_ALIGNMENT);
  if (nPadding != 0) output.Write(zeros, nPadding);
}

}  // namespace

bool CSfxArchive::AddFile(CString path, CString* pstrReason) {
  CString reason;
  SfxEntry candidate;
  if (m_bBusy) {
    reason = "the archive is busy with another operation";
  } else if (m_nEntries >= SFX_MAX_ENTRIES) {
    reason = "an archive holds at most 256 files";
  } else if (candidate.SetSource(path, m_pEnv, &reason)) {
    if (const char* fault = GetEntryNameFault(candidate.m_strName)) {
      reason = CString("its name ") + fault;
    } else {
      for (int i = 0; i < m_nEntries && reason.IsEmpty(); ++i) {
        if (IsSameEntryName(m_entries[i].m_strName, candidate.m_strName)) {
          reason = "its name is already taken by " + m_entries[i].m_strSourcePath;
        }
      }
    }
    if (reason.IsEmpty()) {
      m_entries[m_nEntries++] = candidate;
      return true;
    }
  }
  if (pstrReason != nullptr) *pstrReason = reason;
  return false;
}

int CSfxArchive::BuildFromStubFile(CString stub, CString output, SfxProgressFn callback, void* user) {
  if (m_bBusy) return SFX_ERR_BUSY;
  if (m_nEntries < 1) return SFX_ERR_EMPTY;
  BusyScope busy(&m_bBusy);
  BeginOperation();
  if (OsError error = m_pEnv->DuplicateFile(stub, output)) {
    AddFailure(CString(), output, "the stub " + stub + " cannot be copied there (" + m_pEnv->DescribeError(error) + ")");
    return SFX_ERR_COPY_STUB;
  }
  CFile file(m_pEnv);
  CFileException openError;
  if (!file.Open(output, CFile::modeWrite | CFile::shareDenyNone, &openError)) {
    AddFailure(CString(), output, openError.m_strReason);
    return SFX_ERR_WRITE_OUTPUT;
  }
  int result = SFX_ERR_WRITE_OUTPUT;
  try {
    file.SeekToEnd();
    result = WriteArchiveNow(file, callback, user);
    file.Close();
  } catch (const CFileException& failure) {
    AddFailure(CString(), failure.m_strFileName, failure.m_strReason);
    result = SFX_ERR_WRITE_OUTPUT;
  }
  return result == SFX_BUILD_COMPLETE ? SFX_OK : result;
}

int CSfxArchive::BuildFromResource(unsigned short id, CString output, SfxProgressFn callback, void* user) {
  if (m_bBusy) return SFX_ERR_BUSY;
  if (m_nEntries < 1) return SFX_ERR_EMPTY;
  BusyScope busy(&m_bBusy);
  BeginOperation();
  const void* stub = nullptr;
  size_t nStubSize = 0;
  if (!m_pEnv->FindLinkedResource(SFX_STUB_RESOURCE_TYPE, id, &stub, &nStubSize)) {
    AddFailure(CString(), output, "the program holds no stub resource of that id");
    return SFX_ERR_NO_STUB;
  }
  CFile file(m_pEnv);
  CFileException openError;
  if (!file.Open(output, CFile::modeWrite | CFile::modeCreate | CFile::shareDenyNone, &openError)) {
    AddFailure(CString(), output, openError.m_strReason);
    return SFX_ERR_WRITE_OUTPUT;
  }
  int result = SFX_ERR_WRITE_OUTPUT;
  try {
    if (nStubSize <= SFX_MAX_OFFSET) {
      file.Write(stub, static_cast<unsigned>(nStubSize));
      result = WriteArchiveNow(file, callback, user);
    } else {
      AddFailure(CString(), output, "would exceed 2 GiB: the stub alone is larger");
    }
    file.Close();
  } catch (const CFileException& failure) {
    AddFailure(CString(), failure.m_strFileName, failure.m_strReason);
    result = SFX_ERR_WRITE_OUTPUT;
  }
  return result == SFX_BUILD_COMPLETE ? SFX_OK : result;
}

int CSfxArchive::WriteArchive(CFile& output, SfxProgressFn callback, void* user) {
  if (m_bBusy) return SFX_ERR_BUSY;
  BusyScope busy(&m_bBusy);
  BeginOperation();
  return WriteArchiveNow(output, callback, user);
}

int CSfxArchive::CompressEntry(int index, CFile& output, SfxProgressFn callback, void* user) {
  if (m_bBusy) return SFX_ERR_BUSY;
  if (index < 0 || index >= m_nEntries) return SFX_ERR_BAD_INDEX;
  BusyScope busy(&m_bBusy);
  BeginOperation();
  try {
    return DeflateEntry(output, index, callback, user);
  } catch (const CFileException& failure) {
    AddFailure(m_entries[index].m_strName, failure.m_strFileName, failure.m_strReason);
    return SFX_ERR_WRITE_OUTPUT;
  }
}

void CSfxArchive::SetEntryLayout(int index, const SfxEntry& compressed, uint32_t nOffset) {
  m_entries[index].m_nSize = compressed.m_nSize;
  m_entries[index].m_nCompressedSize = compressed.m_nCompressedSize;
  m_entries[index].m_nOffset = nOffset;
}

int CSfxArchive::WriteDirectory(CFile& output) {
  if (m_bBusy) return SFX_ERR_BUSY;
  BusyScope busy(&m_bBusy);
  BeginOperation();
  return WriteDirectoryNow(output);
}

int CSfxArchive::WriteArchiveNow(CFile& output, SfxProgressFn callback, void* user) {
  try {
    for (int i = 0; i < m_nEntries; ++i) {
      int result = DeflateEntry(output, i, callback, user);
      if (result != SFX_OK) return result;
    }
  } catch (const CFileException& failure) {
    AddFailure(CString(), failure.m_strFileName, failure.m_strReason);
    return SFX_ERR_WRITE_OUTPUT;
  }
  return WriteDirectoryNow(output);
}

int CSfxArchive::WriteDirectoryNow(CFile& output) {
  try {
    WriteAlignment(output, m_entries, m_nEntries);
    for (int i = 0; i < m_nEntries; ++i) {
      const SfxEntry& entry = m_entries[i];
      WriteUint32(output, entry.m_nOffset);
      WriteUint32(output, entry.m_nSize);
      WriteUint32(output, entry.m_nCompressedSize);
      output.Write(entry.m_strName.GetString(), static_cast<unsigned>(entry.m_strName.GetLength()));
      WriteUint32(output, static_cast<uint32_t>(entry.m_strName.GetLength()));
    }
    WriteUint32(output, static_cast<uint32_t>(m_nEntries));
    output.Write(SFX_VERSION, SFX_VERSION_LENGTH);
    output.Write(SFX_MAGIC, SFX_MAGIC_LENGTH);
  } catch (const CFileException& failure) {
    AddFailure(CString(), failure.m_strFileName, failure.m_strReason);
    return SFX_ERR_WRITE_OUTPUT;
  }
  return SFX_BUILD_COMPLETE;
}
