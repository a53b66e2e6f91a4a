// CSfxReader: reads an archive's directory (the trailer and the records in
// front of it) into an entry table. It works backward from the archive's
// end, which is the file's end or, for a signed installer, where its
// certificate table begins (sfx/pe_certificate.h): the end is read in one
// piece and parsed in memory, and only a directory larger than that piece
// takes one more read.
//
// Nothing is taken on trust: a directory that breaks the format's limits
// (more than SFX_MAX_ENTRIES entries, a name that is no valid entry name,
// a field before the start of the file, a stream at or beyond 2 GiB or
// reaching into the directory, two entries of one name) is refused.
#pragma once

#include "framework/file.h"
#include "framework/status.h"
#include "sfx/sfx_entry_table.h"

class CSfxReader {
 public:
  // `pTable` receives what is read; it must outlive the object.
  explicit CSfxReader(SfxEntryTable* pTable) : m_pTable(pTable) {}

  // Reads the directory of the archive open in `file` into the table.
  // Returns OK with the table filled; kNotArchive when the file ends in no
  // archive trailer of this version or its directory breaks the limits;
  // kEmpty for an archive without entries; or the file layer's failure. Each
  // failure names the file and says why. After any failure the table is
  // empty.
  Status Read(CFile& file);

 private:
  class DirectoryTail;

  Status ReadTrailer(DirectoryTail& tail, const CString& path, uint32_t* pnCount);
  Status ReadRecords(DirectoryTail& tail, const CString& path, uint32_t nCount, uint64_t* pnDirectoryAndTrailer);
  Status CheckLayout(const CString& path, uint32_t nCount, uint64_t nDirectoryStart) const;

  SfxEntryTable* m_pTable;
};
