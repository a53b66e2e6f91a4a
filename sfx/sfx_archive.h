// CSfxArchive: the archive appended to a self-extracting installer, as the
// installer's pages and sfxpack see it. It reads the archive's directory
// into a fixed table of SFX_MAX_ENTRIES entries, extracts the entries into a
// folder (last entry first), and builds new installers from a stub and a
// list of files. Every operation that reports an outcome returns one of the
// SFX_ result codes of sfx_format.h, and records what failed for
// GetFailures.
//
// It is a front: the work is done by the reader (sfx_reader.h), the
// extractor (sfx_extractor.h) and the builder (sfx_builder.h), which share
// one stream transfer (sfx_transfer.h) and report a Status; this class keeps
// the table, the callback and the cancel request, and turns each Status
// into its result code and its failure in one place.
//
// The object is not reentrant: an operation started while another one runs
// (from a progress callback) is refused with SFX_ERR_BUSY (AddFile: false;
// ResetEntries: does nothing) and touches nothing.
//
// Extraction never damages what is already in the destination folder (see
// CSfxExtractor): a failed, damaged or cancelled entry leaves the older file
// of its name exactly as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/env.h"
#include "framework/file.h"
#include "framework/string.h"
#include "framework/status.h"
#include "sfx/sfx_entry.h"
#include "sfx/sfx_entry_table.h"
#include "sfx/sfx_failure.h"
#include "sfx/sfx_format.h"
#include "sfx/sfx_transfer.h"

class CReplacementJournal;

class CSfxArchive {
 public:
  // Records the path of the running executable, which is also the archive
  // that ExtractAll and ExtractEntry read until SetArchivePath names another.
  // `env` serves every file operation and must outlive the object.
  explicit CSfxArchive(Env* env = Env::Default());
  virtual ~CSfxArchive();
  CSfxArchive(const CSfxArchive&) = delete;
  CSfxArchive& operator=(const CSfxArchive&) = delete;

  CString GetModulePath() const { return m_strModulePath; }
  // The file that ExtractAll and ExtractEntry read (the module path unless
  // changed); the module path itself stays as it is.
  void SetArchivePath(const CString& path) { m_strArchivePath = path; }
  const CString& GetArchivePath() const { return m_strArchivePath; }

  // Has ReadDirectory of the archive path, ExtractAll and ExtractEntry read
  // the archive from `pFile`, already open for reading, instead of opening
  // the archive path again: what they read is then the file that was open,
  // whatever another program does to the name meanwhile. The archive path
  // becomes `pFile`'s path and names it in failures. The caller keeps
  // `pFile` open, and alive, for the object's life; null goes back to
  // opening by name.
  void UseOpenArchive(CFile* pFile);

  int GetEntryCount() const { return m_table.m_nEntries; }
  // Slot `index` of the table; the caller must ensure 0 <= index < count.
  const SfxEntry& GetEntry(int index) const { return m_table.m_entries[index]; }

  // Reads the directory of the archive at `path` into the table. Returns
  // SFX_OK with the table filled; SFX_ERR_OPEN_ARCHIVE when the file cannot
  // be opened or read; SFX_ERR_NOT_ARCHIVE when its trailer does not match
  // or its directory breaks the format's limits (too many entries, a bad
  // name, a field before the start of the file, a stream reaching into the
  // directory); SFX_ERR_EMPTY for an archive without entries. After any
  // result but SFX_OK the table is empty.
  int ReadDirectory(CString path);

  // Extracts every entry, last first, into `folder` (which must exist) and
  // registers `callback` and `user` for this and later extractions. Returns
  // SFX_OK; a ReadDirectory failure; SFX_ERR_OPEN_INPUT when the archive
  // cannot be reopened; SFX_ERR_CANCELLED, at once, when RequestCancel was
  // called; otherwise, after trying every entry, SFX_ERR_WRITE_OUTPUT if an
  // output file could not be created, written or put in place (an entry
  // that would replace the archive file itself is refused so) or memory ran
  // out for the decompressor (said so in GetFailures), else
  // SFX_ERR_DAMAGED if an entry's stream was damaged. A failed entry gets no
  // SFX_CB_FILE_DONE, leaves the older file of its name as it was and adds
  // to GetFailures. An empty `folder` is the caller's error: it throws
  // std::invalid_argument before anything is read.
  int ExtractAll(CString folder, SfxProgressFn callback, void* user);

  // Extracts entry `index` alone, with the callback registered last. Returns
  // as ExtractAll does, or SFX_ERR_BAD_INDEX (nothing written) when `index`
  // lies outside the directory.
  int ExtractEntry(int index, CString folder);

  // Extracts the entries at `indices`, in that order, with the callback
  // registered last. Returns as ExtractAll does, or SFX_ERR_BAD_INDEX
  // (nothing written) when an index lies outside the directory.
  int ExtractEntries(const std::vector<int>& indices, CString folder);

  // The longest name that an extraction's temporary file takes in the
  // destination folder, beside the entries' own names: a folder must hold
  // paths of this length too.
  static int GetTemporaryNameLength();

  // Asks the running extraction or build to stop after its current step;
  // meant to be called from its progress callback. The interrupted entry's
  // temporary file is removed and the operation returns SFX_ERR_CANCELLED;
  // entries completed before stay. Does nothing while no operation runs.
  void RequestCancel();

  // The failures of the last operation that reported any, in the order
  // they happened; emptied when an operation starts.
  const std::vector<SfxFailure>& GetFailures() const { return m_failures; }

  // Has extractions put each complete entry in place through `pJournal`
  // (see replacement_journal.h), which keeps any file it replaces as a
  // backup until the caller commits or rolls the journal back; the caller
  // starts the journal and keeps it alive meanwhile. Null (the default):
  // each entry is renamed over its name.
  void SetReplacementJournal(CReplacementJournal* pJournal) { m_pJournal = pJournal; }

  // Registers the callback that extractions report to, as ExtractAll does.
  void SetProgressCallback(SfxProgressFn callback, void* user);

  // `folder` with exactly one backslash added unless it ends with one.
  // Throws std::invalid_argument for an empty folder.
  static CString AddTrailingBackslash(CString folder);

  // Empties the table.
  void ResetEntries();

  // The size of one transfer step: each read asks for this many bytes and
  // each write carries at most this many, and a progress report follows
  // each step. SFX_BUFFER_SIZE by default, the steps the installer's
  // progress reports are made of; larger steps (sfxpack takes 256 KiB) cost
  // fewer system calls and let zlib take its fast paths, and use buffers
  // allocated outside the object. Returns false, changing nothing, for 0 or
  // while an operation runs.
  bool SetStepSize(unsigned nBytes);

  // The percent of a transfer's input consumed: 100 for a total of 0; for a
  // total above 10,000,000, done / (total / 100); else done * 100 / total;
  // integer divisions, capped at 100.
  static int ComputePercent(uint32_t nTotal, uint32_t nDone);

  // Adds the file at `path` as the next entry. Returns false, leaving the
  // table unchanged and the reason in GetFailures, when the object is busy,
  // the table is full, the file cannot be opened or is 4 GiB or longer, its
  // bare name is not a valid entry name, or another entry has the same name
  // (case-insensitively).
  bool AddFile(CString path);

  // Builds an installer at `output`: a copy of the stub file, then the
  // archive of the table's entries. Returns SFX_OK; SFX_ERR_EMPTY (nothing
  // written) without entries; SFX_ERR_COPY_STUB; SFX_ERR_WRITE_OUTPUT when
  // the output cannot be opened or written; or WriteArchive's failure.
  int BuildFromStubFile(CString stub, CString output, SfxProgressFn callback, void* user);

  // As BuildFromStubFile, with the stub taken from the program's resource of
  // type SFX_STUB_RESOURCE_TYPE and id `id` (SFX_ERR_NO_STUB when missing).
  int BuildFromResource(unsigned short id, CString output, SfxProgressFn callback, void* user);

  // Appends the entries' streams, the directory and the trailer to `output`,
  // which is open for writing and positioned at its end. Records each
  // entry's offset, compressed size and the number of bytes actually
  // compressed as its size. Returns SFX_BUILD_COMPLETE; SFX_ERR_OPEN_INPUT
  // when a source file cannot be opened; SFX_ERR_WRITE_OUTPUT when a file
  // operation fails, the compressor fails, or a stream would start at or
  // beyond 2^31. Output written before a failure stays.
  int WriteArchive(CFile& output, SfxProgressFn callback, void* user);

 private:
  // Marks the object busy for the life of one public operation.
  class BusyScope {
   public:
    explicit BusyScope(bool* pbBusy) : m_pbBusy(pbBusy) { *m_pbBusy = true; }
    ~BusyScope() { *m_pbBusy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    bool* m_pbBusy;
  };

  // The result code for `status`: SFX_OK for success; SFX_ERR_CANCELLED,
  // recording nothing, for an interruption; the code of its own for a kind
  // that has one (not an archive, empty, damaged); otherwise `nStepCode`,
  // the code of the step that failed. Records a failure, concerning `entry`
  // (may be empty). The one place where a Status becomes a result code.
  int ResultOf(const Status& status, int nStepCode, const CString& entry = CString());
  // Starts a public operation: no failures recorded, no cancel pending.
  void BeginOperation();
  // What the running operation reports to: the callback given, and the
  // cancel request.
  SfxProgressSink MakeSink(SfxProgressFn callback, void* user) const;
  int ReadDirectoryNow(const CString& path);
  // The archive file open for reading: the one given to UseOpenArchive, or
  // `pOwn` opened on the archive path. Null, with the failure recorded, when
  // it cannot be opened.
  CFile* OpenArchive(CFile* pOwn);
  int ExtractNow(const std::vector<int>& indices, const CString& folder);
  int WriteArchiveNow(CFile& output, SfxProgressFn callback, void* user);
  // Builds into `output`, already holding the stub and positioned at its
  // end: WriteArchiveNow, then the close; SFX_OK or the failure.
  int FinishBuild(CFile& output, SfxProgressFn callback, void* user);

  Env* m_pEnv;
  // The stream transfer's zlib state and step buffers, made with the object
  // and shared by every extraction and build.
  CSfxTransfer m_transfer;
  CString m_strModulePath;
  CString m_strArchivePath;
  CFile* m_pOpenArchive = nullptr;
  CReplacementJournal* m_pJournal = nullptr;
  SfxEntryTable m_table;
  SfxProgressFn m_pfnProgress = nullptr;
  void* m_pUser = nullptr;
  bool m_bBusy = false;
  bool m_bCancelRequested = false;
  std::vector<SfxFailure> m_failures;
};
