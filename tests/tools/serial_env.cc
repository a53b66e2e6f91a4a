/*
 * Wraps another Env so that each of its calls, and each call on a file opened through it, runs
 * under the single mutex m_lock. SerialFile keeps a pointer to the env and takes the same lock for
 * every file call. Open, read, write, seek, close, remove and rename are appended to m_calls while
 * that lock is held, so the trail's order is the order in which calls reached the base Env.
 * FindCall reads the trail under the lock as well.
 */
#include "tests/tools/serial_env.h"

// One file opened through a SerialEnv: each call takes the env's lock.
class SerialFile : public EnvFile {
 public:
  // m_pEnv is not owned; the path is stored exactly as opened and is recorded with each counted
  // call on this file.
  SerialFile(SerialEnv* env, std::unique_ptr<EnvFile> base, const std::string& path)
      : m_pEnv(env), m_pBase(std::move(base)), m_strPath(path) {}

  Status Read(void* buffer, size_t count, size_t* pnRead) override {
    std::lock_guard<std::mutex> scope(m_pEnv->m_lock);
    // The call is recorded before it is passed on, so a read that fails still appears in the
    // trail.
    m_pEnv->Record(FaultyEnv::kRead, m_strPath);
    return m_pBase->Read(buffer, count, pnRead);
  }
  Status Write(const void* data, size_t count) override {
    std::lock_guard<std::mutex> scope(m_pEnv->m_lock);
    m_pEnv->Record(FaultyEnv::kWrite, m_strPath);
    return m_pBase->Write(data, count);
  }
  Status Seek(int64_t offset, SeekOrigin origin, uint64_t* pnPosition) override {
    std::lock_guard<std::mutex> scope(m_pEnv->m_lock);
    m_pEnv->Record(FaultyEnv::kSeek, m_strPath);
    return m_pBase->Seek(offset, origin, pnPosition);
  }
  // Length, position, identity and time queries are serialised but leave no entry, since the trail
  // keeps only the counted kinds.
  Status GetLength(uint64_t* pnLength) override {
    std::lock_guard<std::mutex> scope(m_pEnv->m_lock);
    return m_pBase->GetLength(pnLength);
  }
  Status GetPosition(uint64_t* pnPosition) override {
    std::lock_guard<std::mutex> scope(m_pEnv->m_lock);
    return m_pBase->GetPosition(pnPosition);
  }
  Status GetIdentity(FileIdentity* pIdentity) override {
    std::lock_guard<std::mutex> scope(m_pEnv->m_lock);
    return m_pBase->GetIdentity(pIdentity);
  }
  Status GetModificationTime(uint64_t* pnTime) override {
    std::lock_guard<std::mutex> scope(m_pEnv->m_lock);
    return m_pBase->GetModificationTime(pnTime);
  }
  Status Close() override {
    std::lock_guard<std::mutex> scope(m_pEnv->m_lock);
    m_pEnv->Record(FaultyEnv::kClose, m_strPath);
    return m_pBase->Close();
  }

 private:
  SerialEnv* m_pEnv;
  std::unique_ptr<EnvFile> m_pBase;
  std::string m_strPath;
};

// n counts from 1, and the kind is checked before n is decremented: with the trail open, read,
// open, FindCall(kOpen, 2) takes n from 2 to 1 at the first open and from 1 to 0 at the second. An
// n of 0 or less never reaches 0, so it gives nullopt. The result is a copy, so it remains valid
// after the lock is released.
std::optional<SerialEnv::Call> SerialEnv::FindCall(FaultyEnv::Operation operation, int n) const {
  std::lock_guard<std::mutex> scope(m_lock);
  for (const Call& call : m_calls) {
    if (call.operation == operation && --n == 0) return call;
  }
  return std::nullopt;
}

// No lock is taken here: std::mutex is not recursive, and every caller already holds m_lock.
void SerialEnv::Record(FaultyEnv::Operation operation, const std::string& path, unsigned nFlags, bool bTaken) {
  m_calls.push_back(Call{operation, path, nFlags, bTaken});
}

Status SerialEnv::OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) {
  std::lock_guard<std::mutex> scope(m_lock);
  FileIdentity identity;
  // The probe runs before the open, which may create the file, so bTaken reports what was at the
  // path beforehand; it goes straight to the base Env and leaves no entry. The open is recorded
  // even if it then fails.
  Record(FaultyEnv::kOpen, path, flags, target()->GetPathIdentity(path, &identity).IsOk());
  std::unique_ptr<EnvFile> base;
  Status status = target()->OpenFile(path, flags, &base);
  // Only a successful open is wrapped, so every later call on the file takes the lock; on failure
  // *pFile is left as it was.
  if (status.IsOk()) *pFile = std::make_unique<SerialFile>(this, std::move(base), path);
  return status;
}

// From here on, calls are passed on under the lock without a trail entry, except remove and
// rename.
CString SerialEnv::GetModulePath() {
  std::lock_guard<std::mutex> scope(m_lock);
  return target()->GetModulePath();
}

Status SerialEnv::DuplicateFile(const char* from, const char* to) {
  std::lock_guard<std::mutex> scope(m_lock);
  return target()->DuplicateFile(from, to);
}

bool SerialEnv::FolderExists(const char* path) {
  std::lock_guard<std::mutex> scope(m_lock);
  return target()->FolderExists(path);
}

Status SerialEnv::CreateFolder(const char* path) {
  std::lock_guard<std::mutex> scope(m_lock);
  return target()->CreateFolder(path);
}

Status SerialEnv::GetPathIdentity(const char* path, FileIdentity* pIdentity) {
  std::lock_guard<std::mutex> scope(m_lock);
  return target()->GetPathIdentity(path, pIdentity);
}

Status SerialEnv::RemoveFile(const char* path) {
  std::lock_guard<std::mutex> scope(m_lock);
  Record(FaultyEnv::kRemove, path);
  return target()->RemoveFile(path);
}

Status SerialEnv::RenameFile(const char* from, const char* to) {
  std::lock_guard<std::mutex> scope(m_lock);
  // Only the source path is recorded; the destination is not kept.
  Record(FaultyEnv::kRename, from);
  return target()->RenameFile(from, to);
}

Status SerialEnv::RemoveFolder(const char* path) {
  std::lock_guard<std::mutex> scope(m_lock);
  return target()->RemoveFolder(path);
}

Status SerialEnv::ListFiles(const char* path, std::vector<CString>* pNames) {
  std::lock_guard<std::mutex> scope(m_lock);
  return target()->ListFiles(path, pNames);
}

Status SerialEnv::CheckRenamable(const char* path) {
  std::lock_guard<std::mutex> scope(m_lock);
  return target()->CheckRenamable(path);
}

Status SerialEnv::RemoveFileAtRestart(const char* path) {
  std::lock_guard<std::mutex> scope(m_lock);
  return target()->RemoveFileAtRestart(path);
}

CString SerialEnv::JoinPath(const CString& folder, const CString& name) {
  std::lock_guard<std::mutex> scope(m_lock);
  return target()->JoinPath(folder, name);
}

CString SerialEnv::GetBareName(const CString& path) {
  std::lock_guard<std::mutex> scope(m_lock);
  return target()->GetBareName(path);
}

bool SerialEnv::FindLinkedResource(const char* type, unsigned short id, const void** pData, size_t* pnSize) {
  std::lock_guard<std::mutex> scope(m_lock);
  return target()->FindLinkedResource(type, id, pData, pnSize);
}
