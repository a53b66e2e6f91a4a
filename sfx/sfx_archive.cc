// CSfxArchive: the front over the reader, the extractor and the builder.
#include "sfx/sfx_archive.h"

#include <stdexcept>

#include "sfx/sfx_builder.h"
#include "sfx/sfx_extractor.h"
#include "sfx/sfx_reader.h"

namespace {

// Thrown as std::invalid_argument by AddTrailingBackslash and by the extract methods when given an
// empty folder.
const char kEmptyFolder[] = "CSfxArchive: the destination folder is empty";

}  // namespace

CSfxArchive::CSfxArchive(Env* env) : m_pEnv(env) {
  m_strModulePath = m_pEnv->GetModulePath();
  // Until SetArchivePath or UseOpenArchive changes it, the archive read is the running executable
  // itself.
  m_strArchivePath = m_strModulePath;
}

CSfxArchive::~CSfxArchive() = default;

// For example, a kDamaged status from an extraction step passed SFX_ERR_WRITE_OUTPUT yields
// SFX_ERR_DAMAGED, while a kNotFound yields the step code. Every outcome except success and
// cancellation adds one failure.
int CSfxArchive::ResultOf(const Status& status, int nStepCode, const CString& entry) {
  if (status.IsOk()) return SFX_OK;
  if (status.Is(Status::kInterrupted)) return SFX_ERR_CANCELLED;  // asked for: no failure
  m_failures.push_back(SfxFailureOf(entry, status));
  switch (status.GetKind()) {
    case Status::kNotArchive:
      return SFX_ERR_NOT_ARCHIVE;
    case Status::kEmpty:
      return SFX_ERR_EMPTY;
    case Status::kDamaged:
      return SFX_ERR_DAMAGED;
    default:
      return nStepCode;
  }
}

void CSfxArchive::BeginOperation() {
  m_failures.clear();
  m_bCancelRequested = false;
}

SfxProgressSink CSfxArchive::MakeSink(SfxProgressFn callback, void* user) const {
  SfxProgressSink sink;
  sink.m_pfnCallback = callback;
  sink.m_pUser = user;
  // The sink holds a pointer to the flag rather than a copy, so a RequestCancel made from the
  // callback during the operation is seen by the reader, extractor and builder.
  sink.m_pbCancelRequested = &m_bCancelRequested;
  return sink;
}

void CSfxArchive::ResetEntries() {
  if (m_bBusy) return;
  m_table.Clear();
}

CString CSfxArchive::AddTrailingBackslash(CString folder) {
  if (folder.IsEmpty()) throw std::invalid_argument(kEmptyFolder);
  // "C:\out" becomes "C:\out\"; "C:\out\" is returned unchanged.
  if (folder.GetAt(folder.GetLength() - 1) != '\\') folder += '\\';
  return folder;
}

void CSfxArchive::UseOpenArchive(CFile* pFile) {
  m_pOpenArchive = pFile;
  // Null leaves m_strArchivePath at the last open file's path rather than restoring the module
  // path.
  if (pFile != nullptr) m_strArchivePath = pFile->GetFilePath();
}

void CSfxArchive::SetProgressCallback(SfxProgressFn callback, void* user) {
  m_pfnProgress = callback;
  m_pUser = user;
}

void CSfxArchive::RequestCancel() {
  // A request made while idle is dropped, so it cannot cancel the next operation; BeginOperation
  // clears the flag as well.
  if (m_bBusy) m_bCancelRequested = true;
}

bool CSfxArchive::SetStepSize(unsigned nBytes) {
  if (m_bBusy || nBytes == 0) return false;
  m_transfer.SetStepSize(nBytes);
  return true;
}

int CSfxArchive::ComputePercent(uint32_t nTotal, uint32_t nDone) { return CSfxTransfer::ComputePercent(nTotal, nDone); }

int CSfxArchive::GetTemporaryNameLength() { return CSfxExtractor::GetTemporaryNameLength(); }

// --- reading ---------------------------------------------------------------

int CSfxArchive::ReadDirectory(CString path) {
  // The busy check comes before BusyScope and BeginOperation, so a call nested in a callback
  // changes neither the flags nor the running operation's failures.
  if (m_bBusy) return SFX_ERR_BUSY;
  BusyScope busy(&m_bBusy);
  BeginOperation();
  return ReadDirectoryNow(path);
}

int CSfxArchive::ReadDirectoryNow(const CString& path) {
  CSfxReader reader(&m_table);
  // The open file is used only when `path` is exactly the archive path string.
  if (m_pOpenArchive != nullptr && path == m_strArchivePath) {
    return ResultOf(reader.Read(*m_pOpenArchive), SFX_ERR_OPEN_ARCHIVE);
  }
  m_table.Clear();
  CFile file(m_pEnv);
  Status status = file.TryOpen(path, CFile::modeRead);
  if (status.IsOk()) status = reader.Read(file);
  if (status.IsOk()) {
    try {
      // Close is called explicitly so that its failure is reported, and the table is cleared so
      // that every non-OK result leaves it empty.
      file.Close();
    } catch (const CFileException& failure) {
      m_table.Clear();
      status = failure.GetStatus();
    }
  }
  return ResultOf(status, SFX_ERR_OPEN_ARCHIVE);
}

// --- extracting ------------------------------------------------------------

CFile* CSfxArchive::OpenArchive(CFile* pOwn) {
  if (m_pOpenArchive != nullptr) return m_pOpenArchive;
  Status status = pOwn->TryOpen(m_strArchivePath, CFile::modeRead);
  if (status.IsOk()) return pOwn;
  ResultOf(status, SFX_ERR_OPEN_INPUT);
  return nullptr;
}

int CSfxArchive::ExtractAll(CString folder, SfxProgressFn callback, void* user) {
  if (m_bBusy) return SFX_ERR_BUSY;
  if (folder.IsEmpty()) throw std::invalid_argument(kEmptyFolder);
  BusyScope busy(&m_bBusy);
  BeginOperation();
  // The directory is read again each time so the table matches the archive file being extracted
  // from.
  int result = ReadDirectoryNow(m_strArchivePath);
  if (result != SFX_OK) return result;
  SetProgressCallback(callback, user);
  std::vector<int> indices;
  // With three entries the order is 2, 1, 0.
  for (int i = m_table.m_nEntries - 1; i >= 0; --i) indices.push_back(i);
  return ExtractNow(indices, folder);
}

int CSfxArchive::ExtractEntry(int index, CString folder) { return ExtractEntries(std::vector<int>{index}, folder); }

int CSfxArchive::ExtractEntries(const std::vector<int>& indices, CString folder) {
  if (m_bBusy) return SFX_ERR_BUSY;
  if (folder.IsEmpty()) throw std::invalid_argument(kEmptyFolder);
  BusyScope busy(&m_bBusy);
  BeginOperation();
  int result = ReadDirectoryNow(m_strArchivePath);
  if (result != SFX_OK) return result;
  // Every index is checked before any extraction, so one bad index means nothing is written.
  for (int index : indices) {
    if (index < 0 || index >= m_table.m_nEntries) return SFX_ERR_BAD_INDEX;
  }
  return ExtractNow(indices, folder);
}

// Extracts the entries at `indices` from the archive file, open once for all
// of them. A failed entry does not stop the others.
int CSfxArchive::ExtractNow(const std::vector<int>& indices, const CString& folder) {
  // ownArchive lives for the whole loop, so the archive is opened once for all entries and closed
  // on return.
  CFile ownArchive(m_pEnv);
  CFile* pArchive = OpenArchive(&ownArchive);
  if (pArchive == nullptr) return SFX_ERR_OPEN_INPUT;
  CSfxExtractor extractor(m_pEnv, &m_transfer);
  extractor.SetReplacementJournal(m_pJournal);
  SfxProgressSink sink = MakeSink(m_pfnProgress, m_pUser);
  int nWriteFailures = 0, nDamaged = 0;
  for (int i : indices) {
    SfxEntry& entry = m_table.m_entries[i];
    sink.Send(SFX_CB_FILE_BEGIN, &entry);
    // Cancellation is checked after each callback, which is where RequestCancel is expected to be
    // called.
    if (m_bCancelRequested) return SFX_ERR_CANCELLED;
    int result = ResultOf(extractor.Extract(*pArchive, m_table, i, folder, sink), SFX_ERR_WRITE_OUTPUT,
                          entry.m_strName);
    if (result == SFX_ERR_CANCELLED) return result;
    if (result == SFX_OK) {
      sink.Send(SFX_CB_FILE_DONE, &entry);
      if (m_bCancelRequested) return SFX_ERR_CANCELLED;
    } else if (result == SFX_ERR_DAMAGED) {
      ++nDamaged;
    } else {
      ++nWriteFailures;
    }
  }
  // A write failure outranks damage: one damaged entry plus one failed write gives
  // SFX_ERR_WRITE_OUTPUT.
  if (nWriteFailures != 0) return SFX_ERR_WRITE_OUTPUT;
  return nDamaged != 0 ? SFX_ERR_DAMAGED : SFX_OK;
}

// --- building --------------------------------------------------------------

bool CSfxArchive::AddFile(CString path) {
  // AddFile runs no callback, so it takes no BusyScope; refused while busy, it appends to the
  // running operation's failures.
  if (m_bBusy) {
    m_failures.push_back(SfxFailure{CString(), path, "the archive is busy with another operation"});
    return false;
  }
  BeginOperation();
  CSfxBuilder builder(m_pEnv, &m_transfer, &m_table);
  return ResultOf(builder.AddFile(path), SFX_ERR_OPEN_INPUT) == SFX_OK;
}

int CSfxArchive::BuildFromStubFile(CString stub, CString output, SfxProgressFn callback, void* user) {
  if (m_bBusy) return SFX_ERR_BUSY;
  // Both refusals come before BeginOperation, so the previous operation's failures stay readable.
  if (m_table.m_nEntries < 1) return SFX_ERR_EMPTY;
  BusyScope busy(&m_bBusy);
  BeginOperation();
  Status status = m_pEnv->DuplicateFile(stub, output);
  if (!status.IsOk()) {
    return ResultOf(status.About(output).Explain("the stub " + stub + " cannot be copied there"), SFX_ERR_COPY_STUB);
  }
  CFile file(m_pEnv);
  status = file.TryOpen(output, CFile::modeWrite);
  if (!status.IsOk()) return ResultOf(status, SFX_ERR_WRITE_OUTPUT);
  try {
    // Writing starts at the end of the copied stub, so the archive is appended behind it.
    file.SeekToEnd();
  } catch (const CFileException& failure) {
    return ResultOf(failure.GetStatus(), SFX_ERR_WRITE_OUTPUT);
  }
  return FinishBuild(file, callback, user);
}

int CSfxArchive::BuildFromResource(unsigned short id, CString output, SfxProgressFn callback, void* user) {
  if (m_bBusy) return SFX_ERR_BUSY;
  if (m_table.m_nEntries < 1) return SFX_ERR_EMPTY;
  BusyScope busy(&m_bBusy);
  BeginOperation();
  const void* stub = nullptr;
  size_t nStubSize = 0;
  if (!m_pEnv->FindLinkedResource(SFX_STUB_RESOURCE_TYPE, id, &stub, &nStubSize)) {
    return ResultOf(Status(Status::kNotFound, output, "the program holds no stub resource of that id"),
                    SFX_ERR_NO_STUB);
  }
  CFile file(m_pEnv);
  Status status = file.TryOpen(output, CFile::modeWrite | CFile::modeCreate);
  if (!status.IsOk()) return ResultOf(status, SFX_ERR_WRITE_OUTPUT);
  // This check keeps nStepSize within SFX_MAX_OFFSET before it is narrowed to unsigned for Write.
  if (nStubSize > SFX_MAX_OFFSET) {
    return ResultOf(Status(Status::kInvalidArgument, output, "would exceed 2 GiB: the stub alone is larger"),
                    SFX_ERR_WRITE_OUTPUT);
  }
  try {
    file.Write(stub, static_cast<unsigned>(nStubSize));
  } catch (const CFileException& failure) {
    return ResultOf(failure.GetStatus(), SFX_ERR_WRITE_OUTPUT);
  }
  return FinishBuild(file, callback, user);
}

int CSfxArchive::FinishBuild(CFile& output, SfxProgressFn callback, void* user) {
  int result = WriteArchiveNow(output, callback, user);
  try {
    // Close is tried even after a failed build. Its failure replaces the result only when the
    // archive itself was written completely.
    output.Close();
  } catch (const CFileException& failure) {
    int closeResult = ResultOf(failure.GetStatus(), SFX_ERR_WRITE_OUTPUT);
    if (result == SFX_BUILD_COMPLETE) result = closeResult;
  }
  // SFX_BUILD_COMPLETE, which WriteArchiveNow returns on success, becomes SFX_OK here.
  return result == SFX_BUILD_COMPLETE ? SFX_OK : result;
}

int CSfxArchive::WriteArchive(CFile& output, SfxProgressFn callback, void* user) {
  if (m_bBusy) return SFX_ERR_BUSY;
  BusyScope busy(&m_bBusy);
  BeginOperation();
  return WriteArchiveNow(output, callback, user);
}

int CSfxArchive::WriteArchiveNow(CFile& output, SfxProgressFn callback, void* user) {
  CSfxBuilder builder(m_pEnv, &m_transfer, &m_table);
  SfxProgressSink sink = MakeSink(callback, user);
  // The first entry that cannot be opened or compressed stops the build; earlier output stays.
  for (int i = 0; i < m_table.m_nEntries; ++i) {
    const CString name = m_table.m_entries[i].m_strName;
    CFile source(m_pEnv);
    Status status = builder.OpenSource(i, &source);
    if (!status.IsOk()) return ResultOf(status, SFX_ERR_OPEN_INPUT, name);
    status = builder.CompressEntry(i, source, output, sink);
    if (!status.IsOk()) return ResultOf(status, SFX_ERR_WRITE_OUTPUT, name);
  }
  // The directory is written only after every stream, since it records each entry's offset and
  // sizes.
  int result = ResultOf(builder.WriteDirectory(output), SFX_ERR_WRITE_OUTPUT);
  return result == SFX_OK ? SFX_BUILD_COMPLETE : result;
}
