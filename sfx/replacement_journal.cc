/*
 * Puts finished files into a folder and records each change so that a whole run can be kept or
 * undone, even by a later process. Each step is appended to the on-disk record first, and is added
 * to the in-memory m_contents only once that append succeeds; only then is the file changed.
 * PutInPlace either renames into a free name, or reserves a backup name with an exclusively
 * created empty file, moves the old file there and moves the new one in. Commit, RollBack and
 * RecoverEarlierRuns all finish a run through Finish, which acts only on files whose recorded
 * identity or stamp still matches.
 */
#include "sfx/replacement_journal.h"

namespace {

// The extraction's temporary names are kTemporaryPrefix N kTemporarySuffix,
// its backup names the kept name + kBackupInfix N kBackupSuffix.
const char kTemporaryPrefix[] = "~sfx";
const char kTemporarySuffix[] = ".partial";
const char kBackupInfix[] = ".~sfx";
const char kBackupSuffix[] = ".backup";
// How many backup names are tried for one file before giving up.
const int kBackupNameTries = 100;

}  // namespace

CReplacementJournal::CReplacementJournal(Env* env) : m_pEnv(env), m_record(env) {}

Status CReplacementJournal::Start(const CString& folder, bool bFolderCreated) {
  m_strFolder = folder;
  m_bFolderCreated = bFolderCreated;
  m_contents = JournalContents();
  m_contents.m_bFolderCreated = bFolderCreated;
  // m_strFolder and m_bFolderCreated are set before the record is made, so a failing Create still
  // leaves RollBack able to remove a folder this run made; m_contents is reset so that no steps
  // carry over from an earlier journal.
  return m_record.Create(folder, bFolderCreated);
}

CString CReplacementJournal::TemporaryName(int n) {
  CString name;
  name.Format("%s%d%s", kTemporaryPrefix, n, kTemporarySuffix);
  return name;
}

// The highest try number, kBackupNameTries - 1 = 99, gives the longest suffix, ".~sfx99.backup" of
// 14 characters; a 10-character name thus needs 24.
int CReplacementJournal::GetBackupNameLength(int nNameLength) {
  CString longest;
  longest.Format("%s%d%s", kBackupInfix, kBackupNameTries - 1, kBackupSuffix);
  return nNameLength + longest.GetLength();
}

// A path whose identity cannot be read counts as not being the file, so a missing file is simply
// skipped by the callers.
bool CReplacementJournal::IsFile(const CString& path, const FileIdentity& identity) {
  FileIdentity actual;
  return m_pEnv->GetPathIdentity(path, &actual).IsOk() && actual == identity;
}

bool CReplacementJournal::IsFile(const CString& path, const FileStamp& stamp) {
  FileStamp actual;
  return m_pEnv->GetPathStamp(path, &actual).IsOk() && actual == stamp;
}

Status CReplacementJournal::ReserveBackupName(const CString& finalPath, CString* pstrBackup,
                                              FileIdentity* pIdentity) {
  Status status;
  // kCreateNew makes a taken name fail with kExists and moves on to the next number; any other
  // failure ends the search at once. After all 100 names are taken, the last kExists status is
  // returned with *pstrBackup unset.
  for (int n = 0; n < kBackupNameTries; ++n) {
    CString backup;
    backup.Format("%s%s%d%s", finalPath.GetString(), kBackupInfix, n, kBackupSuffix);
    std::unique_ptr<EnvFile> file;
    status = m_pEnv->OpenFile(backup, Env::kWrite | Env::kCreateNew, &file);
    if (status.IsOk()) {
      *pstrBackup = backup;
      // Once the file exists its name is already in *pstrBackup, so a failing GetIdentity or Close
      // can name it; this run's handle is released before the file is removed again.
      if ((status = file->GetIdentity(pIdentity)).IsOk() && (status = file->Close()).IsOk()) return status;
      file.reset();
      m_pEnv->RemoveFile(backup);
      return status;
    }
    if (!status.Is(Status::kExists)) return status;
  }
  return status;
}

Status CReplacementJournal::RecordTemporary(const CString& path, const FileIdentity& identity) {
  JournalStep step;
  step.m_kind = JournalStep::kTemporary;
  // Only the bare name is kept; UndoStep joins it with the folder it is given, which lets a later
  // run find the file from the folder alone.
  step.m_strName = m_pEnv->GetBareName(path);
  step.m_temporary = identity;
  Status status = m_record.Append(step);
  if (status.IsOk()) m_contents.m_steps.push_back(step);
  return status;
}

Status CReplacementJournal::PutInPlace(const CString& temporary, const CString& finalPath) {
  if (!m_record.IsOpen()) {
    return Status(Status::kInvalidArgument, finalPath, "cannot be put in place without the installation's record");
  }
  JournalStep step;
  step.m_strName = m_pEnv->GetBareName(finalPath);
  // The temporary file's stamp, taken before any rename, is how UndoStep and Finish later
  // recognise this run's file under finalPath.
  if (Status status = m_pEnv->GetPathStamp(temporary, &step.m_fresh); !status.IsOk()) {
    return status.About(temporary);
  }
  std::vector<SfxFailure> undone;
  FileStamp existing;
  // Any failure to read finalPath's stamp is treated as a free name.
  if (!m_pEnv->GetPathStamp(finalPath, &existing).IsOk()) {
    // The name is free.
    step.m_kind = JournalStep::kPlaced;
    // The step is recorded before the rename. A run killed before the rename leaves no file
    // matching m_fresh, so recovery removes nothing. A run killed after it has its new file
    // removed on recovery.
    if (Status status = m_record.Append(step); !status.IsOk()) return status;
    m_contents.m_steps.push_back(step);
    return m_pEnv->RenameFile(temporary, finalPath).About(finalPath);
  }
  step.m_kind = JournalStep::kReplaced;
  step.m_old = existing;
  CString backup;
  if (Status status = ReserveBackupName(finalPath, &backup, &step.m_reserved); !status.IsOk()) {
    // The backup is still empty when no name could be created, so the failure then names
    // finalPath.
    return status.About(backup.IsEmpty() ? finalPath : backup);
  }
  step.m_strBackup = m_pEnv->GetBareName(backup);
  if (Status status = m_record.Append(step); !status.IsOk()) {
    m_pEnv->RemoveFile(backup);  // the empty file reserved above
    return status;
  }
  m_contents.m_steps.push_back(step);
  // If this rename fails, UndoStep finds the backup still matching m_reserved and removes only
  // that empty file.
  if (Status status = m_pEnv->RenameFile(finalPath, backup); !status.IsOk()) {
    UndoStep(m_strFolder, step, &undone);
    return status.About(finalPath);
  }
  if (Status status = m_pEnv->RenameFile(temporary, finalPath); !status.IsOk()) {
    // The old file goes back now; failing that, RollBack tries again.
    UndoStep(m_strFolder, step, &undone);
    return status.About(finalPath);
  }
  return Status::OK();
}

void CReplacementJournal::UndoStep(const CString& folder, const JournalStep& step,
                                   std::vector<SfxFailure>* pFailures) {
  const CString path = m_pEnv->JoinPath(folder, step.m_strName);
  // Temporary and placed steps are undone by removing the file, but only when it still carries the
  // recorded identity or stamp.
  if (step.m_kind != JournalStep::kReplaced) {
    if (step.m_kind == JournalStep::kTemporary ? !IsFile(path, step.m_temporary) : !IsFile(path, step.m_fresh)) return;
    if (Status status = m_pEnv->RemoveFile(path); !status.IsOk()) {
      const char* what = step.m_kind == JournalStep::kPlaced ? "this run's file cannot be removed"
                                                             : "this run's temporary file cannot be removed";
      pFailures->push_back(SfxFailureOf(CString(), status.About(path).Explain(what)));
    }
    return;
  }
  const CString backup = m_pEnv->JoinPath(folder, step.m_strBackup);
  if (IsFile(backup, step.m_reserved)) {
    // Killed or failed before the older file moved: only the empty file
    // that reserved the name is there.
    if (Status status = m_pEnv->RemoveFile(backup); !status.IsOk()) {
      pFailures->push_back(SfxFailureOf(CString(), status.About(backup).Explain("this run's file cannot be removed")));
    }
    return;
  }
  if (!IsFile(backup, step.m_old)) return;  // the older file is in its place already
  FileStamp inPlace;
  // The older file is put back only when finalPath is free or still holds this run's file
  // (matching m_fresh); the rename is then relied on to replace that file.
  if (m_pEnv->GetPathStamp(path, &inPlace).IsOk() && !(inPlace == step.m_fresh)) {
    pFailures->push_back(SfxFailureOf(
        CString(), Status(Status::kExists, backup, "holds the older file, which cannot be put back as " + path +
                                                       ": another file has taken that name")));
    return;
  }
  if (Status status = m_pEnv->RenameFile(backup, path); !status.IsOk()) {
    pFailures->push_back(SfxFailureOf(
        CString(), status.About(backup).Explain("holds the older file, which cannot be put back as " + path)));
  }
}

void CReplacementJournal::Finish(const CString& folder, const JournalContents& contents,
                                 std::vector<SfxFailure>* pFailures) {
  // Steps are undone newest first, so later changes to a name are taken back before earlier ones.
  if (!contents.m_bCommitted) {
    for (auto step = contents.m_steps.rbegin(); step != contents.m_steps.rend(); ++step) {
      UndoStep(folder, *step, pFailures);
    }
    return;
  }
  // On commit, placed files stay and leftover temporary files go. Each backup is removed whether
  // it holds the older file or is still the empty reserved one; a backup matching neither is left
  // alone.
  for (const JournalStep& step : contents.m_steps) {
    if (step.m_kind == JournalStep::kTemporary) {
      UndoStep(folder, step, pFailures);
      continue;
    }
    if (step.m_kind != JournalStep::kReplaced) continue;
    const CString backup = m_pEnv->JoinPath(folder, step.m_strBackup);
    if (!IsFile(backup, step.m_old) && !IsFile(backup, step.m_reserved)) continue;
    Status status = m_pEnv->RemoveFile(backup);
    // A backup that cannot be removed now is handed to RemoveFileAtRestart; only a failure of both
    // is reported.
    if (!status.IsOk() && !m_pEnv->RemoveFileAtRestart(backup).IsOk()) {
      pFailures->push_back(SfxFailureOf(CString(), status.About(backup).Explain("the replaced older file cannot be removed")));
    }
  }
}

void CReplacementJournal::EndRecord(std::vector<SfxFailure>* pFailures) {
  // Any failure keeps the record on disk, so the next run can finish what this one could not.
  if (!pFailures->empty()) {
    m_record.Abandon();
    return;
  }
  if (Status status = m_record.Remove(); !status.IsOk()) {
    pFailures->push_back(SfxFailureOf(CString(), status.Explain("the record of this run's changes cannot be removed")));
    m_record.Abandon();
  }
}

std::vector<SfxFailure> CReplacementJournal::Commit() {
  std::vector<SfxFailure> failures;
  // Without the mark a run killed from here on is taken back by the next
  // one, which is as sound: every older file is still there.
  m_contents.m_bCommitted = m_record.MarkCommitted().IsOk();
  // The copy is finished as committed whether or not the mark was written, so the backups are
  // removed now either way.
  JournalContents committed = m_contents;
  committed.m_bCommitted = true;
  Finish(m_strFolder, committed, &failures);
  EndRecord(&failures);
  m_contents = JournalContents();
  m_bFolderCreated = false;
  return failures;
}

std::vector<SfxFailure> CReplacementJournal::RollBack() {
  std::vector<SfxFailure> failures;
  m_contents.m_bCommitted = false;
  Finish(m_strFolder, m_contents, &failures);
  EndRecord(&failures);
  // The folder is removed only when everything was undone and the record is gone, so it is never
  // removed while a backup or record remains in it.
  if (m_bFolderCreated && failures.empty()) {
    if (Status status = m_pEnv->RemoveFolder(m_strFolder); !status.IsOk()) {
      failures.push_back(
          SfxFailureOf(CString(), status.About(m_strFolder).Explain("the folder this run made cannot be removed")));
    }
  }
  m_contents = JournalContents();
  m_bFolderCreated = false;
  return failures;
}

bool CReplacementJournal::FindUnreplaceable(const CString& folder, const std::vector<CString>& names,
                                            SfxFailure* pFailure) {
  for (const CString& name : names) {
    CString path = m_pEnv->JoinPath(folder, name);
    FileIdentity identity;
    // A name whose identity cannot be read counts as free. The search stops at the first existing
    // file that CheckRenamable refuses.
    if (!m_pEnv->GetPathIdentity(path, &identity).IsOk()) continue;  // free
    if (Status status = m_pEnv->CheckRenamable(path); !status.IsOk()) {
      *pFailure = SfxFailureOf(name, status.About(path).Explain("cannot be replaced"));
      return true;
    }
  }
  return false;
}

std::vector<SfxFailure> CReplacementJournal::RecoverEarlierRuns(const CString& folder) {
  std::vector<SfxFailure> failures;
  std::vector<CString> records;
  if (Status status = CJournalRecord::FindRecords(m_pEnv, folder, &records); !status.IsOk()) {
    failures.push_back(SfxFailureOf(CString(), status.Explain("cannot be read")));
    return failures;
  }
  for (const CString& record : records) {
    JournalContents contents;
    Status status = CJournalRecord::Read(m_pEnv, record, &contents);
    // A damaged record is skipped and keeps its file; any other read failure is reported, and the
    // remaining records are still processed.
    if (status.Is(Status::kDamaged)) continue;  // not ours: left alone
    if (!status.IsOk()) {
      failures.push_back(SfxFailureOf(CString(), status.Explain("records an earlier run, cannot be read")));
      continue;
    }
    std::vector<SfxFailure> runFailures;
    Finish(folder, contents, &runFailures);
    // A record is removed only when its own run finished without failure; otherwise it stays for a
    // later attempt.
    if (runFailures.empty()) {
      if (Status removed = m_pEnv->RemoveFile(record); !removed.IsOk()) {
        runFailures.push_back(SfxFailureOf(CString(), removed.About(record).Explain("records an earlier run, cannot be removed")));
      }
    }
    failures.insert(failures.end(), runFailures.begin(), runFailures.end());
  }
  return failures;
}
