// FaultyEnv: a test double that passes every call on to a real Env and
// fails, on request, the n-th call of one kind of file operation (counted
// from 1 over all files it opened, from the request on), or the opening of
// one path. It counts every call, so a test can derive fault positions from
// a clean run instead of copying them from today's call order. It can also
// make one file look larger than it is, so that size and offset limits can
// be tried without writing gigabytes.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "framework/env.h"

class FaultyEnv : public Env {
 public:
  // The kinds of calls that can be counted and failed.
  enum Operation { kOpen, kRead, kWrite, kSeek, kClose, kRemove, kRename, kOperationCount };

  // The error number that injected failures report: the platform's "disk
  // full".
  static const OsError kInjectedError;

  explicit FaultyEnv(Env* base = Env::Default()) : m_pBase(base) {}

  // Fails the n-th call of `operation` from now on (n >= 1); 0 cancels.
  void FailNth(Operation operation, int n) { m_nLeft[operation] = n; }
  void FailNthRead(int n) { FailNth(kRead, n); }
  void FailNthWrite(int n) { FailNth(kWrite, n); }
  void FailNthSeek(int n) { FailNth(kSeek, n); }
  void FailOpen(const std::string& path) { m_failingOpens.insert(path); }
  // Files opened at `path` from now on look `bias` bytes larger than they
  // are: their real bytes follow `bias` pretended ones that read as zeros
  // (a new file's position starts behind them).
  void PretendLarger(const std::string& path, uint64_t bias) { m_biases[path] = bias; }

  // Calls of `operation` made so far, failed ones included.
  int GetCount(Operation operation) const { return m_nCalls[operation]; }
  int GetReadCount() const { return GetCount(kRead); }
  int GetWriteCount() const { return GetCount(kWrite); }

  OsError OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) override;
  CString GetModulePath() override { return m_pBase->GetModulePath(); }
  OsError DuplicateFile(const char* from, const char* to) override { return m_pBase->DuplicateFile(from, to); }
  bool FolderExists(const char* path) override { return m_pBase->FolderExists(path); }
  OsError CreateFolder(const char* path) override { return m_pBase->CreateFolder(path); }
  OsError GetPathIdentity(const char* path, FileIdentity* pIdentity) override {
    return m_pBase->GetPathIdentity(path, pIdentity);
  }
  OsError RemoveFile(const char* path) override;
  OsError RenameFile(const char* from, const char* to) override;
  CString JoinPath(const CString& folder, const CString& name) override { return m_pBase->JoinPath(folder, name); }
  CString GetBareName(const CString& path) override { return m_pBase->GetBareName(path); }
  bool FindLinkedResource(const char* type, unsigned short id, const void** pData, size_t* pnSize) override {
    return m_pBase->FindLinkedResource(type, id, pData, pnSize);
  }
  CString DescribeError(OsError error) override { return m_pBase->DescribeError(error); }

 private:
  friend class FaultyFile;
  // Counts one call of `operation`; true when it is the one to fail.
  bool CountCall(Operation operation);

  Env* m_pBase;
  int m_nLeft[kOperationCount] = {};
  int m_nCalls[kOperationCount] = {};
  std::set<std::string> m_failingOpens;
  std::map<std::string, uint64_t> m_biases;
};
