#include "tools/installer_writer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "framework/file.h"
#include "framework/name_codepage.h"
#include "sfx/entry_name.h"
#include "sfx/sfx_archive.h"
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
  SfxEntry m_entry;   // its size and compressed size
  int m_nResult = SFX_ERR_CANCELLED;
  std::vector<SfxFailure> m_failures;
};

// One build under way: the request, the archive of its entries, what it
// reports, and the flag by which a failing thread stops the others.
class InstallerBuild {
 public:
  InstallerBuild(Env* env, const InstallerRequest& request)
      : m_pEnv(env), m_request(request), m_namesEnv(env), m_archive(&m_namesEnv) {
    m_archive.SetStepSize(request.m_nStepSize);
  }

  BuildOutcome Run();

 private:
  // What the progress relay of one archive object works with: the file its
  // streams go to, and which entry of the installer is being compressed.
  struct ProgressRelay {
    InstallerBuild* pBuild;
    CSfxArchive* pArchive;
    CFile* pOutput;
    int nIndex;           // the installer's entry being compressed
    bool bFollowsOrder;   // the archive is the installer's: its entries come in order from 0
    uint64_t nCounted = 0;  // the output's position last counted
  };
  // Passes a callback on to the request's, counts the compressed data in
  // front of the last stream, then turns an interrupt, another thread's
  // failure or compressed data beyond the limit into a cancel request at the
  // next step.
  static void RelayProgress(int code, void* data, void* user);
  // Adds what `relay`'s output grew by since it was last counted to the
  // compressed data in front of the last stream, when its entry is not the
  // last; marks the build over the limit once that data passes it.
  void CountCompressedData(ProgressRelay* relay, bool bNewEntry);

  bool IsInterrupted() const { return m_request.m_isInterrupted && m_request.m_isInterrupted(); }
  void Fail(const CString& subject, const CString& reason) { m_outcome.m_failures.push_back({subject, reason}); }

  // OUTPUT's folder must exist, and whatever is at OUTPUT must be a file
  // that a build may replace. Records the failure and returns false
  // otherwise.
  bool CheckOutput();
  // Adds every file as an entry; records the first refusal and returns
  // false.
  bool AddFiles();
  // OUTPUT must not be one of the inputs or the stub file, under any name:
  // the build would replace it. Records the refusal and returns false.
  bool CheckOutputIsNoInput();
  // The payload must hold every required name. Records the refusal and
  // returns false.
  bool CheckRequiredNames();
  // The stub's bytes, from the file or the linked resource. Returns false
  // with the failure recorded, or with the status kNoStub.
  bool LoadStub(std::vector<unsigned char>* pBytes);
  // Creates, exclusively, a new temporary file OUTPUT.~N.partial: nothing
  // that exists is ever opened. A failed create tries the next name only
  // when the name is in use (the open's error says so, or something is
  // found there); the build's threads create one at a time, so that it is
  // never one of them that took the name meanwhile.
  // On failure returns false with *pstrPath empty and *pstrReason saying
  // why.
  bool CreateTemporaryFile(CFile* pFile, CString* pstrPath, CString* pstrReason);
  // Writes the stub and the archive into `file`, the installer's temporary
  // file, and closes it: with one job straight through the archive, with
  // more through a temporary file per entry. Returns SFX_BUILD_COMPLETE
  // when whole, else the failure, with what went wrong in *pFailures.
  int WriteInstaller(const std::vector<unsigned char>& stub, CFile& file, std::vector<SfxFailure>* pFailures);
  // Compresses every entry on `nJobs` threads, each entry into a temporary
  // file beside OUTPUT. Returns SFX_OK, or the first failing entry's code
  // (the other threads then stop at their next step), with the failures
  // added to *pFailures in entry order.
  int CompressInParallel(int nJobs, std::vector<CompressedEntry>* pEntries, std::vector<SfxFailure>* pFailures);
  // Appends the compressed entries to `file` in entry order, recording
  // where each stream now starts, then the directory and the trailer.
  // Returns SFX_BUILD_COMPLETE or a failure, added to *pFailures.
  int AppendStreams(const std::vector<CompressedEntry>& entries, CFile& file, std::vector<SfxFailure>* pFailures);

  Env* m_pEnv;
  const InstallerRequest& m_request;
  CodePageNamesEnv m_namesEnv;  // the archive's view: bare names in the code page of names
  CSfxArchive m_archive;
  BuildOutcome m_outcome;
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
  if (build->m_bStop || build->IsInterrupted()) relay->pArchive->RequestCancel();
}

void InstallerBuild::CountCompressedData(ProgressRelay* relay, bool bNewEntry) {
  uint64_t nPosition = 0;
  try {
    nPosition = relay->pOutput->GetPosition();
  } catch (const CFileException&) {
    return;  // the transfer's own next call reports the failing file
  }
  if (bNewEntry) {
    if (relay->bFollowsOrder) ++relay->nIndex;
    relay->nCounted = nPosition;
    return;
  }
  if (relay->nIndex == m_archive.GetEntryCount() - 1 || nPosition <= relay->nCounted) return;
  uint64_t nFront = (m_nFrontData += nPosition - relay->nCounted);
  relay->nCounted = nPosition;
  if (m_nStubSize + nFront > m_request.m_nMaxStreamOffset) {
    m_bOverLimit = true;
    m_bStop = true;
  }
}

bool InstallerBuild::CheckOutput() {
  const CString& output = m_request.m_strOutput;
  CString folder = FolderOf(m_pEnv, output);
  if (!folder.IsEmpty() && !m_pEnv->FolderExists(folder)) {
    Fail(output, "cannot be written: its folder does not exist");
    return false;
  }
  if (m_pEnv->FolderExists(output)) {
    Fail(output, "cannot be written: it is a folder");
    return false;
  }
  // Opened only to learn what it is: any other failure to open it leaves
  // nothing to refuse (no file yet, or one the rename replaces all the same).
  CFile existing(m_pEnv);
  CFileException error;
  if (!existing.Open(output, CFile::modeRead | CFile::shareDenyNone, &error) &&
      error.m_lOsError == kErrorNotRegularFile) {
    Fail(output, "cannot be replaced: it is not a regular file");
    return false;
  }
  return true;
}

bool InstallerBuild::AddFiles() {
  for (const CString& file : m_request.m_files) {
    if (m_pEnv->FolderExists(file)) {
      Fail(file, "is a folder: an installer holds files under their bare names, without folders, so a folder "
                 "cannot be stored; name the files in it instead (" + m_pEnv->JoinPath(file, "*") + ")");
      return false;
    }
    CString encoded;
    if (!EncodeName(m_pEnv->GetBareName(file), &encoded)) {
      CString reason;
      reason.Format("its name cannot be written in code page %u, the code page of the Windows that installs "
                    "(names in an installer are in that code page): a character of it is not in the code page",
                    GetNameCodePage());
      Fail(file, reason);
      return false;
    }
    CString reason;
    if (!m_archive.AddFile(file, &reason)) {
      Fail(file, reason);
      return false;
    }
  }
  return true;
}

bool InstallerBuild::CheckOutputIsNoInput() {
  const CString& output = m_request.m_strOutput;
  FileIdentity outputIdentity;
  if (m_pEnv->GetPathIdentity(output, &outputIdentity) != 0) return true;  // nothing there yet
  std::vector<CString> inputs = m_request.m_files;
  if (!m_request.m_strStub.IsEmpty()) inputs.push_back(m_request.m_strStub);
  for (size_t i = 0; i < inputs.size(); ++i) {
    // The input as it is read: through any link, as the build reads it.
    CFile input(m_pEnv);
    CFileException error;
    if (!input.Open(inputs[i], CFile::modeRead | CFile::shareDenyNone, &error)) {
      Fail(inputs[i], error.m_strReason);
      return false;
    }
    FileIdentity inputIdentity;
    try {
      inputIdentity = input.GetIdentity();
    } catch (const CFileException& failure) {
      Fail(inputs[i], failure.m_strReason);
      return false;
    }
    if (inputIdentity == outputIdentity) {
      const char* what = i < m_request.m_files.size() ? "the input " : "the stub ";
      Fail(output, CString("is ") + what + inputs[i] + " itself, which the build would replace; name another OUTPUT, or "
                   "leave it out of the inputs");
      return false;
    }
  }
  return true;
}

bool InstallerBuild::CheckRequiredNames() {
  CString missing;
  for (const CString& required : m_request.m_requiredNames) {
    bool bFound = false;
    for (int i = 0; i < m_archive.GetEntryCount() && !bFound; ++i) {
      bFound = IsSameEntryName(m_archive.GetEntry(i).m_strName, required);
    }
    if (!bFound) missing += (missing.IsEmpty() ? "no " : " and no ") + required;
  }
  if (missing.IsEmpty()) return true;
  Fail(m_request.m_strOutput, "the payload holds " + missing + ", which the installer needs; " +
                                  m_request.m_strRequiredNamesHint);
  return false;
}

bool InstallerBuild::LoadStub(std::vector<unsigned char>* pBytes) {
  const CString& path = m_request.m_strStub;
  if (path.IsEmpty()) {
    const void* data = nullptr;
    size_t nSize = 0;
    if (!m_pEnv->FindLinkedResource(SFX_STUB_RESOURCE_TYPE, m_request.m_nStubId, &data, &nSize)) {
      m_outcome.m_status = BuildStatus::kNoStub;
      return false;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    pBytes->assign(bytes, bytes + nSize);
    return true;
  }
  CFile stub(m_pEnv);
  CFileException error;
  if (!stub.Open(path, CFile::modeRead | CFile::shareDenyNone, &error)) {
    Fail(path, error.m_strReason);
    return false;
  }
  try {
    uint64_t nLength = stub.GetLength();
    CString fault = FindStubFault(stub, nLength);
    if (!fault.IsEmpty()) {
      Fail(path, "cannot be the stub: it " + fault);
      return false;
    }
    stub.Seek(0, CFile::begin);
    if (nLength > SFX_MAX_OFFSET) {
      Fail(path, "is too large for a stub: the installer would exceed 2 GiB");
      return false;
    }
    pBytes->resize(static_cast<size_t>(nLength));
    if (nLength != 0 && stub.Read(pBytes->data(), static_cast<unsigned>(nLength)) != nLength) {
      Fail(path, "changed while it was being read");
      return false;
    }
    // Closed here, not by the destructor: a failure the system reports on
    // closing is recorded as a failed read would be.
    stub.Close();
  } catch (const CFileException& failure) {
    Fail(failure.m_strFileName, failure.m_strReason);
    return false;
  }
  return true;
}

bool InstallerBuild::CreateTemporaryFile(CFile* pFile, CString* pstrPath, CString* pstrReason) {
  std::lock_guard<std::mutex> scope(m_creating);
  CFileException error;
  for (int n = 0; n < kTemporaryNameTries; ++n) {
    pstrPath->Format("%s.~%d.partial", m_request.m_strOutput.GetString(), n);
    // Env's open flags extend CFile's: two enums, one set of bits.
    // NOLINTNEXTLINE(bugprone-suspicious-enum-usage)
    if (pFile->Open(*pstrPath, CFile::modeWrite | Env::kCreateNew | CFile::shareDenyNone, &error)) return true;
    // Only a name in use is worth another try; another build beside the same
    // OUTPUT may have renamed its file away since the open failed.
    FileIdentity identity;
    if (!IsNameInUse(error.m_lOsError) && m_pEnv->GetPathIdentity(*pstrPath, &identity) != 0) break;
  }
  // The last name tried is no file of this run's: forget it, so that
  // nothing removes it.
  pstrPath->Empty();
  *pstrReason = "cannot be written: " + error.m_strFileName + " " + error.m_strReason;
  return false;
}

int InstallerBuild::CompressInParallel(int nJobs, std::vector<CompressedEntry>* pEntries,
                                       std::vector<SfxFailure>* pFailures) {
  const CString& output = m_request.m_strOutput;
  std::atomic<int> nNext{0};
  bool bStarted = RunInParallel(nJobs, [&](int) {
    for (int i = nNext++; i < m_archive.GetEntryCount() && !m_bStop && !IsInterrupted(); i = nNext++) {
      CompressedEntry& compressed = (*pEntries)[static_cast<size_t>(i)];
      const SfxEntry& entry = m_archive.GetEntry(i);
      CSfxArchive worker(m_pEnv);
      worker.SetStepSize(m_request.m_nStepSize);
      CString reason;
      CFile file(m_pEnv);
      if (!worker.AddFile(entry.m_strSourcePath, &reason)) {
        compressed.m_nResult = SFX_ERR_OPEN_INPUT;
        compressed.m_failures.push_back(SfxFailure{entry.m_strName, entry.m_strSourcePath, reason});
      } else if (!CreateTemporaryFile(&file, &compressed.m_strPath, &reason)) {
        compressed.m_nResult = SFX_ERR_WRITE_OUTPUT;
        compressed.m_failures.push_back(SfxFailure{entry.m_strName, output, reason});
      } else {
        ProgressRelay relay{this, &worker, &file, i, false};
        compressed.m_nResult = worker.CompressEntry(0, file, RelayProgress, &relay);
        try {
          file.Close();
        } catch (const CFileException& failure) {
          if (compressed.m_nResult == SFX_OK) compressed.m_nResult = SFX_ERR_WRITE_OUTPUT;
          compressed.m_failures.push_back(SfxFailure{entry.m_strName, failure.m_strFileName, failure.m_strReason});
        }
        compressed.m_entry = worker.GetEntry(0);
        compressed.m_failures.insert(compressed.m_failures.begin(), worker.GetFailures().begin(),
                                     worker.GetFailures().end());
      }
      if (compressed.m_nResult != SFX_OK) m_bStop = true;
    }
  });
  for (const CompressedEntry& compressed : *pEntries) {
    pFailures->insert(pFailures->end(), compressed.m_failures.begin(), compressed.m_failures.end());
  }
  if (!bStarted) {
    pFailures->push_back(SfxFailure{CString(), output, "the threads for -j cannot be started; try -j 1"});
    return SFX_ERR_WRITE_OUTPUT;
  }
  // A thread that stopped because another failed reports SFX_ERR_CANCELLED:
  // the failure itself is the one to tell.
  int result = SFX_OK;
  for (const CompressedEntry& compressed : *pEntries) {
    if (compressed.m_nResult != SFX_OK && (result == SFX_OK || result == SFX_ERR_CANCELLED)) {
      result = compressed.m_nResult;
    }
  }
  return result;
}

int InstallerBuild::AppendStreams(const std::vector<CompressedEntry>& entries, CFile& file,
                                  std::vector<SfxFailure>* pFailures) {
  std::vector<unsigned char> buffer(m_request.m_nStepSize);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (IsInterrupted()) return SFX_ERR_CANCELLED;
    const CompressedEntry& compressed = entries[i];
    try {
      uint64_t nOffset = file.GetPosition();
      // The count made while compressing has stopped such a build already;
      // this holds the streams to the limit whatever that count saw.
      if (nOffset > m_request.m_nMaxStreamOffset) {
        m_bOverLimit = true;
        return SFX_ERR_CANCELLED;
      }
      CFile stream(m_pEnv);
      CFileException error;
      if (!stream.Open(compressed.m_strPath, CFile::modeRead, &error)) throw error;
      uint64_t nCopied = 0;
      while (unsigned nRead = stream.Read(buffer.data(), m_request.m_nStepSize)) {
        file.Write(buffer.data(), nRead);
        nCopied += nRead;
      }
      stream.Close();
      if (nCopied != compressed.m_entry.m_nCompressedSize) {
        pFailures->push_back(SfxFailure{compressed.m_entry.m_strName, compressed.m_strPath, "changed while it was kept"});
        return SFX_ERR_WRITE_OUTPUT;
      }
      m_archive.SetEntryLayout(static_cast<int>(i), compressed.m_entry, static_cast<uint32_t>(nOffset));
    } catch (const CFileException& failure) {
      pFailures->push_back(SfxFailure{compressed.m_entry.m_strName, failure.m_strFileName, failure.m_strReason});
      return SFX_ERR_WRITE_OUTPUT;
    }
  }
  int result = m_archive.WriteDirectory(file);
  pFailures->insert(pFailures->end(), m_archive.GetFailures().begin(), m_archive.GetFailures().end());
  return result;
}

int InstallerBuild::WriteInstaller(const std::vector<unsigned char>& stub, CFile& file,
                                   std::vector<SfxFailure>* pFailures) {
  try {
    if (!stub.empty()) file.Write(stub.data(), static_cast<unsigned>(stub.size()));
  } catch (const CFileException& failure) {
    pFailures->push_back(SfxFailure{CString(), failure.m_strFileName, failure.m_strReason});
    return SFX_ERR_WRITE_OUTPUT;
  }
  int nCount = m_archive.GetEntryCount();
  int result = SFX_ERR_WRITE_OUTPUT;
  if (m_request.m_nJobs <= 1 || nCount == 1) {
    ProgressRelay relay{this, &m_archive, &file, -1, true};
    result = m_archive.WriteArchive(file, RelayProgress, &relay);
    *pFailures = m_archive.GetFailures();
  } else {
    std::vector<CompressedEntry> entries(static_cast<size_t>(nCount));
    result = CompressInParallel(std::min(m_request.m_nJobs, nCount), &entries, pFailures);
    if (result == SFX_OK) result = AppendStreams(entries, file, pFailures);
    for (const CompressedEntry& compressed : entries) {
      if (!compressed.m_strPath.IsEmpty()) m_pEnv->RemoveFile(compressed.m_strPath);
    }
  }
  try {
    file.Close();
  } catch (const CFileException& failure) {
    if (result == SFX_BUILD_COMPLETE) {
      pFailures->push_back(SfxFailure{CString(), failure.m_strFileName, failure.m_strReason});
      result = SFX_ERR_WRITE_OUTPUT;
    }
  }
  return result;
}

BuildOutcome InstallerBuild::Run() {
  std::vector<unsigned char> stub;
  if (!CheckOutput() || !AddFiles() || !CheckOutputIsNoInput() || !LoadStub(&stub) || !CheckRequiredNames()) {
    return m_outcome;
  }
  m_nStubSize = stub.size();

  const CString& output = m_request.m_strOutput;
  CString temporary;
  int result = SFX_ERR_WRITE_OUTPUT;
  std::vector<SfxFailure> failures;
  {
    CFile file(m_pEnv);
    CString reason;
    if (!CreateTemporaryFile(&file, &temporary, &reason)) {
      Fail(output, reason);
      return m_outcome;
    }
    result = WriteInstaller(stub, file, &failures);
  }
  if (result == SFX_BUILD_COMPLETE && !IsInterrupted()) {
    if (OsError error = m_pEnv->RenameFile(temporary, output)) {
      m_pEnv->RemoveFile(temporary);
      Fail(output, "cannot be replaced (" + m_pEnv->DescribeError(error) + ")");
      return m_outcome;
    }
    m_outcome.m_status = BuildStatus::kBuilt;
    m_outcome.m_nEntries = m_archive.GetEntryCount();
    return m_outcome;
  }
  m_pEnv->RemoveFile(temporary);
  if (m_bOverLimit && !IsInterrupted()) {
    Fail(output, "the compressed data passed 2 GiB, the limit on an installer's compressed data (its streams must "
                 "start below 2 GiB); the build stopped there and OUTPUT is as it was");
    return m_outcome;
  }
  if (result == SFX_ERR_CANCELLED || IsInterrupted()) {
    m_outcome.m_status = BuildStatus::kInterrupted;
    return m_outcome;
  }
  // The installer's temporary file is told as OUTPUT: the user never named it.
  for (const SfxFailure& failure : failures) {
    CString path = failure.m_strPath == temporary ? output : failure.m_strPath;
    CString subject = output;
    if (!path.IsEmpty() && path != output) subject += ": " + path;
    Fail(subject, failure.m_strReason);
  }
  return m_outcome;
}

}  // namespace

BuildOutcome BuildInstaller(Env* env, const InstallerRequest& request) { return InstallerBuild(env, request).Run(); }
