/*
 * Gives DiscardEnv its file side. Opens for reading go to the wrapped Env. Each open with kWrite
 * gets a DiscardFile, which only moves a position and raises a length. Identity, stamps and
 * modification time all answer kNotFound through NothingThere.
 */
#include "tools/discard_env.h"

namespace {

// Why nothing written through a DiscardEnv can be found, concerning `path`.
Status NothingThere(const CString& path) {
  return Status(Status::kNotFound, path, "nothing written through the discarding view exists");
}

// A file for writing that keeps nothing but its length and position.
class DiscardFile : public EnvFile {
 public:
  explicit DiscardFile(const CString& path) : m_strPath(path) {}

  // Every read returns zero bytes, as it would at the end of a file.
  Status Read(void*, size_t, size_t* pnRead) override {
    *pnRead = 0;
    return Status::OK();
  }
  Status Write(const void*, size_t count) override {
    // The length is the furthest position ever written: seeking to 10 in an empty file and writing
    // 5 leaves both the position and the length at 15.
    m_nPosition += count;
    if (m_nPosition > m_nLength) m_nLength = m_nPosition;
    return Status::OK();
  }
  Status Seek(int64_t offset, SeekOrigin origin, uint64_t* pnPosition) override {
    int64_t base = origin == kFromBegin ? 0 : origin == kFromCurrent ? static_cast<int64_t>(m_nPosition)
                                                                     : static_cast<int64_t>(m_nLength);
    // Only a negative target is refused, and the position is left as it was. Seeking past the
    // length is allowed.
    if (base + offset < 0) return Status(Status::kInvalidArgument, m_strPath, "a position before the start of the file");
    m_nPosition = static_cast<uint64_t>(base + offset);
    *pnPosition = m_nPosition;
    return Status::OK();
  }
  Status GetLength(uint64_t* pnLength) override {
    *pnLength = m_nLength;
    return Status::OK();
  }
  Status GetPosition(uint64_t* pnPosition) override {
    *pnPosition = m_nPosition;
    return Status::OK();
  }
  Status GetIdentity(FileIdentity*) override { return NothingThere(m_strPath); }
  Status GetModificationTime(uint64_t*) override { return NothingThere(m_strPath); }
  Status Close() override { return Status::OK(); }

 private:
  CString m_strPath;
  uint64_t m_nPosition = 0;
  uint64_t m_nLength = 0;
};

}  // namespace

Status DiscardEnv::OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) {
  // Any open with kWrite, including a read-and-write open, gets a file that discards.
  if ((flags & kWrite) == 0) return target()->OpenFile(path, flags, pFile);
  *pFile = std::make_unique<DiscardFile>(path);
  return Status::OK();
}

Status DiscardEnv::GetPathIdentity(const char* path, FileIdentity*) { return NothingThere(path); }
Status DiscardEnv::GetPathStamp(const char* path, FileStamp*) { return NothingThere(path); }
