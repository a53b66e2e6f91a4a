#include "sfx/sfx_extractor.h"

#include "sfx/entry_name.h"
#include "sfx/replacement_journal.h"

namespace {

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

int CSfxExtractor::GetTemporaryNameLength() {
  return CReplacementJournal::TemporaryName(kTemporaryNameTries - 1).GetLength();
}

Status CSfxExtractor::CreateTemporaryFile(const SfxEntryTable& table, const CString& folder, CFile* pFile,
                                          CString* pstrPath) {
  Status last(Status::kExists, folder, "no temporary file can be made there");
  for (int n = 0; n < kTemporaryNameTries; ++n) {
    CString name = CReplacementJournal::TemporaryName(n);
    bool bTaken = false;
    for (int i = 0; i < table.m_nEntries && !bTaken; ++i) bTaken = IsSameEntryName(table.m_entries[i].m_strName, name);
    if (bTaken) continue;
    *pstrPath = m_pEnv->JoinPath(folder, name);
    last = pFile->TryOpen(*pstrPath, CFile::modeWrite | CFile::modeCreateNew);
    if (last.IsOk()) return last;
    // Only a name already in use is worth another try. The open's own
    // failure says so even when another extraction into the same folder
    // has renamed its file away since; a folder of that name may give
    // another failure.
    FileIdentity identity;
    if (!last.Is(Status::kExists) && !m_pEnv->GetPathIdentity(*pstrPath, &identity).IsOk()) break;
  }
  return last;
}

Status CSfxExtractor::RecordTemporary(const CFile& output, const CString& temporaryPath) {
  try {
    return m_pJournal->RecordTemporary(temporaryPath, output.GetIdentity());
  } catch (const CFileException& failure) {
    return failure.GetStatus();
  }
}

Status CSfxExtractor::PutInPlace(const CString& temporaryPath, const CString& finalPath) {
  FileIdentity existing;
  bool bReplacing = m_pEnv->GetPathIdentity(finalPath, &existing).IsOk();
  Status status = m_pJournal != nullptr ? m_pJournal->PutInPlace(temporaryPath, finalPath)
                                        : m_pEnv->RenameFile(temporaryPath, finalPath).About(finalPath);
  return status.Explain(bReplacing ? "cannot be replaced" : "cannot be written");
}

Status CSfxExtractor::Extract(CFile& archive, const SfxEntryTable& table, int index, const CString& folder,
                              const SfxProgressSink& sink) {
  const SfxEntry& entry = table.m_entries[index];
  CString finalPath = m_pEnv->JoinPath(folder, entry.m_strName);
  try {
    FileIdentity target;
    if (m_pEnv->GetPathIdentity(finalPath, &target).IsOk() && target == archive.GetIdentity()) {
      return Status(Status::kInvalidArgument, finalPath, "is the archive being read, which the entry would replace");
    }
  } catch (const CFileException&) {
    // An archive whose identity cannot be read cannot be the target either:
    // renaming over an open file of that system fails by itself.
  }

  TemporaryFileGuard temporary(m_pEnv);
  CFile output(m_pEnv);
  CString temporaryPath;
  Status status = CreateTemporaryFile(table, folder, &output, &temporaryPath);
  if (!status.IsOk()) return status;
  temporary.Guard(temporaryPath);
  if (m_pJournal != nullptr) status = RecordTemporary(output, temporaryPath);
  if (status.IsOk()) status = m_pTransfer->Inflate(archive, entry, output, sink);
  if (status.IsOk()) {
    try {
      output.Close();
    } catch (const CFileException& failure) {
      status = failure.GetStatus();
    }
  }
  if (status.IsOk()) status = PutInPlace(temporaryPath, finalPath);
  if (status.IsOk()) temporary.Release();
  return status;  // on failure the guard removes the temporary file
}
