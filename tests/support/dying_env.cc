/*
 * Wraps an Env so that every change-making call passes through one counter, MayChange, until the
 * limit set at construction is reached. From then on these calls return an interrupted status
 * without reaching the wrapped Env. Files opened through it are wrapped in DyingFile, which routes
 * writes through the same counter, so writes to a file opened earlier also stop once the
 * environment dies. Reads, seeks and queries pass straight on.
 */
#include "tests/support/dying_env.h"

class DyingFile : public EnvFile {
 public:
  DyingFile(DyingEnv* env, std::unique_ptr<EnvFile> base, const CString& path)
      : m_pEnv(env), m_pBase(std::move(base)), m_strPath(path) {}

  Status Read(void* buffer, size_t count, size_t* pnRead) override { return m_pBase->Read(buffer, count, pnRead); }
  Status Write(const void* data, size_t count) override {
    if (!m_pEnv->MayChange()) return m_pEnv->Dead(m_strPath);
    return m_pBase->Write(data, count);
  }
  Status Seek(int64_t offset, SeekOrigin origin, uint64_t* pnPosition) override {
    return m_pBase->Seek(offset, origin, pnPosition);
  }
  Status GetLength(uint64_t* pnLength) override { return m_pBase->GetLength(pnLength); }
  Status GetPosition(uint64_t* pnPosition) override { return m_pBase->GetPosition(pnPosition); }
  Status GetIdentity(FileIdentity* pIdentity) override { return m_pBase->GetIdentity(pIdentity); }
  Status GetModificationTime(uint64_t* pnTime) override { return m_pBase->GetModificationTime(pnTime); }
  // A dead process's files are closed by the system; closing changes nothing.
  Status Close() override { return m_pBase->Close(); }

 private:
  DyingEnv* m_pEnv;
  std::unique_ptr<EnvFile> m_pBase;
  CString m_strPath;
};

// Counts first, then takes the count back on the refused call, so m_nMade holds only changes let
// through. Example: with m_nLeft 2, calls one and two pass (m_nMade 1, then 2). The third sets
// m_bDead and leaves m_nMade at 2, and later calls return false without counting.
bool DyingEnv::MayChange() {
  if (m_bDead) return false;
  ++m_nMade;
  if (m_nLeft > 0 && m_nMade > m_nLeft) {
    m_bDead = true;
    --m_nMade;
    return false;
  }
  return true;
}

Status DyingEnv::Dead(const CString& file) const {
  return Status(Status::kInterrupted, file, "the program was killed");
}

Status DyingEnv::OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) {
  // Opening only for reading is no change and still works after death.
  bool bChanges = (flags & (kWrite | kCreate | kCreateNew)) != 0;
  if (bChanges && !MayChange()) return Dead(path);
  std::unique_ptr<EnvFile> file;
  Status status = EnvWrapper::OpenFile(path, flags, &file);
  if (status.IsOk()) *pFile = std::make_unique<DyingFile>(this, std::move(file), path);
  return status;
}

Status DyingEnv::DuplicateFile(const char* from, const char* to) {
  return MayChange() ? EnvWrapper::DuplicateFile(from, to) : Dead(to);
}
Status DyingEnv::CreateFolder(const char* path) { return MayChange() ? EnvWrapper::CreateFolder(path) : Dead(path); }
Status DyingEnv::RemoveFile(const char* path) { return MayChange() ? EnvWrapper::RemoveFile(path) : Dead(path); }
// The dead status names the source path for a rename, but the destination for a duplicate.
Status DyingEnv::RenameFile(const char* from, const char* to) {
  return MayChange() ? EnvWrapper::RenameFile(from, to) : Dead(from);
}
Status DyingEnv::RemoveFolder(const char* path) { return MayChange() ? EnvWrapper::RemoveFolder(path) : Dead(path); }
Status DyingEnv::RemoveFileAtRestart(const char* path) {
  return MayChange() ? EnvWrapper::RemoveFileAtRestart(path) : Dead(path);
}
