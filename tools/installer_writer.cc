#include "tools/installer_writer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "framework/file.h"
#include "framework/name_codepage.h"
#include "sfx/entry_name.h"
#include "sfx/sfx_builder.h"
#include "tools/codepage_names_env.h"
#include "tools/parallel.h"
#include "tools/path_folder.h"
#include "tools/stub_file.h"

namespace {

// How many names OUTPUT.~N.partial a temporary file tries before giving up.
const int kTemporaryNameTries = 1000;

// One entry compressed by a worker into a temporary file of its own.
struct CompressedEntry {
  CString m_strPath;  // the temporary file; empty when none was made
  Status m_status = Status(Status::kInterrupted, CString(), "not compressed");
};

// One build under way: the request, the table of its entries with the
// builder that fills it, each entry's source held open since it was added,
// what it reports, and the flag by which a failing thread stops the others.
class InstallerBuild {
 public:
  InstallerBuild(Env* env, const InstallerRequest& request)
      : m_pEnv(env), m_request(request), m_namesEnv(env), m_builder(&m_namesEnv, &m_transfer, &m_table) {
    m_transfer.SetStepSize(request.m_nStepSize);
  }

  Status Run();

 private:
  // What the progress relay of one compression works with: the file its
  // stream goes to, which entry of the installer it is, and the flag that
  // asks the compression to stop.
  struct ProgressRelay {
    InstallerBuild* pBuild;
    CFile* pOutput;
    int nIndex;
    bool bCancel = false;
    uint64_t nCounted = 0;  // the output's position last counted
  };
  // Passes a callback on to the request's, counts the compressed data in
  // front of the last stream, then turns an interrupt, another thread's
  // failure or compressed data beyond the limit into a stop at the next
  // step.
  static void RelayProgress(int code, void* data, void* user);
  // Adds what `relay`'s output grew by since it was last counted to the
  // compressed data in front of the last stream, when its entry is not the
  // last; marks the build over the limit once that data passes it.
  void CountCompressedData(ProgressRelay* relay, bool bNewEntry);

  bool IsInterrupted() const { return m_request.m_isInterrupted && m_request.m_isInterrupted(); }

  // OUTPUT's folder must exist, and whatever is at OUTPUT must be a file
  // that a build may replace.
  Status CheckOutput();
  // Adds every file as an entry, keeping it open; the first refusal.
  Status AddFiles();
  // OUTPUT must not be one of the inputs or the stub file, under any name:
  // the build would replace it.
  Status CheckOutputIsNoInput();
  // The payload must hold every required name.
  Status CheckRequiredNames();
  // The stub's bytes, from the file or the linked resource.
  Status LoadStub(std::vector<unsigned char>* pBytes);
  // Creates, exclusively, a new temporary file OUTPUT.~N.partial: nothing
  // that exists is ever opened. A failed create tries the next name only
  // when the name is in use (the open's failure says so, or something is
  // found there); the build's threads create one at a time, so that it is
  // never one of them that took the name meanwhile. On failure *pstrPath
  // is empty.
  Status CreateTemporaryFile(CFile* pFile, CString* pstrPath);
  // Compresses entry `index` from its open source into `output` through
  // `builder`, relaying its progress.
  Status CompressEntry(CSfxBuilder& builder, int index, CFile& output);
  // Writes the stub and the archive into `file`, the installer's temporary
  // file, and closes it: with one job straight through, with more through a
  // temporary file per entry.
  Status WriteInstaller(const std::vector<unsigned char>& stub, CFile& file);
  // Compresses every entry on `nJobs` threads, each entry into a temporary
  // file beside OUTPUT. Returns OK, or the first failing entry's failure
  // (the other threads then stop at their next step).
  Status CompressInParallel(int nJobs, std::vector<CompressedEntry>* pEntries);
  // Appends the compressed entries to `file` in entry order, recording
  // where each stream now starts, then the directory and the trailer.
  Status AppendStreams(const std::vector<CompressedEntry>& entries, CFile& file);
  // `failure`, met while the installer was written into `temporary`, told
  // as the user knows the files: of OUTPUT, and of the file that failed
  // when that is another.
  Status AsUserSees(const Status& failure, const CString& temporary) const;

  Env* m_pEnv;
  const InstallerRequest& m_request;
  CodePageNamesEnv m_namesEnv;  // the builder's view: bare names in the code page of names
  CSfxTransfer m_transfer;
  SfxEntryTable m_table;
  CSfxBuilder m_builder;
  std::vector<std::unique_ptr<CFile>> m_sources;  // entry i's source, open since it was added
  uint64_t m_nStubSize = 0;
  std::atomic<uint64_t> m_nFrontData{0};   // compressed bytes of every entry but the last, so far
  std::atomic<bool> m_bOverLimit{false};   // those bytes and the stub passed m_nMaxStreamOffset
  std::atomic<bool> m_bStop{false};  // a compressing thread failed: the others stop too
  std::mutex m_creating;             // held while a temporary file is created
};

void InstallerBuild::RelayProgress(int code, void* data, void* user) {
  ProgressRelay* relay = static_cast<ProgressRelay*>(user);
  InstallerBuild* build = relay->pBuild;
  const InstallerRequest& request = build->m_request;
  if (request.m_pfnProgress != nullptr) request.m_pfnProgress(code, data, request.m_pProgressUser);
  build->CountCompressedData(relay, code == SFX_CB_FILE_BEGIN);
  if (build->m_bStop || build->IsInterrupted()) relay->bCancel = true;
}

void InstallerBuild::CountCompressedData(ProgressRelay* relay, bool bNewEntry) {
  uint64_t nPosition = 0;
  try {
    nPosition = relay->pOutput->GetPosition();
  } catch (const CFileException&) {
    return;  // the transfer's own next call reports the failing file
  }
  if (bNewEntry) {
    relay->nCounted = nPosition;
    return;
  }
  if (relay->nIndex == m_table.m_nEntries - 1 || nPosition <= relay->nCounted) return;
  uint64_t nFront = (m_nFrontData += nPosition - relay->nCounted);
  relay->nCounted = nPosition;
  if (m_nStubSize + nFront > m_request.m_nMaxStreamOffset) {
    m_bOverLimit = true;
    m_bStop = true;
  }
}

Status InstallerBuild::CheckOutput() {
  const CString& output = m_request.m_strOutput;
  CString folder = FolderOf(m_pEnv, output);
  if (!folder.IsEmpty() && !m_pEnv->FolderExists(folder)) {
    return Status(Status::kNotFound, output, "cannot be written: its folder does not exist");
  }
  if (m_pEnv->FolderExists(output)) return Status(Status::kIsFolder, output, "cannot be written: it is a folder");
  // OUTPUT, and the longest name a temporary file beside it may take, must
  // be paths the system can write.
  Status length = m_pEnv->CheckPathLength(output);
  if (!length.IsOk()) return Status(Status::kInvalidArgument, output, "cannot be written: it " + length.GetReason());
  CString longestTemporary;
  longestTemporary.Format("%s.~%d.partial", output.GetString(), kTemporaryNameTries - 1);
  length = m_pEnv->CheckPathLength(longestTemporary);
  if (!length.IsOk()) {
    return Status(Status::kInvalidArgument, output,
                  "cannot be written: the build's temporary file beside it, " + m_pEnv->GetBareName(longestTemporary) +
                      ", " + length.GetReason() + "; take a shorter path");
  }
  // Opened only to learn what it is: any other failure to open it leaves
  // nothing to refuse (no file yet, or one the rename replaces all the same).
  CFile existing(m_pEnv);
  if (existing.TryOpen(output, CFile::modeRead).Is(Status::kNotRegularFile)) {
    return Status(Status::kNotRegularFile, output, "cannot be replaced: it is not a regular file");
  }
  return Status::OK();
}

Status InstallerBuild::AddFiles() {
  for (const CString& file : m_request.m_files) {
    if (m_pEnv->FolderExists(file)) {
      return Status(Status::kIsFolder, file,
                    "is a folder: an installer holds files under their bare names, without folders, so a folder "
                    "cannot be stored; name the files in it instead (" + m_pEnv->JoinPath(file, "*") + ")");
    }
    CString encoded;
    if (!EncodeName(m_pEnv->GetBareName(file), &encoded)) {
      CString reason;
      reason.Format("its name cannot be written in code page %u, the code page of the Windows that installs "
                    "(names in an installer are in that code page): a character of it is not in the code page",
                    GetNameCodePage());
      return Status(Status::kInvalidArgument, file, reason);
    }
    m_sources.push_back(std::make_unique<CFile>(m_pEnv));
    Status status = m_builder.AddFile(file, m_sources.back().get());
    if (!status.IsOk()) return status.About(file);
  }
  return Status::OK();
}

Status InstallerBuild::CheckOutputIsNoInput() {
  const CString& output = m_request.m_strOutput;
  FileIdentity outputIdentity;
  if (!m_pEnv->GetPathIdentity(output, &outputIdentity).IsOk()) return Status::OK();  // nothing there yet
  // Each input as it is read: through any link, as the build reads it. The
  // sources are open already; the stub is opened here.
  CFile stub(m_pEnv);
  if (!m_request.m_strStub.IsEmpty()) {
    Status status = stub.TryOpen(m_request.m_strStub, CFile::modeRead);
    if (!status.IsOk()) return status;
  }
  for (size_t i = 0; i <= m_sources.size(); ++i) {
    CFile& input = i < m_sources.size() ? *m_sources[i] : stub;
    if (!input.IsOpen()) continue;
    FileIdentity inputIdentity;
    try {
      inputIdentity = input.GetIdentity();
    } catch (const CFileException& failure) {
      return failure.GetStatus();
    }
    if (inputIdentity == outputIdentity) {
      const char* what = i < m_sources.size() ? "the input " : "the stub ";
      return Status(Status::kSameFile, output,
                    CString("is ") + what + input.GetFilePath() + " itself, which the build would replace; name "
                    "another OUTPUT, or leave it out of the inputs");
    }
  }
  return Status::OK();
}

Status InstallerBuild::CheckRequiredNames() {
  CString missing;
  for (const CString& required : m_request.m_requiredNames) {
    bool bFound = false;
    for (int i = 0; i < m_table.m_nEntries && !bFound; ++i) {
      bFound = IsSameEntryName(m_table.m_entries[i].m_strName, required);
    }
    if (!bFound) missing += (missing.IsEmpty() ? "no " : " and no ") + required;
  }
  if (missing.IsEmpty()) return Status::OK();
  return Status(Status::kNotFound, m_request.m_strOutput,
                "the payload holds " + missing + ", which the installer needs; " + m_request.m_strRequiredNamesHint);
}

Status InstallerBuild::LoadStub(std::vector<unsigned char>* pBytes) {
  const CString& path = m_request.m_strStub;
  if (path.IsEmpty()) {
    const void* data = nullptr;
    size_t nSize = 0;
    if (!m_pEnv->FindLinkedResource(SFX_STUB_RESOURCE_TYPE, m_request.m_nStubId, &data, &nSize)) {
      return Status(Status::kNotFound, m_request.m_strOutput, m_request.m_strMissingStubReason);
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    pBytes->assign(bytes, bytes + nSize);
    return Status::OK();
  }
  CFile stub(m_pEnv);
  Status status = stub.TryOpen(path, CFile::modeRead);
  if (!status.IsOk()) return status;
  try {
    uint64_t nLength = stub.GetLength();
    CString fault = FindStubFault(stub, nLength);
    if (!fault.IsEmpty()) return Status(Status::kInvalidArgument, path, "cannot be the stub: it " + fault);
    stub.Seek(0, CFile::begin);
    if (nLength > SFX_MAX_OFFSET) {
      return Status(Status::kInvalidArgument, path, "is too large for a stub: the installer would exceed 2 GiB");
    }
    pBytes->resize(static_cast<size_t>(nLength));
    if (nLength != 0 && stub.Read(pBytes->data(), static_cast<unsigned>(nLength)) != nLength) {
      return Status(Status::kIoError, path, "changed while it was being read");
    }
    // Closed here, not by the destructor: a failure the system reports on
    // closing is recorded as a failed read would be.
    stub.Close();
  } catch (const CFileException& failure) {
    return failure.GetStatus();
  }
  return Status::OK();
}

Status InstallerBuild::CreateTemporaryFile(CFile* pFile, CString* pstrPath) {
  std::lock_guard<std::mutex> scope(m_creating);
  Status status;
  for (int n = 0; n < kTemporaryNameTries; ++n) {
    pstrPath->Format("%s.~%d.partial", m_request.m_strOutput.GetString(), n);
    status = pFile->TryOpen(*pstrPath, CFile::modeWrite | CFile::modeCreateNew);
    if (status.IsOk()) return status;
    // Only a name in use is worth another try; another build beside the same
    // OUTPUT may have renamed its file away since the open failed.
    FileIdentity identity;
    if (!status.Is(Status::kExists) && !m_pEnv->GetPathIdentity(*pstrPath, &identity).IsOk()) break;
  }
  // The last name tried is no file of this run's: forget it, so that
  // nothing removes it.
  pstrPath->Empty();
  return Status(status.GetKind(), m_request.m_strOutput,
                "cannot be written: " + status.GetFile() + " " + status.GetReason(), status.GetSystemCode());
}

Status InstallerBuild::CompressEntry(CSfxBuilder& builder, int index, CFile& output) {
  ProgressRelay relay{this, &output, index};
  SfxProgressSink sink;
  sink.m_pfnCallback = RelayProgress;
  sink.m_pUser = &relay;
  sink.m_pbCancelRequested = &relay.bCancel;
  return builder.CompressEntry(index, *m_sources[static_cast<size_t>(index)], output, sink);
}

Status InstallerBuild::CompressInParallel(int nJobs, std::vector<CompressedEntry>* pEntries) {
  const CString& output = m_request.m_strOutput;
  std::atomic<int> nNext{0};
  bool bStarted = RunInParallel(nJobs, [&](int) {
    // Each thread its own transfer and builder, over the one table: a
    // compression writes only its own entry's slot.
    CSfxTransfer transfer;
    transfer.SetStepSize(m_request.m_nStepSize);
    CSfxBuilder builder(m_pEnv, &transfer, &m_table);
    for (int i = nNext++; i < m_table.m_nEntries && !m_bStop && !IsInterrupted(); i = nNext++) {
      CompressedEntry& compressed = (*pEntries)[static_cast<size_t>(i)];
      CFile file(m_pEnv);
      compressed.m_status = CreateTemporaryFile(&file, &compressed.m_strPath);
      if (compressed.m_status.IsOk()) compressed.m_status = CompressEntry(builder, i, file);
      if (compressed.m_status.IsOk()) {
        try {
          file.Close();
        } catch (const CFileException& failure) {
          compressed.m_status = failure.GetStatus();
        }
      }
      if (!compressed.m_status.IsOk()) m_bStop = true;
    }
  });
  if (!bStarted) return Status(Status::kIoError, output, "the threads for -j cannot be started; try -j 1");
  // A thread that stopped because another failed reports kInterrupted: the
  // failure itself is the one to tell.
  Status result;
  for (const CompressedEntry& compressed : *pEntries) {
    if (!compressed.m_status.IsOk() && (result.IsOk() || result.Is(Status::kInterrupted))) {
      result = compressed.m_status;
    }
  }
  return result;
}

Status InstallerBuild::AppendStreams(const std::vector<CompressedEntry>& entries, CFile& file) {
  std::vector<unsigned char> buffer(m_request.m_nStepSize);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (IsInterrupted()) return Status(Status::kInterrupted, m_request.m_strOutput, "interrupted");
    const CompressedEntry& compressed = entries[i];
    SfxEntry& entry = m_table.m_entries[i];
    try {
      uint64_t nOffset = file.GetPosition();
      // The count made while compressing has stopped such a build already;
      // this holds the streams to the limit whatever that count saw.
      if (nOffset > m_request.m_nMaxStreamOffset) {
        m_bOverLimit = true;
        return Status(Status::kInterrupted, m_request.m_strOutput, "over the limit");
      }
      CFile stream(m_pEnv);
      Status status = stream.TryOpen(compressed.m_strPath, CFile::modeRead);
      if (!status.IsOk()) return status;
      uint64_t nCopied = 0;
      while (unsigned nRead = stream.Read(buffer.data(), m_request.m_nStepSize)) {
        file.Write(buffer.data(), nRead);
        nCopied += nRead;
      }
      stream.Close();
      if (nCopied != entry.m_nCompressedSize) {
        return Status(Status::kIoError, compressed.m_strPath, "changed while it was kept");
      }
      entry.m_nOffset = static_cast<uint32_t>(nOffset);
    } catch (const CFileException& failure) {
      return failure.GetStatus();
    }
  }
  return m_builder.WriteDirectory(file);
}

Status InstallerBuild::WriteInstaller(const std::vector<unsigned char>& stub, CFile& file) {
  Status status;
  try {
    if (!stub.empty()) file.Write(stub.data(), static_cast<unsigned>(stub.size()));
  } catch (const CFileException& failure) {
    return failure.GetStatus();
  }
  int nCount = m_table.m_nEntries;
  if (m_request.m_nJobs <= 1 || nCount == 1) {
    for (int i = 0; i < nCount && status.IsOk(); ++i) status = CompressEntry(m_builder, i, file);
    if (status.IsOk()) status = m_builder.WriteDirectory(file);
  } else {
    std::vector<CompressedEntry> entries(static_cast<size_t>(nCount));
    status = CompressInParallel(std::min(m_request.m_nJobs, nCount), &entries);
    if (status.IsOk()) status = AppendStreams(entries, file);
    for (const CompressedEntry& compressed : entries) {
      if (!compressed.m_strPath.IsEmpty()) m_pEnv->RemoveFile(compressed.m_strPath);
    }
  }
  try {
    file.Close();
  } catch (const CFileException& failure) {
    if (status.IsOk()) status = failure.GetStatus();
  }
  return status;
}

Status InstallerBuild::AsUserSees(const Status& failure, const CString& temporary) const {
  const CString& output = m_request.m_strOutput;
  CString path = failure.GetFile() == temporary ? output : failure.GetFile();
  CString subject = output;
  if (!path.IsEmpty() && path != output) subject += ": " + path;
  return failure.About(subject);
}

Status InstallerBuild::Run() {
  std::vector<unsigned char> stub;
  Status status = CheckOutput();
  if (status.IsOk()) status = AddFiles();
  if (status.IsOk()) status = CheckOutputIsNoInput();
  if (status.IsOk()) status = LoadStub(&stub);
  if (status.IsOk()) status = CheckRequiredNames();
  if (!status.IsOk()) return status;
  m_nStubSize = stub.size();

  const CString& output = m_request.m_strOutput;
  CString temporary;
  {
    CFile file(m_pEnv);
    status = CreateTemporaryFile(&file, &temporary);
    if (!status.IsOk()) return status;
    status = WriteInstaller(stub, file);
  }
  if (status.IsOk() && !IsInterrupted()) {
    // A replaced OUTPUT keeps its permissions; a new one has the umask's.
    status = m_pEnv->CopyPermissions(output, temporary);
    if (status.Is(Status::kNotFound) && status.GetFile() == output) status = Status::OK();
    if (!status.IsOk()) {
      m_pEnv->RemoveFile(temporary);
      return Status(status.GetKind(), output, "its permissions cannot be given to the new installer: " +
                                                  status.GetFile() + ": " + status.GetReason());
    }
    status = m_pEnv->RenameFile(temporary, output);
    if (status.IsOk()) return status;
    m_pEnv->RemoveFile(temporary);
    return status.About(output).Explain("cannot be replaced");
  }
  m_pEnv->RemoveFile(temporary);
  if (m_bOverLimit && !IsInterrupted()) {
    return Status(Status::kInvalidArgument, output,
                  "the compressed data in front of the last stream passed 2 GiB: a stream of an installer must start "
                  "below 2 GiB (the last one may run on past it); the build stopped there and OUTPUT is as it was");
  }
  if (status.Is(Status::kInterrupted) || IsInterrupted()) return Status(Status::kInterrupted, output, "interrupted");
  return AsUserSees(status, temporary);
}

}  // namespace

Status BuildInstaller(Env* env, const InstallerRequest& request) { return InstallerBuild(env, request).Run(); }
