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

OsError CReplacementJournal::ReserveBackupName(const CString& finalPath, CString* pstrBackup) {
  OsError error = 0;
  for (int n = 0; n < kBackupNameTries; ++n) {
    CString backup;
    backup.Format("%s%s%d%s", finalPath.GetString(), kBackupInfix, n, kBackupSuffix);
    std::unique_ptr<EnvFile> file;
    error = m_pEnv->OpenFile(backup, Env::kWrite | Env::kCreateNew, &file);
    if (error == 0) {
      *pstrBackup = backup;
      if ((error = file->Close()) == 0) return 0;
      m_pEnv->RemoveFile(backup);
      return error;
    }
    if (!IsNameInUse(error)) return error;
  }
  return error;
}

OsError CReplacementJournal::PutInPlace(const CString& temporary, const CString& finalPath, CString* pstrFailedPath) {
  *pstrFailedPath = finalPath;
  FileIdentity existing;
  if (m_pEnv->GetPathIdentity(finalPath, &existing) != 0) {
    // The name is free.
    if (OsError error = m_pEnv->RenameFile(temporary, finalPath)) return error;
    m_changes.push_back(Change{finalPath, CString()});
    return 0;
  }
  CString backup;
  if (OsError error = ReserveBackupName(finalPath, &backup)) {
    if (!backup.IsEmpty()) *pstrFailedPath = backup;
    return error;
  }
  if (OsError error = m_pEnv->RenameFile(finalPath, backup)) {
    m_pEnv->RemoveFile(backup);  // the empty file reserved above
    return error;
  }
  if (OsError error = m_pEnv->RenameFile(temporary, finalPath)) {
    // The old file goes back; failing that, the journal keeps it as a
    // backup that RollBack renames back.
    if (m_pEnv->RenameFile(backup, finalPath) != 0) m_changes.push_back(Change{finalPath, backup});
    return error;
  }
  m_changes.push_back(Change{finalPath, backup});
  return 0;
}

std::vector<SfxFailure> CReplacementJournal::Commit() {
  std::vector<SfxFailure> failures;
  for (const Change& change : m_changes) {
    if (change.m_strBackup.IsEmpty()) continue;
    OsError error = m_pEnv->RemoveFile(change.m_strBackup);
    if (error != 0 && m_pEnv->RemoveFileAtRestart(change.m_strBackup) != 0) {
      failures.push_back(SfxFailure{CString(), change.m_strBackup,
                                    "the replaced older file cannot be removed (" + m_pEnv->DescribeError(error) + ")"});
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
      if (OsError error = m_pEnv->RemoveFile(change->m_strFinal)) {
        failures.push_back(SfxFailure{CString(), change->m_strFinal,
                                      "this run's file cannot be removed (" + m_pEnv->DescribeError(error) + ")"});
      }
    } else if (OsError error = m_pEnv->RenameFile(change->m_strBackup, change->m_strFinal)) {
      failures.push_back(SfxFailure{CString(), change->m_strBackup,
                                    "holds the older file, which cannot be put back as " + change->m_strFinal + " (" +
                                        m_pEnv->DescribeError(error) + ")"});
    }
  }
  if (m_bFolderCreated && failures.empty()) {
    if (OsError error = m_pEnv->RemoveFolder(m_strFolder)) {
      failures.push_back(SfxFailure{CString(), m_strFolder,
                                    "the folder this run made cannot be removed (" + m_pEnv->DescribeError(error) + ")"});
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
    if (m_pEnv->GetPathIdentity(path, &identity) != 0) continue;  // free
    if (OsError error = m_pEnv->CheckRenamable(path)) {
      *pFailure = SfxFailure{name, path, "cannot be replaced (" + m_pEnv->DescribeError(error) + ")"};
      return true;
    }
  }
  return false;
}

std::vector<SfxFailure> CReplacementJournal::RemoveLeftovers(const CString& folder) {
  std::vector<SfxFailure> failures;
  std::vector<CString> names;
  if (OsError error = m_pEnv->ListFiles(folder, &names)) {
    failures.push_back(SfxFailure{CString(), folder, "cannot be read (" + m_pEnv->DescribeError(error) + ")"});
    return failures;
  }
  for (const CString& name : names) {
    CString path = m_pEnv->JoinPath(folder, name), original;
    OsError error = 0;
    if (IsTemporaryName(name)) {
      error = m_pEnv->RemoveFile(path);
    } else if (IsBackupName(name, &original)) {
      CString originalPath = m_pEnv->JoinPath(folder, original);
      FileIdentity identity;
      bool bOriginalThere = m_pEnv->GetPathIdentity(originalPath, &identity) == 0;
      error = bOriginalThere ? m_pEnv->RemoveFile(path) : m_pEnv->RenameFile(path, originalPath);
    }
    if (error != 0) {
      failures.push_back(
          SfxFailure{CString(), path, "left by an earlier run, cannot be cleared (" + m_pEnv->DescribeError(error) + ")"});
    }
  }
  return failures;
}
