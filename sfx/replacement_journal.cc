#include "sfx/replacement_journal.h"

#include <cctype>

namespace {

// The extraction's temporary names are kTemporaryPrefix N kTemporarySuffix,
// its backup names the kept name + kBackupInfix N kBackupSuffix.
const char kTemporaryPrefix[] = "~sfx";
const char kTemporarySuffix[] = ".partial";
const char kBackupInfix[] = ".~sfx";
const char kBackupSuffix[] = ".backup";
// How many backup names are tried for one file before giving up.
const int kBackupNameTries = 100;

// True when `text` from `start` up to `end` is one or more decimal digits.
bool IsNumber(const CString& text, int start, int end) {
  if (start >= end) return false;
  for (int i = start; i < end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text.GetAt(i)))) return false;
  }
  return true;
}

bool EndsWith(const CString& text, const char* suffix) {
  int n = CString(suffix).GetLength();
  return text.GetLength() >= n && text.Right(n) == suffix;
}

}  // namespace

CReplacementJournal::CReplacementJournal(Env* env) : m_pEnv(env) {}

void CReplacementJournal::Start(const CString& folder, bool bFolderCreated) {
  m_strFolder = folder;
  m_bFolderCreated = bFolderCreated;
  m_changes.clear();
}

CString CReplacementJournal::TemporaryName(int n) {
  CString name;
  name.Format("%s%d%s", kTemporaryPrefix, n, kTemporarySuffix);
  return name;
}

int CReplacementJournal::GetBackupNameLength(int nNameLength) {
  CString longest;
  longest.Format("%s%d%s", kBackupInfix, kBackupNameTries - 1, kBackupSuffix);
  return nNameLength + longest.GetLength();
}

bool CReplacementJournal::IsTemporaryName(const CString& name) {
  int nPrefix = CString(kTemporaryPrefix).GetLength();
  return name.Left(nPrefix) == kTemporaryPrefix && EndsWith(name, kTemporarySuffix) &&
         IsNumber(name, nPrefix, name.GetLength() - CString(kTemporarySuffix).GetLength());
}

bool CReplacementJournal::IsBackupName(const CString& name, CString* pstrOriginal) {
  if (!EndsWith(name, kBackupSuffix)) return false;
  int nNumberEnd = name.GetLength() - CString(kBackupSuffix).GetLength();
  int nNumberStart = nNumberEnd;
  while (nNumberStart > 0 && std::isdigit(static_cast<unsigned char>(name.GetAt(nNumberStart - 1)))) --nNumberStart;
  int nInfix = CString(kBackupInfix).GetLength();
  int nOriginal = nNumberStart - nInfix;
  if (!IsNumber(name, nNumberStart, nNumberEnd) || nOriginal <= 0 ||
      name.Mid(nOriginal, nInfix) != kBackupInfix) {
    return false;
  }
  if (pstrOriginal != nullptr) *pstrOriginal = name.Left(nOriginal);
  return true;
}

Status CReplacementJournal::ReserveBackupName(const CString& finalPath, CString* pstrBackup) {
  Status status;
  for (int n = 0; n < kBackupNameTries; ++n) {
    CString backup;
    backup.Format("%s%s%d%s", finalPath.GetString(), kBackupInfix, n, kBackupSuffix);
    std::unique_ptr<EnvFile> file;
    status = m_pEnv->OpenFile(backup, Env::kWrite | Env::kCreateNew, &file);
    if (status.IsOk()) {
      *pstrBackup = backup;
      if ((status = file->Close()).IsOk()) return status;
      m_pEnv->RemoveFile(backup);
      return status;
    }
    if (!status.Is(Status::kExists)) return status;
  }
  return status;
}

Status CReplacementJournal::PutInPlace(const CString& temporary, const CString& finalPath) {
  FileIdentity existing;
  if (!m_pEnv->GetPathIdentity(finalPath, &existing).IsOk()) {
    // The name is free.
    Status status = m_pEnv->RenameFile(temporary, finalPath);
    if (!status.IsOk()) return status.About(finalPath);
    m_changes.push_back(Change{finalPath, CString()});
    return status;
  }
  CString backup;
  if (Status status = ReserveBackupName(finalPath, &backup); !status.IsOk()) {
    return status.About(backup.IsEmpty() ? finalPath : backup);
  }
  if (Status status = m_pEnv->RenameFile(finalPath, backup); !status.IsOk()) {
    m_pEnv->RemoveFile(backup);  // the empty file reserved above
    return status.About(finalPath);
  }
  if (Status status = m_pEnv->RenameFile(temporary, finalPath); !status.IsOk()) {
    // The old file goes back; failing that, the journal keeps it as a
    // backup that RollBack renames back.
    if (!m_pEnv->RenameFile(backup, finalPath).IsOk()) m_changes.push_back(Change{finalPath, backup});
    return status.About(finalPath);
  }
  m_changes.push_back(Change{finalPath, backup});
  return Status::OK();
}

std::vector<SfxFailure> CReplacementJournal::Commit() {
  std::vector<SfxFailure> failures;
  for (const Change& change : m_changes) {
    if (change.m_strBackup.IsEmpty()) continue;
    Status status = m_pEnv->RemoveFile(change.m_strBackup);
    if (!status.IsOk() && !m_pEnv->RemoveFileAtRestart(change.m_strBackup).IsOk()) {
      failures.push_back(SfxFailureOf(CString(), status.Explain("the replaced older file cannot be removed")));
    }
  }
  m_changes.clear();
  m_bFolderCreated = false;
  return failures;
}

std::vector<SfxFailure> CReplacementJournal::RollBack() {
  std::vector<SfxFailure> failures;
  for (auto change = m_changes.rbegin(); change != m_changes.rend(); ++change) {
    if (change->m_strBackup.IsEmpty()) {
      Status status = m_pEnv->RemoveFile(change->m_strFinal);
      if (!status.IsOk()) {
        failures.push_back(SfxFailureOf(CString(), status.About(change->m_strFinal).Explain("this run's file cannot be removed")));
      }
    } else if (Status status = m_pEnv->RenameFile(change->m_strBackup, change->m_strFinal); !status.IsOk()) {
      failures.push_back(SfxFailureOf(
          CString(), status.About(change->m_strBackup)
                         .Explain("holds the older file, which cannot be put back as " + change->m_strFinal)));
    }
  }
  if (m_bFolderCreated && failures.empty()) {
    if (Status status = m_pEnv->RemoveFolder(m_strFolder); !status.IsOk()) {
      failures.push_back(
          SfxFailureOf(CString(), status.About(m_strFolder).Explain("the folder this run made cannot be removed")));
    }
  }
  m_changes.clear();
  m_bFolderCreated = false;
  return failures;
}

bool CReplacementJournal::FindUnreplaceable(const CString& folder, const std::vector<CString>& names,
                                            SfxFailure* pFailure) {
  for (const CString& name : names) {
    CString path = m_pEnv->JoinPath(folder, name);
    FileIdentity identity;
    if (!m_pEnv->GetPathIdentity(path, &identity).IsOk()) continue;  // free
    if (Status status = m_pEnv->CheckRenamable(path); !status.IsOk()) {
      *pFailure = SfxFailureOf(name, status.About(path).Explain("cannot be replaced"));
      return true;
    }
  }
  return false;
}

std::vector<SfxFailure> CReplacementJournal::RemoveLeftovers(const CString& folder) {
  std::vector<SfxFailure> failures;
  std::vector<CString> names;
  if (Status status = m_pEnv->ListFiles(folder, &names); !status.IsOk()) {
    failures.push_back(SfxFailureOf(CString(), status.About(folder).Explain("cannot be read")));
    return failures;
  }
  for (const CString& name : names) {
    CString path = m_pEnv->JoinPath(folder, name), original;
    Status status;
    if (IsTemporaryName(name)) {
      status = m_pEnv->RemoveFile(path);
    } else if (IsBackupName(name, &original)) {
      CString originalPath = m_pEnv->JoinPath(folder, original);
      FileIdentity identity;
      bool bOriginalThere = m_pEnv->GetPathIdentity(originalPath, &identity).IsOk();
      status = bOriginalThere ? m_pEnv->RemoveFile(path) : m_pEnv->RenameFile(path, originalPath);
    }
    if (!status.IsOk()) {
      failures.push_back(SfxFailureOf(CString(), status.About(path).Explain("left by an earlier run, cannot be cleared")));
    }
  }
  return failures;
}
