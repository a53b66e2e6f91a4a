// CSfxBuilder: writes the archive part of an installer (entry streams, the
// padding that makes the file end on a multiple of SFX_ALIGNMENT, the
// directory and the trailer) from an entry table that it fills with AddFile.
// The stub in front is the caller's: the archive object copies a file or a
// resource there, sfxpack writes the bytes it checked.
//
// The steps are separate so that a caller can compress entries elsewhere
// (sfxpack -j compresses each into a file of its own, on several threads,
// each thread with a builder and a transfer of its own over the one table,
// and copies the streams into place) and still write the same bytes.
#pragma once

#include "framework/env.h"
#include "framework/file.h"
#include "framework/status.h"
#include "sfx/sfx_entry_table.h"
#include "sfx/sfx_transfer.h"

class CSfxBuilder {
 public:
  // `env` serves every file operation, `pTransfer` every deflate, and
  // `pTable` holds the entries; all must outlive the object.
  CSfxBuilder(Env* env, CSfxTransfer* pTransfer, SfxEntryTable* pTable)
      : m_pEnv(env), m_pTransfer(pTransfer), m_pTable(pTable) {}

  // Adds the file at `path` as the next entry, under its bare name, with
  // its length as the entry's size. With `pSource` null the file is opened
  // not shared and closed again (SfxEntry::SetSource); else it is opened in
  // *pSource, shared for reading and writing as compression opens it, and
  // left open for CompressEntry, so that the file is opened once. Returns
  // OK, or why not, with the table unchanged: the table is full, the file
  // cannot be opened or is 4 GiB or longer, its bare name is not a valid
  // entry name, or another entry has the same name (case-insensitively).
  Status AddFile(const CString& path, CFile* pSource = nullptr);

  // Opens entry `index`'s source file for reading in *pSource, shared as
  // AddFile with a source does. The caller ensures 0 <= index < count.
  Status OpenSource(int index, CFile* pSource) const;

  // Compresses entry `index` from `source` (open, at its start) into
  // `output` at its position: sends SFX_CB_FILE_BEGIN, the progress of the
  // transfer and, when done, SFX_CB_FILE_DONE; records the entry's offset,
  // its size (the bytes actually read) and its compressed size. `source` is
  // closed when read. A source held open since AddFile must still be the
  // file it was when it was opened: its length then, read to the end, and
  // its length and modification time now the same as then; else kDamaged,
  // naming the source and saying that it changed as it was read (as tar
  // does). Returns OK; kInvalidArgument, before anything is written, when
  // the stream would start beyond SFX_MAX_OFFSET; kInterrupted when the sink
  // asked to stop; or the transfer's failure. Output written before a
  // failure stays.
  Status CompressEntry(int index, CFile& source, CFile& output, const SfxProgressSink& sink);

  // Appends the padding, the directory of the table and the trailer to
  // `output` at its position. Returns OK or the file layer's failure.
  Status WriteDirectory(CFile& output) const;

 private:
  Env* m_pEnv;
  CSfxTransfer* m_pTransfer;
  SfxEntryTable* m_pTable;
};
