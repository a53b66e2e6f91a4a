// SerialEnv: a test double that passes every call on to another Env one at
// a time, behind one lock, so that a double that is not safe for threads
// (FaultyEnv) can serve a build on several threads. It keeps the trail of
// the calls FaultyEnv counts (open, read, write, seek, close, remove,
// rename), in the order they were passed on, so that a test can tell which
// file the n-th call of a kind concerned and what was there before it.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/env_wrapper.h"
#include "tests/support/faulty_env.h"

// Every call of Env is overridden to take the lock; a call added to Env
// later passes on through EnvWrapper without it until it is added here.
class SerialEnv : public EnvWrapper {
 public:
  struct Call {
    FaultyEnv::Operation operation;
    std::string strPath;  // the file; for a rename the one renamed
    unsigned nFlags = 0;  // for an open: its flags
    bool bTaken = false;  // for an open: something was at the path just before
  };

  // `base` must outlive the object and every file opened through it.
  explicit SerialEnv(Env* base) : EnvWrapper(base) {}

  // The n-th call (from 1) of `operation` so far; empty when fewer were
  // made.
  std::optional<Call> FindCall(FaultyEnv::Operation operation, int n) const;

  Status OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) override;
  CString GetModulePath() override;
  Status DuplicateFile(const char* from, const char* to) override;
  bool FolderExists(const char* path) override;
  Status CreateFolder(const char* path) override;
  Status GetPathIdentity(const char* path, FileIdentity* pIdentity) override;
  Status RemoveFile(const char* path) override;
  Status RenameFile(const char* from, const char* to) override;
  Status RemoveFolder(const char* path) override;
  Status ListFiles(const char* path, std::vector<CString>* pNames) override;
  Status CheckRenamable(const char* path) override;
  Status RemoveFileAtRestart(const char* path) override;
  CString JoinPath(const CString& folder, const CString& name) override;
  CString GetBareName(const CString& path) override;
  bool FindLinkedResource(const char* type, unsigned short id, const void** pData, size_t* pnSize) override;

 private:
  friend class SerialFile;
  // Records a call; the caller holds m_lock.
  void Record(FaultyEnv::Operation operation, const std::string& path, unsigned nFlags = 0, bool bTaken = false);

  mutable std::mutex m_lock;
  std::vector<Call> m_calls;
};
