// CSfxExtractor: puts one entry of an archive into a folder without ever
// damaging what is there. The entry is inflated (through the shared stream
// transfer) into a new temporary file in the folder, created exclusively,
// and renamed over its final name, or put in place through a replacement
// journal, only once it is complete and checks out. A failed, damaged or
// interrupted entry leaves the older file of its name exactly as it was,
// and its temporary file is removed.
#pragma once

#include "framework/env.h"
#include "framework/file.h"
#include "framework/status.h"
#include "sfx/sfx_entry_table.h"
#include "sfx/sfx_transfer.h"

class CReplacementJournal;

class CSfxExtractor {
 public:
  // `env` serves every file operation and `pTransfer` every inflate; both
  // must outlive the object.
  CSfxExtractor(Env* env, CSfxTransfer* pTransfer) : m_pEnv(env), m_pTransfer(pTransfer) {}

  // Has each complete entry put in place through `pJournal` (see
  // replacement_journal.h) instead of renamed over its name; null goes back
  // to renaming. The journal must outlive its use.
  void SetReplacementJournal(CReplacementJournal* pJournal) { m_pJournal = pJournal; }

  // Extracts entry `index` of `table` from `archive` into `folder` (which
  // must exist) under the entry's name, with the sink's progress reports.
  // The caller ensures 0 <= index < the table's count. Returns OK; kDamaged
  // when the entry's data is damaged; kInterrupted when the sink asked to
  // stop; kOutOfMemory; any other failure means the output could not be
  // created, written or put in place (an entry that would replace the
  // archive file itself is refused so, kInvalidArgument). Every failure
  // names the file concerned and says why.
  Status Extract(CFile& archive, const SfxEntryTable& table, int index, const CString& folder,
                 const SfxProgressSink& sink);

  // The longest name that an extraction's temporary file takes in the
  // destination folder, beside the entries' own names.
  static int GetTemporaryNameLength();

 private:
  // Creates, exclusively, a temporary file in `folder` whose name is no
  // entry's of `table`, opened in *pFile with its path in *pstrPath.
  Status CreateTemporaryFile(const SfxEntryTable& table, const CString& folder, CFile* pFile, CString* pstrPath);
  // Has the journal note the temporary file just created as `output`.
  Status RecordTemporary(const CFile& output, const CString& temporaryPath);
  // Puts the complete `temporaryPath` in place as `finalPath`.
  Status PutInPlace(const CString& temporaryPath, const CString& finalPath);

  Env* m_pEnv;
  CSfxTransfer* m_pTransfer;
  CReplacementJournal* m_pJournal = nullptr;
};
