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
// A run that is killed leaves its temporary files (~sfxN.partial) and its
// backups behind; RemoveLeftovers, run on the folder by the next
// installation and by the uninstaller, clears them. Every file call goes
// through the Env, so tests can make any of them fail.
#pragma once

#include <vector>

#include "framework/env.h"
#include "framework/status.h"
#include "framework/string.h"
#include "sfx/sfx_failure.h"

class CReplacementJournal {
 public:
  // `env` must outlive the object.
  explicit CReplacementJournal(Env* env = Env::Default());

  // Starts an empty journal for the extraction into `folder` (with or
  // without a trailing separator); `bFolderCreated`: this run made the
  // folder, so that RollBack removes it once it is empty again.
  void Start(const CString& folder, bool bFolderCreated);

  // Puts the complete file `temporary` in place as `finalPath`, keeping an
  // existing file of that name as a backup. Returns OK with the change
  // recorded; on failure the system's, naming `finalPath` or the backup
  // concerned, with the folder as it was (the temporary file is the
  // caller's).
  Status PutInPlace(const CString& temporary, const CString& finalPath);

  // Keeps every change: removes every backup; one that cannot go now (a
  // running program on Windows) is left for the system to remove at its
  // next restart. Returns what could be neither removed nor left so. The
  // journal is empty afterwards.
  std::vector<SfxFailure> Commit();

  // Takes every change back, the last first: each new file whose name was
  // free is removed, each backup renamed back over the new file, and the
  // folder removed when this run made it and it is empty. Returns what could
  // not be taken back (the file stays, under its name or its backup name,
  // never lost). The journal is empty afterwards.
  std::vector<SfxFailure> RollBack();

  // The first of `names` that lies in `folder` and cannot be replaced now
  // (read-only, held open by a program, a folder), in *pFailure with the
  // system's reason. False when every one can be replaced or is free.
  bool FindUnreplaceable(const CString& folder, const std::vector<CString>& names, SfxFailure* pFailure);

  // Clears what a killed run left in `folder`, regular files of the
  // installer's own names only: temporary files are removed; a backup whose
  // file is missing is renamed back to it, any other backup removed.
  // Returns what could not be cleared.
  std::vector<SfxFailure> RemoveLeftovers(const CString& folder);

  // The extraction's temporary name number `n` (~sfxN.partial).
  static CString TemporaryName(int n);
  // The longest backup name's length for an entry name of `nNameLength`
  // characters, which a folder must be able to hold too.
  static int GetBackupNameLength(int nNameLength);

  // True when `name` is one of the extraction's temporary names
  // (~sfxN.partial); when it is a backup name, *pstrOriginal (when given)
  // receives the name it keeps and IsBackupName returns true.
  static bool IsTemporaryName(const CString& name);
  static bool IsBackupName(const CString& name, CString* pstrOriginal = nullptr);

 private:
  struct Change {
    CString m_strFinal;
    CString m_strBackup;  // empty: the name was free
  };

  // Creates, exclusively, an empty file under the first free backup name
  // for `finalPath`, and returns its path in *pstrBackup (set as soon as
  // the file exists, so that a failure to close it names it).
  Status ReserveBackupName(const CString& finalPath, CString* pstrBackup);

  Env* m_pEnv;
  CString m_strFolder;
  bool m_bFolderCreated = false;
  std::vector<Change> m_changes;
};
