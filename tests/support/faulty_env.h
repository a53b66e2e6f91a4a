// FaultyEnv: a test double that passes every call on to a real Env and
// fails, on request, the n-th call of one kind of file operation (counted
// from 1 over all files it opened, from the request on), or the opening of
// one path. It counts every call, so a test can derive fault positions from
// a clean run instead of copying them from today's call order. It can also
// make one file look larger than it is, so that size and offset limits can
// be tried without writing gigabytes. It keeps counts without a lock: one
// thread at a time (SerialEnv serves a build of several threads).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "framework/env_wrapper.h"

class FaultyEnv : public EnvWrapper {
 public:
  // The kinds of calls that can be counted and failed.
  enum Operation { kOpen, kRead, kWrite, kSeek, kClose, kRemove, kRename, kOperationCount };

  // The system's error number that injected failures carry: the
  // platform's "disk full" (a failure of kind Status::kNoSpace).
  static const long kInjectedCode;
  // The failure injected into a call concerning `file`.
  static Status InjectedFailure(const CString& file) { return SystemErrorStatus(file, kInjectedCode); }

  explicit FaultyEnv(Env* base = Env::Default()) : EnvWrapper(base) {}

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
  // Bytes that reads asked for, and that they delivered, so far.
  uint64_t GetBytesAskedToRead() const { return m_nBytesAsked; }
  uint64_t GetBytesRead() const { return m_nBytesRead; }
  int GetWriteCount() const { return GetCount(kWrite); }

  Status OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) override;
  Status RemoveFile(const char* path) override;
  Status RenameFile(const char* from, const char* to) override;

 private:
  friend class FaultyFile;
  // Counts one call of `operation`; true when it is the one to fail.
  bool CountCall(Operation operation);

  int m_nLeft[kOperationCount] = {};
  int m_nCalls[kOperationCount] = {};
  uint64_t m_nBytesAsked = 0;
  uint64_t m_nBytesRead = 0;
  std::set<std::string> m_failingOpens;
  std::map<std::string, uint64_t> m_biases;
};
