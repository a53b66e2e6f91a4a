#include "sfx/sfx_transfer.h"

#include <zlib.h>

#include <cstring>

// The zlib stream, the step buffers and the percent's base, shared by every
// transfer of one object.
struct CSfxTransfer::State {
  State() {
    std::memset(&m_stream, 0, sizeof m_stream);
    m_stream.zalloc = Z_NULL;  // zlib's own allocation
    m_stream.zfree = Z_NULL;
    m_stream.opaque = Z_NULL;
  }

  z_stream m_stream;
  unsigned char m_inBuf[SFX_BUFFER_SIZE];
  unsigned char m_outBuf[SFX_BUFFER_SIZE];
  std::unique_ptr<unsigned char[]> m_largeBuffers;  // two halves, for steps above SFX_BUFFER_SIZE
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

namespace {

// Ends a zlib stream (inflateEnd or deflateEnd) when the transfer that
// initialised it leaves, however it leaves.
class ZStreamGuard {
 public:
  ZStreamGuard(z_stream* pStream, int (*pfnEnd)(z_stream*)) : m_pStream(pStream), m_pfnEnd(pfnEnd) {}
  ~ZStreamGuard() { m_pfnEnd(m_pStream); }
  ZStreamGuard(const ZStreamGuard&) = delete;
  ZStreamGuard& operator=(const ZStreamGuard&) = delete;

 private:
  z_stream* m_pStream;
  int (*m_pfnEnd)(z_stream*);
};

// Why zlib's initialisation result `result` stops `what` from starting,
// concerning `file`.
Status StartFailure(int result, const CString& file, const char* what) {
  if (result == Z_MEM_ERROR) return Status(Status::kOutOfMemory, file, CString(what) + " cannot start (out of memory)");
  return Status(Status::kIoError, file, CString(what) + " cannot start");
}

}  // namespace

CSfxTransfer::CSfxTransfer() : m_pState(new State) {}

CSfxTransfer::~CSfxTransfer() = default;

void CSfxTransfer::SetStepSize(unsigned nBytes) {
  State& s = *m_pState;
  s.m_nStepSize = nBytes;
  if (nBytes <= SFX_BUFFER_SIZE) {
    s.m_largeBuffers.reset();
    s.m_pInBuf = s.m_inBuf;
    s.m_pOutBuf = s.m_outBuf;
  } else {
    s.m_largeBuffers.reset(new unsigned char[2 * static_cast<size_t>(nBytes)]);
    s.m_pInBuf = s.m_largeBuffers.get();
    s.m_pOutBuf = s.m_largeBuffers.get() + nBytes;
  }
}

unsigned CSfxTransfer::FillInput(CFile& input) {
  State& s = *m_pState;
  if (s.m_stream.avail_in == 0) {
    unsigned nAsk = s.m_nStepSize;
    if (s.m_nInputLeft != 0 && s.m_nInputLeft < nAsk) nAsk = static_cast<unsigned>(s.m_nInputLeft);
    unsigned nRead = input.Read(s.m_pInBuf, nAsk);
    s.m_nInputLeft = nRead < s.m_nInputLeft ? s.m_nInputLeft - nRead : 0;
    s.m_stream.next_in = s.m_pInBuf;
    s.m_stream.avail_in = nRead;
  }
  return s.m_stream.avail_in;
}

unsigned CSfxTransfer::FlushOutput(CFile& output) {
  State& s = *m_pState;
  unsigned nPending = s.m_nStepSize - s.m_stream.avail_out;
  if (nPending != 0) {
    output.Write(s.m_pOutBuf, nPending);
    s.m_stream.next_out = s.m_pOutBuf;
    s.m_stream.avail_out = s.m_nStepSize;
  }
  return nPending;
}

int CSfxTransfer::ComputePercent(uint32_t nTotal32, uint32_t nDone32) {
  uint64_t nTotal = nTotal32, nDone = nDone32;
  if (nTotal == 0) return 100;
  uint64_t nPercent = nTotal > 10000000 ? nDone / (nTotal / 100) : nDone * 100 / nTotal;
  return nPercent > 100 ? 100 : static_cast<int>(nPercent);
}

bool CSfxTransfer::ReportProgress(const SfxProgressSink& sink) {
  if (sink.m_pfnCallback != nullptr) {
    int32_t nPercent = ComputePercent(m_pState->m_nProgressTotal, static_cast<uint32_t>(m_pState->m_stream.total_in));
    sink.Send(SFX_CB_PROGRESS, &nPercent);
  }
  return sink.IsCancelRequested();
}

Status CSfxTransfer::Inflate(CFile& archive, const SfxEntry& entry, CFile& output, const SfxProgressSink& sink) {
  try {
    return InflateSteps(archive, entry, output, sink);
  } catch (const CFileException& failure) {
    return failure.GetStatus();
  }
}

Status CSfxTransfer::InflateSteps(CFile& archive, const SfxEntry& entry, CFile& output, const SfxProgressSink& sink) {
  State& s = *m_pState;
  z_stream& stream = s.m_stream;
  archive.Seek(entry.m_nOffset, CFile::begin);
  stream.avail_in = 0;
  stream.next_out = s.m_pOutBuf;
  stream.avail_out = s.m_nStepSize;
  s.m_nProgressTotal = entry.m_nCompressedSize;
  s.m_nInputLeft = entry.m_nCompressedSize;
  int result = inflateInit(&stream);
  if (result != Z_OK) return StartFailure(result, archive.GetFilePath(), "the decompressor");
  ZStreamGuard end(&stream, inflateEnd);

  // One inflate step per piece of input or of output. Once the archive
  // has no more input, a step still delivers what the library holds, and
  // answers Z_BUF_ERROR when nothing is left: the stream was cut short.
  // Stepping stops as soon as more than the recorded size came out.
  uint64_t nWritten = 0;
  int status = Z_OK;
  for (;;) {
    FillInput(archive);
    status = inflate(&stream, Z_NO_FLUSH);
    nWritten += FlushOutput(output);
    if (status != Z_OK || nWritten > entry.m_nSize) break;
    if (ReportProgress(sink)) return Status(Status::kInterrupted, archive.GetFilePath(), "interrupted");
  }
  // Z_STREAM_END with exactly the recorded size is the only good end;
  // every error (damaged data, a wrong Adler-32, a stream cut short, too
  // little memory in the middle) and every other size means the entry is
  // not intact.
  if (status == Z_MEM_ERROR) return Status(Status::kOutOfMemory, archive.GetFilePath(), "out of memory");
  if (status == Z_STREAM_END && nWritten == entry.m_nSize) return Status::OK();
  return Status(Status::kDamaged, archive.GetFilePath(),
                "is damaged: its data does not decompress to the recorded size and checksum");
}

Status CSfxTransfer::Deflate(CFile& source, CFile& output, const SfxProgressSink& sink, uint32_t* pnConsumed,
                             uint32_t* pnProduced) {
  try {
    return DeflateSteps(source, output, sink, pnConsumed, pnProduced);
  } catch (const CFileException& failure) {
    return failure.GetStatus();
  }
}

Status CSfxTransfer::DeflateSteps(CFile& source, CFile& output, const SfxProgressSink& sink, uint32_t* pnConsumed,
                                  uint32_t* pnProduced) {
  State& s = *m_pState;
  z_stream& stream = s.m_stream;
  const CString sourcePath = source.GetFilePath();
  stream.avail_in = 0;
  stream.next_out = s.m_pOutBuf;
  stream.avail_out = s.m_nStepSize;
  s.m_nProgressTotal = static_cast<uint32_t>(source.GetLength());
  s.m_nInputLeft = 0;
  int result = deflateInit(&stream, SFX_ZLIB_LEVEL);
  if (result != Z_OK) return StartFailure(result, sourcePath, "the compressor");
  ZStreamGuard end(&stream, deflateEnd);

  // One deflate step per piece of input or of output; once the source is
  // read to its end, the steps finish the stream: nothing more is taken
  // from it.
  uint64_t nConsumed = 0, nProduced = 0;
  int flush = Z_NO_FLUSH;
  int status = Z_OK;
  do {
    if (flush == Z_NO_FLUSH && FillInput(source) == 0) {
      flush = Z_FINISH;
    }
    unsigned nAvailable = stream.avail_in;
    status = deflate(&stream, flush);
    nConsumed += nAvailable - stream.avail_in;
    nProduced += FlushOutput(output);
    if (status != Z_OK && status != Z_STREAM_END) return Status(Status::kIoError, sourcePath, "the compressor failed");
    if (nConsumed > UINT32_MAX) {
      return Status(Status::kIoError, sourcePath, "grew to 4 GiB or more while it was being read");
    }
    if (flush == Z_NO_FLUSH && ReportProgress(sink)) return Status(Status::kInterrupted, sourcePath, "interrupted");
  } while (status != Z_STREAM_END);
  if (nProduced > UINT32_MAX) return Status(Status::kIoError, sourcePath, "compresses to 4 GiB or more");
  *pnConsumed = static_cast<uint32_t>(nConsumed);
  *pnProduced = static_cast<uint32_t>(nProduced);
  return Status::OK();
}
