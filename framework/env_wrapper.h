// EnvWrapper: an Env that passes every call on to another Env. A double that
// changes a few calls (injects faults, discards writes, maps paths) derives
// from it and overrides just those. It is as safe for threads as its target.
#pragma once

#include <memory>

#include "framework/env.h"

class EnvWrapper : public Env {
 public:
  // `target` must outlive the wrapper and every file opened through it.
  explicit EnvWrapper(Env* target) : m_pTarget(target) {}

  // The Env that calls are passed on to.
  Env* target() const { return m_pTarget; }

  Status OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) override {
    return m_pTarget->OpenFile(path, flags, pFile);
  }
  CString GetModulePath() override { return m_pTarget->GetModulePath(); }
  Status DuplicateFile(const char* from, const char* to) override { return m_pTarget->DuplicateFile(from, to); }
  bool FolderExists(const char* path) override { return m_pTarget->FolderExists(path); }
  Status CreateFolder(const char* path) override { return m_pTarget->CreateFolder(path); }
  Status GetPathIdentity(const char* path, FileIdentity* pIdentity) override {
    return m_pTarget->GetPathIdentity(path, pIdentity);
  }
  Status GetPathStamp(const char* path, FileStamp* pStamp) override { return m_pTarget->GetPathStamp(path, pStamp); }
  Status RemoveFile(const char* path) override { return m_pTarget->RemoveFile(path); }
  Status RenameFile(const char* from, const char* to) override { return m_pTarget->RenameFile(from, to); }
  Status CopyPermissions(const char* from, const char* to) override { return m_pTarget->CopyPermissions(from, to); }
  Status CheckPathLength(const char* path) override { return m_pTarget->CheckPathLength(path); }
  Status RemoveFolder(const char* path) override { return m_pTarget->RemoveFolder(path); }
  Status ListFiles(const char* path, std::vector<CString>* pNames) override {
    return m_pTarget->ListFiles(path, pNames);
  }
  Status CheckRenamable(const char* path) override { return m_pTarget->CheckRenamable(path); }
  Status RemoveFileAtRestart(const char* path) override { return m_pTarget->RemoveFileAtRestart(path); }
  CString JoinPath(const CString& folder, const CString& name) override { return m_pTarget->JoinPath(folder, name); }
  CString GetBareName(const CString& path) override { return m_pTarget->GetBareName(path); }
  void SleepForMilliseconds(int nMilliseconds) override { m_pTarget->SleepForMilliseconds(nMilliseconds); }
  bool FindLinkedResource(const char* type, unsigned short id, const void** pData, size_t* pnSize) override {
    return m_pTarget->FindLinkedResource(type, id, pData, pnSize);
  }

 private:
  Env* m_pTarget;
};
