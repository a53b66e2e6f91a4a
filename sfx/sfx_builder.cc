#include "sfx/sfx_builder.h"

#include "sfx/entry_name.h"
#include "sfx/little_endian.h"

namespace {

void WriteUint32(CFile& output, uint32_t value) {
  unsigned char bytes[4];
  PutLittleEndian32(bytes, value);
  output.Write(bytes, 4);
}

// Writes the zero bytes, at most SFX_ALIGNMENT - 1 and pointed at by no
// record, that go between the last stream and the directory so that the
// file ends on a multiple of SFX_ALIGNMENT: a signer appends its certificate
// table on such a boundary, so the trailer then ends where the table begins.
void WriteAlignment(CFile& output, const SfxEntryTable& table) {
  uint64_t nEnd = output.GetPosition() + SFX_TRAILER_SIZE;
  for (int i = 0; i < table.m_nEntries; ++i) {
    nEnd += SFX_RECORD_FIXED_SIZE + static_cast<uint64_t>(table.m_entries[i].m_strName.GetLength());
  }
  const unsigned char zeros[SFX_ALIGNMENT] = {};
  unsigned nPadding = static_cast<unsigned>((SFX_ALIGNMENT - nEnd % SFX_ALIGNMENT) % SFX_ALIGNMENT);
  if (nPadding != 0) output.Write(zeros, nPadding);
}

// The source's length and modification time, read from the file open in
// `source`.
Status TakeOpenSource(const CString& path, CFile& source, Env* env, SfxEntry* pEntry) {
  uint64_t nLength = 0;
  try {
    nLength = source.GetLength();
    pEntry->m_nSourceTime = source.GetModificationTime();
    pEntry->m_bSourceTimeKnown = true;
  } catch (const CFileException& failure) {
    return failure.GetStatus();
  }
  if (nLength > UINT32_MAX) return Status(Status::kInvalidArgument, path, "is 4 GiB or longer");
  pEntry->m_nSize = static_cast<uint32_t>(nLength);
  pEntry->m_strSourcePath = path;
  pEntry->m_strName = env->GetBareName(path);
  return Status::OK();
}

// Why a source held open since it was added is not the file it was then,
// now that it has been read through `source` (still open) and gave
// `nConsumed` bytes; empty when it is the same. Throws as CFile does.
CString FindSourceChange(const SfxEntry& entry, CFile& source, uint64_t nConsumed) {
  CString reason;
  if (nConsumed < entry.m_nSize) {
    reason.Format("ended before its size: it was %u bytes when it was opened and %llu could be read",
                  static_cast<unsigned>(entry.m_nSize), static_cast<unsigned long long>(nConsumed));
  } else if (nConsumed != entry.m_nSize || source.GetLength() != entry.m_nSize ||
             source.GetModificationTime() != entry.m_nSourceTime) {
    reason = "changed as it was read: its size or modification time is not what it was when it was opened";
  } else {
    return reason;
  }
  return reason + "; build again once it stays as it is";
}

}  // namespace

Status CSfxBuilder::AddFile(const CString& path, CFile* pSource) {
  if (m_pTable->m_nEntries >= SFX_MAX_ENTRIES) {
    return Status(Status::kInvalidArgument, path, "an archive holds at most 256 files");
  }
  SfxEntry candidate;
  Status status;
  if (pSource == nullptr) {
    status = candidate.TakeSource(path, m_pEnv);
  } else {
    status = pSource->TryOpen(path, CFile::modeRead);
    if (status.IsOk()) status = TakeOpenSource(path, *pSource, m_pEnv, &candidate);
  }
  if (!status.IsOk()) return status;
  if (const char* fault = GetEntryNameFault(candidate.m_strName)) {
    return Status(Status::kInvalidArgument, path, CString("its name ") + fault);
  }
  for (int i = 0; i < m_pTable->m_nEntries; ++i) {
    if (IsSameEntryName(m_pTable->m_entries[i].m_strName, candidate.m_strName)) {
      return Status(Status::kExists, path, "its name is already taken by " + m_pTable->m_entries[i].m_strSourcePath);
    }
  }
  m_pTable->m_entries[m_pTable->m_nEntries++] = candidate;
  return Status::OK();
}

Status CSfxBuilder::OpenSource(int index, CFile* pSource) const {
  return pSource->TryOpen(m_pTable->m_entries[index].m_strSourcePath, CFile::modeRead);
}

Status CSfxBuilder::CompressEntry(int index, CFile& source, CFile& output, const SfxProgressSink& sink) {
  SfxEntry& entry = m_pTable->m_entries[index];
  uint64_t nOffset = 0;
  try {
    nOffset = output.GetPosition();
  } catch (const CFileException& failure) {
    return failure.GetStatus();
  }
  if (nOffset > SFX_MAX_OFFSET) {
    return Status(Status::kInvalidArgument, output.GetFilePath(),
                  "would exceed 2 GiB: the stream of " + entry.m_strSourcePath + " would start beyond the limit");
  }
  sink.Send(SFX_CB_FILE_BEGIN, &entry);
  if (sink.IsCancelRequested()) return Status(Status::kInterrupted, entry.m_strSourcePath, "interrupted");
  entry.m_nOffset = static_cast<uint32_t>(nOffset);
  uint32_t nConsumed = 0, nProduced = 0;
  Status status = m_pTransfer->Deflate(source, output, sink, &nConsumed, &nProduced);
  try {
    if (status.IsOk() && entry.m_bSourceTimeKnown) {
      CString change = FindSourceChange(entry, source, nConsumed);
      if (!change.IsEmpty()) status = Status(Status::kDamaged, entry.m_strSourcePath, change);
    }
    source.Close();
  } catch (const CFileException& failure) {
    if (status.IsOk()) status = failure.GetStatus();
  }
  if (!status.IsOk()) return status;
  entry.m_nSize = nConsumed;
  entry.m_nCompressedSize = nProduced;
  sink.Send(SFX_CB_FILE_DONE, &entry);
  return status;
}

Status CSfxBuilder::WriteDirectory(CFile& output) const {
  try {
    WriteAlignment(output, *m_pTable);
    for (int i = 0; i < m_pTable->m_nEntries; ++i) {
      const SfxEntry& entry = m_pTable->m_entries[i];
      WriteUint32(output, entry.m_nOffset);
      WriteUint32(output, entry.m_nSize);
      WriteUint32(output, entry.m_nCompressedSize);
      output.Write(entry.m_strName.GetString(), static_cast<unsigned>(entry.m_strName.GetLength()));
      WriteUint32(output, static_cast<uint32_t>(entry.m_strName.GetLength()));
    }
    WriteUint32(output, static_cast<uint32_t>(m_pTable->m_nEntries));
    output.Write(SFX_VERSION, SFX_VERSION_LENGTH);
    output.Write(SFX_MAGIC, SFX_MAGIC_LENGTH);
  } catch (const CFileException& failure) {
    return failure.GetStatus();
  }
  return Status::OK();
}
