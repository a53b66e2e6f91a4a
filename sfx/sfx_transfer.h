// The state of the archive's transfers: the zlib stream and the two step
// buffers that every decompression and compression of one CSfxArchive
// share. Private to the engine's sources: nothing outside sfx/ sees zlib.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "sfx/sfx_format.h"

struct SfxTransferState {
  SfxTransferState() {
    std::memset(&m_stream, 0, sizeof m_stream);
    m_stream.zalloc = Z_NULL;  // zlib's own allocation
    m_stream.zfree = Z_NULL;
    m_stream.opaque = Z_NULL;
  }
  SfxTransferState(const SfxTransferState&) = delete;
  SfxTransferState& operator=(const SfxTransferState&) = delete;

  // Makes the steps `nBytes` long: the two fixed buffers up to
  // SFX_BUFFER_SIZE, two halves of one allocation above.
  void SetStepSize(unsigned nBytes) {
    m_nStepSize = nBytes;
    if (nBytes <= SFX_BUFFER_SIZE) {
      m_largeBuffers.reset();
      m_pInBuf = m_inBuf;
      m_pOutBuf = m_outBuf;
    } else {
      m_largeBuffers.reset(new unsigned char[2 * static_cast<size_t>(nBytes)]);
      m_pInBuf = m_largeBuffers.get();
      m_pOutBuf = m_largeBuffers.get() + nBytes;
    }
  }

  z_stream m_stream;
  unsigned char m_inBuf[SFX_BUFFER_SIZE];
  unsigned char m_outBuf[SFX_BUFFER_SIZE];
  std::unique_ptr<unsigned char[]> m_largeBuffers;
  unsigned char* m_pInBuf = m_inBuf;
  unsigned char* m_pOutBuf = m_outBuf;
  unsigned m_nStepSize = SFX_BUFFER_SIZE;
  // Bytes of the running inflate's recorded stream not read yet: reads stop
  // at the stream's recorded end instead of running into the next stream.
  // 0 once they are read (or for a deflate): reads take whole steps, so a
  // stream longer than its record still decodes to its end.
  uint64_t m_nInputLeft = 0;
  uint32_t m_nProgressTotal = 0;  // input size of the running transfer, the base of its percent
};
