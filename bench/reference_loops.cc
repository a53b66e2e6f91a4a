/*
 * Implements the reference loops with zlib and plain POSIX calls. InflateArchive and ListArchive
 * both go through OpenArchive, which opens the archive read-only and fills the entry list by
 * calling ReadArchiveDirectory. InflateArchive then hands each entry to InflateEntry. InflateEntry
 * reads at the entry's offset with pread, so it does not use the descriptor's file position.
 * DeflateFiles runs DeflateFile once per input, all into one temporary output file. Each public
 * call allocates its two 256 KiB buffers once and reuses them for every entry or file, and
 * CDescriptor closes every descriptor on each early return.
 */
#include "bench/reference_loops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Reads errno, so callers use it straight after the failing system call.
std::string SystemReason(const char* what) { return std::string(what) + " (" + std::strerror(errno) + ")"; }

// A file descriptor closed when the object goes.
class CDescriptor {
 public:
  // -1 means no descriptor; the destructor and Reset skip any negative value.
  explicit CDescriptor(int fd = -1) : m_fd(fd) {}
  ~CDescriptor() {
    if (m_fd >= 0) close(m_fd);
  }
  CDescriptor(const CDescriptor&) = delete;
  CDescriptor& operator=(const CDescriptor&) = delete;
  int Get() const { return m_fd; }
  // Takes `fd` in place of the descriptor held until now.
  void Reset(int fd) {
    if (m_fd >= 0) close(m_fd);
    m_fd = fd;
  }
  // Closes now, so that a failing close can be reported.
  bool Close() {
    // m_fd is cleared before closing, so the destructor never closes a second time, even when
    // close fails.
    int fd = m_fd;
    m_fd = -1;
    return close(fd) == 0;
  }

 private:
  int m_fd;
};

bool WriteAll(int fd, const unsigned char* data, size_t nCount) {
  // Short writes are resumed from where they stopped, and EINTR is retried. A zero or failing
  // write returns false and leaves errno for SystemReason.
  while (nCount > 0) {
    ssize_t nWritten = write(fd, data, nCount);
    if (nWritten < 0 && errno == EINTR) continue;
    if (nWritten <= 0) return false;
    data += nWritten;
    nCount -= static_cast<size_t>(nWritten);
  }
  return true;
}

// Inflates one entry's stream from `archive` into `output` (-1: nowhere).
// Returns an empty string on success, else the reason.
std::string InflateEntry(int archive, const BenchEntry& entry, int output, unsigned char* inBuf,
                         unsigned char* outBuf) {
  z_stream stream;
  // Zeroing leaves zalloc, zfree and opaque null, so zlib uses its default allocator. It also
  // leaves avail_in at 0, so the first pass reads input.
  std::memset(&stream, 0, sizeof stream);
  if (inflateInit(&stream) != Z_OK) return "zlib cannot start inflating";
  off_t nPosition = entry.m_nOffset;
  uint32_t nRemaining = entry.m_nCompressedSize;
  uint64_t nProduced = 0;
  std::string reason;
  int result = Z_OK;
  while (result == Z_OK && reason.empty()) {
    if (stream.avail_in == 0) {
      // Reads at most one buffer of the bytes still due: a 600 KiB stream is read as 256, 256 and
      // 88 KiB. With nothing due, nRead is 0 and the stream counts as cut short.
      size_t nWant = nRemaining < kReferenceBufferSize ? nRemaining : kReferenceBufferSize;
      ssize_t nRead = nWant == 0 ? 0 : pread(archive, inBuf, nWant, nPosition);
      if (nRead <= 0) {
        reason = nRead < 0 ? SystemReason("cannot be read") : "its stream ends before the directory says";
        break;
      }
      nPosition += nRead;
      nRemaining -= static_cast<uint32_t>(nRead);
      stream.next_in = inBuf;
      stream.avail_in = static_cast<uInt>(nRead);
    }
    stream.next_out = outBuf;
    stream.avail_out = kReferenceBufferSize;
    result = inflate(&stream, Z_NO_FLUSH);
    size_t nOut = kReferenceBufferSize - stream.avail_out;
    nProduced += nOut;
    if (output >= 0 && nOut > 0 && !WriteAll(output, outBuf, nOut)) reason = SystemReason("cannot be written");
    // This is Z_BUF_ERROR with all input used, meaning inflate only needs more bytes; resetting to
    // Z_OK sends the loop back to read.
    if (result == Z_BUF_ERROR && stream.avail_in == 0) result = Z_OK;  // no progress possible without input
  }
  inflateEnd(&stream);
  if (!reason.empty()) return reason;
  if (result != Z_STREAM_END) return std::string("its stream is damaged (") + (stream.msg ? stream.msg : "zlib") + ")";
  // Bytes left over after the stream's end, within the compressed size, also fail.
  if (nRemaining != 0 || stream.avail_in != 0) return "its stream ends before its compressed size";
  // nProduced is 64-bit, so an oversized stream cannot wrap around to match m_nSize.
  if (nProduced != entry.m_nSize) return "it decompresses to another size than the directory says";
  return std::string();
}

bool OpenArchive(const std::string& archivePath, CDescriptor* pArchive, std::vector<BenchEntry>* pEntries,
                 std::string* pstrError) {
  int fd = open(archivePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *pstrError = archivePath + ": " + SystemReason("cannot be opened");
    return false;
  }
  // The descriptor is handed over before the directory is read, so the caller's CDescriptor closes
  // it even when reading fails.
  pArchive->Reset(fd);
  return ReadArchiveDirectory(fd, archivePath, pEntries, pstrError);
}

// Deflates the file open as `input` into `output`. Returns an empty string
// on success, else the reason and whether it concerns the input.
std::string DeflateFile(int input, int output, unsigned char* inBuf, unsigned char* outBuf, bool* pbInputFailed) {
  z_stream stream;
  std::memset(&stream, 0, sizeof stream);
  // Level 6, windowBits 15, memLevel 8 and the default strategy write the zlib format that
  // inflateInit reads back.
  if (deflateInit2(&stream, 6, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return "zlib cannot start deflating";
  std::string reason;
  int flush = Z_NO_FLUSH;
  int result = Z_OK;
  while (result != Z_STREAM_END && reason.empty()) {
    // Once flush is Z_FINISH, input is never read again. deflate is then called until it returns
    // Z_STREAM_END, emptying at most one buffer per call.
    if (stream.avail_in == 0 && flush == Z_NO_FLUSH) {
      ssize_t nRead = read(input, inBuf, kReferenceBufferSize);
      if (nRead < 0) {
        if (errno == EINTR) continue;
        *pbInputFailed = true;
        reason = SystemReason("cannot be read");
        break;
      }
      // End of file switches to Z_FINISH, so an empty input still yields a complete stream.
      if (nRead == 0) flush = Z_FINISH;
      stream.next_in = inBuf;
      stream.avail_in = static_cast<uInt>(nRead);
    }
    stream.next_out = outBuf;
    stream.avail_out = kReferenceBufferSize;
    result = deflate(&stream, flush);
    size_t nOut = kReferenceBufferSize - stream.avail_out;
    if (nOut > 0 && !WriteAll(output, outBuf, nOut)) reason = SystemReason("cannot be written");
  }
  deflateEnd(&stream);
  return reason;
}

}  // namespace

bool InflateArchive(const std::string& archivePath, const std::string& folder, std::string* pstrError) {
  CDescriptor archive;
  std::vector<BenchEntry> entries;
  if (!OpenArchive(archivePath, &archive, &entries, pstrError)) return false;
  std::unique_ptr<unsigned char[]> inBuf(new unsigned char[kReferenceBufferSize]);
  std::unique_ptr<unsigned char[]> outBuf(new unsigned char[kReferenceBufferSize]);
  for (const BenchEntry& entry : entries) {
    CDescriptor output;
    std::string outputPath;
    if (!folder.empty()) {
      outputPath = folder + "/" + entry.m_strName;
      // O_NOFOLLOW refuses a symbolic link at folder/name, and O_TRUNC overwrites an existing
      // file.
      int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd < 0) {
        *pstrError = outputPath + ": " + SystemReason("cannot be created");
        return false;
      }
      output.Reset(fd);
    }
    // Without a folder, output holds -1, so InflateEntry writes nothing.
    std::string reason = InflateEntry(archive.Get(), entry, output.Get(), inBuf.get(), outBuf.get());
    // A failing close counts as a write failure, because a write error may show up only at close.
    if (reason.empty() && !folder.empty() && !output.Close()) reason = SystemReason("cannot be written");
    if (!reason.empty()) {
      *pstrError = archivePath + ": " + entry.m_strName + ": " + reason;
      return false;
    }
  }
  return true;
}

bool DeflateFiles(const std::vector<std::string>& files, const std::string& outputPath, std::string* pstrError) {
  std::string temporary = outputPath + ".partial";
  // O_EXCL makes the call fail when a .partial file already exists, instead of writing into it.
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    *pstrError = temporary + ": " + SystemReason("cannot be created");
    return false;
  }
  CDescriptor output(fd);
  std::unique_ptr<unsigned char[]> inBuf(new unsigned char[kReferenceBufferSize]);
  std::unique_ptr<unsigned char[]> outBuf(new unsigned char[kReferenceBufferSize]);
  std::string failure;
  for (const std::string& file : files) {
    CDescriptor input(open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (input.Get() < 0) {
      failure = file + ": " + SystemReason("cannot be opened");
      break;
    }
    bool bInputFailed = false;
    std::string reason = DeflateFile(input.Get(), output.Get(), inBuf.get(), outBuf.get(), &bInputFailed);
    if (!reason.empty()) {
      // The message names the input file when reading failed, otherwise the temporary file.
      failure = (bInputFailed ? file : temporary) + ": " + reason;
      break;
    }
  }
  // Closing before the rename lets a failed final write stop the rename.
  if (failure.empty() && !output.Close()) failure = temporary + ": " + SystemReason("cannot be written");
  if (failure.empty() && rename(temporary.c_str(), outputPath.c_str()) != 0) {
    failure = outputPath + ": " + SystemReason("cannot be replaced");
  }
  if (failure.empty()) return true;
  // Removes the temporary file on every failure, including a failed rename.
  unlink(temporary.c_str());
  *pstrError = failure;
  return false;
}

bool ListArchive(const std::string& archivePath, std::string* pstrError) {
  CDescriptor archive;
  std::vector<BenchEntry> entries;
  if (!OpenArchive(archivePath, &archive, &entries, pstrError)) return false;
  for (size_t i = 0; i < entries.size(); ++i) {
    std::printf("%zu\t%s\t%u\t%u\t%u\n", i, entries[i].m_strName.c_str(), entries[i].m_nSize,
                entries[i].m_nCompressedSize, entries[i].m_nOffset);
  }
  return true;
}
