// The record an extraction keeps, in the folder it changes, of every file it
// creates, places and replaces there: what lets a later run (or the
// uninstaller) tell that run's files from anyone else's after the run was
// killed, and take its changes back or finish its commit.
//
// The record is a file of its own, created exclusively under the first free
// name ~sfxN.journal in the folder. Its first line is kRecordHeader; then
// one line per step, each written (in full, ending in a newline) before the
// step it announces is taken, except a temporary file's, which is written as
// soon as the file exists; "committed" once the run keeps its changes. A line
// names files by their bare names in the folder and gives their identities
// (FileIdentity; for the files it places and replaces, their stamps,
// FileStamp): a file is taken as the run's only when the file at that name
// is the very file the record names, never for its name alone. A line
// cut short by a kill is ignored; so is the whole of a file that does not
// start with the header or holds a line that is not a step. A run killed in
// the instant between creating a file (the record itself, a temporary file,
// the empty file that reserves a backup name) and noting it leaves that file empty under its name: no later run
// can prove it the run's, so it stays, holding nothing.
#pragma once

#include <memory>
#include <vector>

#include "framework/env.h"
#include "framework/status.h"
#include "framework/string.h"

// One change of the folder, as the record holds it.
struct JournalStep {
  enum Kind {
    kTemporary,  // the run made the file m_strName (identity m_temporary)
    kPlaced,     // the new file m_fresh takes the free name m_strName
    kReplaced,   // the older file m_old under m_strName is moved to the backup
                 // name m_strBackup (reserved by the empty file m_reserved), and
                 // the new file m_fresh takes its name
  };
  Kind m_kind = kTemporary;
  CString m_strName;
  CString m_strBackup;
  FileIdentity m_temporary;
  FileIdentity m_reserved;
  FileStamp m_old;
  FileStamp m_fresh;
};

// What a record says about its run.
struct JournalContents {
  bool m_bFolderCreated = false;  // the run made the folder itself
  bool m_bCommitted = false;      // the run keeps its changes
  std::vector<JournalStep> m_steps;
};

class CJournalRecord {
 public:
  // `env` must outlive the object.
  explicit CJournalRecord(Env* env);

  // Creates a new record in `folder`, exclusively, under the first free
  // name, and writes its header and whether the run made the folder. OK with
  // the record open (held against others writing, renaming or removing it);
  // otherwise the system's failure, with nothing left behind.
  Status Create(const CString& folder, bool bFolderCreated);
  bool IsOpen() const { return m_file != nullptr; }
  const CString& GetPath() const { return m_strPath; }

  // Appends one step, or the commit mark. A failure names the record.
  Status Append(const JournalStep& step);
  Status MarkCommitted();

  // Closes the record and removes it: the run's changes are all undone or
  // all kept. A failure names the record, which then stays.
  Status Remove();
  // Closes the record and leaves it, for a later run to finish from.
  void Abandon();

  // The paths of the files in `folder` that are records of this kind by
  // name (~sfxN.journal), in *pPaths; what they hold is not read.
  static Status FindRecords(Env* env, const CString& folder, std::vector<CString>* pPaths);
  // Reads the record at `path`. OK with *pContents filled; kDamaged when the
  // file is no record of ours (no header, a line that is not a step, a name
  // that is not a bare name in the folder); the system's failure when it
  // cannot be read.
  static Status Read(Env* env, const CString& path, JournalContents* pContents);

 private:
  Status WriteLine(const CString& line);

  Env* m_pEnv;
  CString m_strPath;
  std::unique_ptr<EnvFile> m_file;
};
