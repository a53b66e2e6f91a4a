// CReplacementJournal: the changes one extraction makes to a folder, kept
// so that they can all stay (Commit) or all be taken back (RollBack), and
// the folder is either the new installation, complete, or exactly what it
// was, contents and attributes, never something between.
//
// A complete file is put in place through the journal. When its name is
// free, it is renamed there. When a file of that name exists, that file is
// first renamed to a backup name of the journal's own in the same folder,
// <name>.~sfxN.backup (N the first number whose name can be created
// exclusively), and the new file is renamed into its place; the old file
// itself, untouched, waits there until the journal ends. Commit removes the
// backups; RollBack removes the new files and renames every backup back.
//
// Every change is written to the run's record (sfx/journal_record.h) before
// it is made. A run that is killed leaves its record, its temporary files
// and its backups behind; RecoverEarlierRuns, run on the folder by the next
// installation and by the uninstaller, finishes such a run from its record:
// takes its changes back, or completes its commit when it had committed.
// Only files the record names, with the identity it gives, are touched:
// a file that merely has a name like the journal's is left alone. Every file
// call goes through the Env, so tests can make any of them fail.
#pragma once

#include <vector>

#include "framework/env.h"
#include "framework/status.h"
#include "framework/string.h"
#include "sfx/journal_record.h"
#include "sfx/sfx_failure.h"

class CReplacementJournal {
 public:
  // `env` must outlive the object.
  explicit CReplacementJournal(Env* env = Env::Default());

  // Starts an empty journal for the extraction into `folder` (with or
  // without a trailing separator) and creates its record there;
  // `bFolderCreated`: this run made the folder, so that RollBack removes it
  // once it is empty again. On failure (no record can be made) nothing can
  // be put in place; RollBack still removes a folder this run made.
  Status Start(const CString& folder, bool bFolderCreated);

  // Notes the temporary file `path` (identity `identity`) that this run has
  // just created in the folder, so that a later run can remove it should
  // this one be killed. A failure names the record.
  Status RecordTemporary(const CString& path, const FileIdentity& identity);

  // Puts the complete file `temporary` in place as `finalPath`, keeping an
  // existing file of that name as a backup. Returns OK with the change
  // recorded; on failure the system's, naming `finalPath` or the backup
  // concerned, with the folder as it was (the temporary file is the
  // caller's).
  Status PutInPlace(const CString& temporary, const CString& finalPath);

  // Keeps every change: removes every backup; one that cannot go now (a
  // running program on Windows) is left for the system to remove at its
  // next restart. Returns what could be neither removed nor left so (the
  // record then stays, for the next run to finish). The journal is empty
  // afterwards.
  std::vector<SfxFailure> Commit();

  // Takes every change back, the last first: each new file whose name was
  // free is removed, each backup renamed back over the new file, and the
  // folder removed when this run made it and it is empty. Returns what could
  // not be taken back (the file stays, under its name or its backup name,
  // never lost, and the record stays for the next run to finish). The
  // journal is empty afterwards.
  std::vector<SfxFailure> RollBack();

  // The first of `names` that lies in `folder` and cannot be replaced now
  // (read-only, held open by a program, a folder), in *pFailure with the
  // system's reason. False when every one can be replaced or is free.
  bool FindUnreplaceable(const CString& folder, const std::vector<CString>& names, SfxFailure* pFailure);

  // Finishes every earlier run in `folder` that left its record: a run that
  // had not committed is taken back (its new files removed, its backups put
  // back, its temporary files removed, the folder removed when it made it
  // and it is empty), a committed one has its backups removed; each record
  // is removed once its run is finished. Files no record names, and files
  // whose identity is not the one recorded, are left alone, as is a file
  // under a record's name that is no record. Returns what could not be
  // finished (that run's record stays).
  std::vector<SfxFailure> RecoverEarlierRuns(const CString& folder);

  // The extraction's temporary name number `n` (~sfxN.partial).
  static CString TemporaryName(int n);
  // The longest backup name's length for an entry name of `nNameLength`
  // characters, which a folder must be able to hold too.
  static int GetBackupNameLength(int nNameLength);

 private:
  // Creates, exclusively, an empty file under the first free backup name
  // for `finalPath`, and returns its path in *pstrBackup (set as soon as
  // the file exists, so that a failure to close it names it) and its
  // identity in *pIdentity.
  Status ReserveBackupName(const CString& finalPath, CString* pstrBackup, FileIdentity* pIdentity);
  // Whether the file at `path` is the file `identity` (or `stamp`) names.
  bool IsFile(const CString& path, const FileIdentity& identity);
  bool IsFile(const CString& path, const FileStamp& stamp);
  // Takes the steps of `contents` back in `folder`, the last first, or, when
  // it had committed, removes its backups; failures are added to *pFailures.
  void Finish(const CString& folder, const JournalContents& contents, std::vector<SfxFailure>* pFailures);
  void UndoStep(const CString& folder, const JournalStep& step, std::vector<SfxFailure>* pFailures);
  // Removes the record when `failures` is empty, else leaves it; a record
  // that cannot be removed is added to them.
  void EndRecord(std::vector<SfxFailure>* pFailures);

  Env* m_pEnv;
  CString m_strFolder;
  bool m_bFolderCreated = false;
  CJournalRecord m_record;
  JournalContents m_contents;
};
