// CSfxTransfer: the stream transfer that the extractor and the builder
// share. It moves one entry between a file and a zlib stream through two
// step buffers, and reports progress after every step of the data phase.
// zlib stays inside sfx_transfer.cc.
//
// One object serves one transfer at a time and is not safe for several
// threads; parallel work uses one object per thread. It allocates nothing
// per step: the buffers live as long as the object, and zlib's state from
// the start to the end of one transfer.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/file.h"
#include "framework/status.h"
#include "sfx/sfx_entry.h"
#include "sfx/sfx_format.h"

// Whom a transfer reports to: the progress callback with its user value
// (none: no calls), and the flag by which the caller asks it to stop.
struct SfxProgressSink {
  // Calls the callback, if there is one, with `code` and `data`.
  void Send(int code, void* data) const {
    if (m_pfnCallback != nullptr) m_pfnCallback(code, data, m_pUser);
  }
  bool IsCancelRequested() const { return m_pbCancelRequested != nullptr && *m_pbCancelRequested; }

  SfxProgressFn m_pfnCallback = nullptr;
  void* m_pUser = nullptr;
  const bool* m_pbCancelRequested = nullptr;  // set from the callback, on the transfer's thread
};

class CSfxTransfer {
 public:
  CSfxTransfer();
  ~CSfxTransfer();
  CSfxTransfer(const CSfxTransfer&) = delete;
  CSfxTransfer& operator=(const CSfxTransfer&) = delete;

  // Makes each read ask for `nBytes` and each write carry at most that
  // many: SFX_BUFFER_SIZE by default, the steps of the installer's progress
  // reports; larger steps use buffers allocated here. The caller ensures
  // nBytes > 0 and that no transfer runs.
  void SetStepSize(unsigned nBytes);

  // Inflates `entry`'s stream from `archive`, read from the entry's offset
  // and no further than its recorded end, into `output` at its position,
  // sending SFX_CB_PROGRESS after each step that leaves more to do. Returns
  // OK when the stream ended with exactly the recorded size; kDamaged
  // (naming the archive) for damaged or cut-short data or another size;
  // kInterrupted when the sink asked to stop; kOutOfMemory when the
  // decompressor cannot start for want of memory; or the file layer's
  // failure.
  Status Inflate(CFile& archive, const SfxEntry& entry, CFile& output, const SfxProgressSink& sink);

  // Deflates `source`, from its position to its end, into `output` at its
  // position at level SFX_ZLIB_LEVEL, sending SFX_CB_PROGRESS after each
  // step of the data phase; `source` stays open, for the caller to check.
  // *pnConsumed and *pnProduced receive the bytes read and written. Returns
  // OK; kInterrupted; kOutOfMemory (naming the source) when the compressor
  // cannot start for want of memory; kIoError when the compressor fails or
  // either count reaches 4 GiB; or the file layer's failure.
  Status Deflate(CFile& source, CFile& output, const SfxProgressSink& sink, uint32_t* pnConsumed,
                 uint32_t* pnProduced);

  // The percent of a transfer's input consumed: 100 for a total of 0; for a
  // total above 10,000,000, done / (total / 100); else done * 100 / total;
  // integer divisions, capped at 100.
  static int ComputePercent(uint32_t nTotal, uint32_t nDone);

 private:
  struct State;

  // Refills the input from `input` when it is used up; returns the input
  // now available (0 at the end). File errors throw.
  unsigned FillInput(CFile& input);
  // Writes what the output buffer holds to `output`; returns how much.
  // File errors throw.
  unsigned FlushOutput(CFile& output);
  // Sends the running transfer's percent; true when the sink asks to stop.
  bool ReportProgress(const SfxProgressSink& sink);
  Status InflateSteps(CFile& archive, const SfxEntry& entry, CFile& output, const SfxProgressSink& sink);
  Status DeflateSteps(CFile& source, CFile& output, const SfxProgressSink& sink, uint32_t* pnConsumed,
                      uint32_t* pnProduced);

  std::unique_ptr<State> m_pState;
};
