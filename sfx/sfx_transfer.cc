// CSfxArchive: moving one entry between a file and a zlib stream through
// the two fixed buffers, with progress reports per step.
#include <cstring>

#include "sfx/entry_name.h"
#include "sfx/replacement_journal.h"
#include "sfx/sfx_archive.h"
#include "sfx/sfx_transfer.h"

namespace {

// Ends a zlib stream (inflateEnd or deflateEnd) when the transfer that
// initialised it leaves, however it leaves.
class ZStreamGuard {
 public:
  ZStreamGuard(z_stream* pStream, int (*pfnEnd)(z_stream*)) : m_pStream(pStream), m_pfnEnd(pfnEnd) {}
  ~ZStreamGuard() { m_pfnEnd(m_pStream); }
  ZStreamGuard(const ZStreamGuard&) = delete;
  ZStreamGuard& operator=(const ZStreamGuard&) = delete;

 private:
  z_stream* m_pStream;
  int (*m_pfnEnd)(z_stream*);
};

// Removes a temporary file that did not make it into place when it goes.
// Declare it before the file object, so that the file is closed first.
class TemporaryFileGuard {
 public:
  explicit TemporaryFileGuard(Env* env) : m_pEnv(env) {}
  ~TemporaryFileGuard() {
    if (!m_strPath.IsEmpty()) m_pEnv->RemoveFile(m_strPath);
  }
  // The file at `path` is this run's to remove.
  void Guard(const CString& path) { m_strPath = path; }
  // It made it into place: nothing to remove.
  void Release() { m_strPath.Empty(); }
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

 private:
  Env* m_pEnv;
  CString m_strPath;
};

// How many names CreateTemporaryFile tries before it gives up.
const int kTemporaryNameTries = 100;

}  // namespace

int CSfxArchive::GetTemporaryNameLength() {
  return CReplacementJournal::TemporaryName(kTemporaryNameTries - 1).GetLength();
}

bool CSfxArchive::SetStepSize(unsigned nBytes) {
  if (m_bBusy || nBytes == 0) return false;
  m_pTransfer->SetStepSize(nBytes);
  return true;
}

unsigned CSfxArchive::FillInput(CFile& input) {
  SfxTransferState& t = *m_pTransfer;
  if (t.m_stream.avail_in == 0) {
    unsigned nAsk = t.m_nStepSize;
    if (t.m_nInputLeft != 0 && t.m_nInputLeft < nAsk) nAsk = static_cast<unsigned>(t.m_nInputLeft);
    unsigned nRead = input.Read(t.m_pInBuf, nAsk);
    t.m_nInputLeft = nRead < t.m_nInputLeft ? t.m_nInputLeft - nRead : 0;
    t.m_stream.next_in = t.m_pInBuf;
    t.m_stream.avail_in = nRead;
  }
  return t.m_stream.avail_in;
}

unsigned CSfxArchive::FlushOutput(CFile& output) {
  SfxTransferState& t = *m_pTransfer;
  unsigned nPending = t.m_nStepSize - t.m_stream.avail_out;
  if (nPending != 0) {
    output.Write(t.m_pOutBuf, nPending);
    t.m_stream.next_out = t.m_pOutBuf;
    t.m_stream.avail_out = t.m_nStepSize;
  }
  return nPending;
}

int CSfxArchive::GetPercent() const {
  return ComputePercent(m_pTransfer->m_nProgressTotal, static_cast<uint32_t>(m_pTransfer->m_stream.total_in));
}

int CSfxArchive::ComputePercent(uint32_t nTotal32, uint32_t nDone32) {
  uint64_t nTotal = nTotal32, nDone = nDone32;
  if (nTotal == 0) return 100;
  uint64_t nPercent = nTotal > 10000000 ? nDone / (nTotal / 100) : nDone * 100 / nTotal;
  return nPercent > 100 ? 100 : static_cast<int>(nPercent);
}

bool CSfxArchive::ReportProgress(SfxProgressFn callback, void* user) {
  if (callback != nullptr) {
    int32_t nPercent = GetPercent();
    callback(SFX_CB_PROGRESS, &nPercent, user);
  }
  return m_bCancelRequested;
}

bool CSfxArchive::CreateTemporaryFile(const CString& folder, const SfxEntry& entry, CFile* pFile, CString* pstrPath) {
  CFileException lastError;
  for (int n = 0; n < kTemporaryNameTries; ++n) {
    CString name = CReplacementJournal::TemporaryName(n);
    bool bTaken = false;
    for (int i = 0; i < m_nEntries && !bTaken; ++i) bTaken = IsSameEntryName(m_entries[i].m_strName, name);
    if (bTaken) continue;
    *pstrPath = m_pEnv->JoinPath(folder, name);
    // Env's open flags extend CFile's: two enums, one set of bits.
    // NOLINTNEXTLINE(bugprone-suspicious-enum-usage)
    if (pFile->Open(*pstrPath, CFile::modeWrite | Env::kCreateNew | CFile::shareDenyNone, &lastError)) return true;
    // Only a name already in use is worth another try. The open's own error
    // says so even when another extraction into the same folder has renamed
    // its file away since; a folder of that name may give another error.
    FileIdentity identity;
    if (!IsNameInUse(lastError.m_lOsError) && m_pEnv->GetPathIdentity(*pstrPath, &identity) != 0) break;
  }
  AddFailure(entry.m_strName, lastError.m_strFileName.IsEmpty() ? folder : lastError.m_strFileName,
             lastError.m_strReason.IsEmpty() ? CString("no temporary file can be made there") : lastError.m_strReason);
  return false;
}

int CSfxArchive::InflateEntry(CFile& archive, int index, const CString& folder) {
  SfxEntry& entry = m_entries[index];
  CString finalPath = m_pEnv->JoinPath(folder, entry.m_strName);
  try {
    FileIdentity target;
    if (m_pEnv->GetPathIdentity(finalPath, &target) == 0 && target == archive.GetIdentity()) {
      AddFailure(entry.m_strName, finalPath, "is the archive being read, which the entry would replace");
      return SFX_ERR_WRITE_OUTPUT;
    }
  } catch (const CFileException&) {
    // An archive whose identity cannot be read cannot be the target either:
    // renaming over an open file of that system fails by itself.
  }

  TemporaryFileGuard temporary(m_pEnv);
  CFile output(m_pEnv);
  CString temporaryPath;
  if (!CreateTemporaryFile(folder, entry, &output, &temporaryPath)) return SFX_ERR_WRITE_OUTPUT;
  temporary.Guard(temporaryPath);
  int result = SFX_OK;
  try {
    result = InflateInto(archive, entry, output);
    output.Close();
  } catch (const CFileException& failure) {
    AddFailure(entry.m_strName, failure.m_strFileName, failure.m_strReason);
    return SFX_ERR_WRITE_OUTPUT;
  }
  if (result == SFX_ERR_DAMAGED) {
    AddFailure(entry.m_strName, m_strArchivePath,
               "is damaged: its data does not decompress to the recorded size and checksum");
  }
  if (result != SFX_OK) return result;  // the guard removes the closed temporary file
  CString failedPath = finalPath;
  OsError error = m_pJournal != nullptr ? m_pJournal->PutInPlace(temporaryPath, finalPath, &failedPath)
                                        : m_pEnv->RenameFile(temporaryPath, finalPath);
  if (error != 0) {
    AddFailure(entry.m_strName, failedPath, "cannot be replaced (" + m_pEnv->DescribeError(error) + ")");
    return SFX_ERR_WRITE_OUTPUT;
  }
  temporary.Release();
  return SFX_OK;
}

int CSfxArchive::InflateInto(CFile& archive, const SfxEntry& entry, CFile& output) {
  SfxTransferState& t = *m_pTransfer;
  z_stream& stream = t.m_stream;
  archive.Seek(entry.m_nOffset, CFile::begin);
  stream.avail_in = 0;
  stream.next_out = t.m_pOutBuf;
  stream.avail_out = t.m_nStepSize;
  t.m_nProgressTotal = entry.m_nCompressedSize;
  t.m_nInputLeft = entry.m_nCompressedSize;
  if (inflateInit(&stream) != Z_OK) return SFX_ERR_DAMAGED;
  ZStreamGuard end(&stream, inflateEnd);

  // One inflate step per piece of input or of output. Once the archive
  // has no more input, a step still delivers what the library holds, and
  // answers Z_BUF_ERROR when nothing is left: the stream was cut short.
  // Stepping stops as soon as more than the recorded size came out.
  uint64_t nWritten = 0;
  int status = Z_OK;
  for (;;) {
    FillInput(archive);
    status = inflate(&stream, Z_NO_FLUSH);
    nWritten += FlushOutput(output);
    if (status != Z_OK || nWritten > entry.m_nSize) break;
    if (ReportProgress(m_pfnProgress, m_pUser)) return SFX_ERR_CANCELLED;
  }
  // Z_STREAM_END with exactly the recorded size is the only good end;
  // every error (damaged data, a wrong Adler-32, a stream cut short) and
  // every other size means the entry is not intact.
  return status == Z_STREAM_END && nWritten == entry.m_nSize ? SFX_OK : SFX_ERR_DAMAGED;
}

int CSfxArchive::DeflateEntry(CFile& output, int index, SfxProgressFn callback, void* user) {
  SfxEntry& entry = m_entries[index];
  uint64_t nOffset = output.GetPosition();
  if (nOffset > SFX_MAX_OFFSET) {
    AddFailure(entry.m_strName, output.GetFilePath(),
               "would exceed 2 GiB: the stream of " + entry.m_strSourcePath + " would start beyond the limit");
    return SFX_ERR_WRITE_OUTPUT;
  }
  CFile source(m_pEnv);
  CFileException openError;
  if (!source.Open(entry.m_strSourcePath, CFile::modeRead | CFile::shareDenyNone, &openError)) {
    AddFailure(entry.m_strName, entry.m_strSourcePath, openError.m_strReason);
    return SFX_ERR_OPEN_INPUT;
  }
  if (callback != nullptr) callback(SFX_CB_FILE_BEGIN, &entry, user);
  if (m_bCancelRequested) return SFX_ERR_CANCELLED;
  entry.m_nOffset = static_cast<uint32_t>(nOffset);

  SfxTransferState& t = *m_pTransfer;
  z_stream& stream = t.m_stream;
  stream.avail_in = 0;
  stream.next_out = t.m_pOutBuf;
  stream.avail_out = t.m_nStepSize;
  t.m_nProgressTotal = static_cast<uint32_t>(source.GetLength());
  t.m_nInputLeft = 0;
  if (deflateInit(&stream, SFX_ZLIB_LEVEL) != Z_OK) {
    AddFailure(entry.m_strName, entry.m_strSourcePath, "the compressor cannot start (out of memory)");
    return SFX_ERR_WRITE_OUTPUT;
  }
  ZStreamGuard end(&stream, deflateEnd);

  // One deflate step per piece of input or of output; once the source is
  // read to its end, the steps finish the stream. The source is closed as
  // soon as it is read: nothing more is taken from it.
  uint64_t nConsumed = 0, nProduced = 0;
  int flush = Z_NO_FLUSH;
  int status = Z_OK;
  do {
    if (flush == Z_NO_FLUSH && FillInput(source) == 0) {
      flush = Z_FINISH;
      source.Close();
    }
    unsigned nAvailable = stream.avail_in;
    status = deflate(&stream, flush);
    nConsumed += nAvailable - stream.avail_in;
    nProduced += FlushOutput(output);
    if (status != Z_OK && status != Z_STREAM_END) {
      AddFailure(entry.m_strName, entry.m_strSourcePath, "the compressor failed");
      return SFX_ERR_WRITE_OUTPUT;
    }
    if (nConsumed > UINT32_MAX) {
      AddFailure(entry.m_strName, entry.m_strSourcePath, "grew to 4 GiB or more while it was being read");
      return SFX_ERR_WRITE_OUTPUT;
    }
    if (flush == Z_NO_FLUSH && ReportProgress(callback, user)) return SFX_ERR_CANCELLED;
  } while (status != Z_STREAM_END);
  if (nProduced > UINT32_MAX) {
    AddFailure(entry.m_strName, entry.m_strSourcePath, "compresses to 4 GiB or more");
    return SFX_ERR_WRITE_OUTPUT;
  }
  entry.m_nSize = static_cast<uint32_t>(nConsumed);
  entry.m_nCompressedSize = static_cast<uint32_t>(nProduced);
  if (callback != nullptr) callback(SFX_CB_FILE_DONE, &entry, user);
  return SFX_OK;
}
