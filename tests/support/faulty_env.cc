/*
 * Wraps an Env so that file operations can be failed on demand. Each counted call goes through
 * CountCall, which raises a per-kind total and reports when a pending countdown ends. Opened files
 * are wrapped in FaultyFile, which counts and may fail reads, writes, seeks and closes. FaultyFile
 * can also place the real bytes behind a per-path run of pretended zeros, keeping its position in
 * pretended coordinates and subtracting the bias when it seeks the real file.
 */
#include "tests/support/faulty_env.h"

#include <algorithm>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
const long FaultyEnv::kInjectedCode = ERROR_DISK_FULL;
#else
#include <cerrno>
const long FaultyEnv::kInjectedCode = ENOSPC;
#endif

class FaultyFile : public EnvFile {
 public:
  FaultyFile(FaultyEnv* env, std::unique_ptr<EnvFile> base, const CString& path, uint64_t bias)
      : m_pEnv(env), m_pBase(std::move(base)), m_strPath(path), m_nBias(bias), m_nPosition(bias) {}

  // Reads in the pretended front (the first m_nBias bytes) give zeros.
  Status Read(void* buffer, size_t count, size_t* pnRead) override {
    // A failed read delivers nothing and adds nothing to the asked or read totals.
    if (m_pEnv->CountCall(FaultyEnv::kRead)) return FaultyEnv::InjectedFailure(m_strPath);
    m_pEnv->m_nBytesAsked += count;
    *pnRead = 0;
    // Example: bias 100, position 90, count 30 gives 10 zeros, then up to 20 bytes from the real
    // file at its offset 0, leaving the position at 120.
    if (m_nPosition < m_nBias) {
      size_t nZeros = static_cast<size_t>(std::min<uint64_t>(count, m_nBias - m_nPosition));
      std::memset(buffer, 0, nZeros);
      *pnRead = nZeros;
      m_nPosition += nZeros;
      if (nZeros == count) {
        m_pEnv->m_nBytesRead += nZeros;
        return Status::OK();
      }
    }
    size_t nRead = 0;
    Status status = m_pBase->Read(static_cast<char*>(buffer) + *pnRead, count - *pnRead, &nRead);
    *pnRead += nRead;
    m_nPosition += nRead;
    // Zeros and real bytes are counted together, also when the real read fails.
    m_pEnv->m_nBytesRead += *pnRead;
    return status;
  }
  Status Write(const void* data, size_t count) override {
    if (m_pEnv->CountCall(FaultyEnv::kWrite)) return FaultyEnv::InjectedFailure(m_strPath);
    Status status = m_pBase->Write(data, count);
    if (status.IsOk()) m_nPosition += count;
    return status;
  }
  Status Seek(int64_t offset, SeekOrigin origin, uint64_t* pnPosition) override {
    if (m_pEnv->CountCall(FaultyEnv::kSeek)) return FaultyEnv::InjectedFailure(m_strPath);
    uint64_t nLength = 0;
    if (Status status = GetLength(&nLength); !status.IsOk()) return status;
    // Seeking from the end measures from the pretended length, bias included.
    int64_t base = origin == kFromBegin ? 0 : origin == kFromCurrent ? static_cast<int64_t>(m_nPosition)
                                                                     : static_cast<int64_t>(nLength);
    int64_t target = base + offset;
    if (target < 0) return m_pBase->Seek(-1, kFromBegin, pnPosition);  // the system's own error
    uint64_t nBasePosition = 0;
    uint64_t nTarget = static_cast<uint64_t>(target);
    // Targets inside the pretended front put the real file at 0, so reads there give zeros until
    // the front is passed.
    Status status =
        m_pBase->Seek(static_cast<int64_t>(nTarget > m_nBias ? nTarget - m_nBias : 0), kFromBegin, &nBasePosition);
    if (!status.IsOk()) return status;
    m_nPosition = nTarget;
    *pnPosition = nTarget;
    return status;
  }
  Status GetLength(uint64_t* pnLength) override {
    Status status = m_pBase->GetLength(pnLength);
    *pnLength += m_nBias;
    return status;
  }
  Status GetPosition(uint64_t* pnPosition) override {
    *pnPosition = m_nPosition;
    return Status::OK();
  }
  Status GetIdentity(FileIdentity* pIdentity) override { return m_pBase->GetIdentity(pIdentity); }
  Status GetModificationTime(uint64_t* pnTime) override { return m_pBase->GetModificationTime(pnTime); }
  // An injected failure still closes the real file, as a system does when
  // it reports that closing failed.
  Status Close() override {
    Status status = m_pBase->Close();
    return m_pEnv->CountCall(FaultyEnv::kClose) ? FaultyEnv::InjectedFailure(m_strPath) : status;
  }

 private:
  FaultyEnv* m_pEnv;
  std::unique_ptr<EnvFile> m_pBase;
  CString m_strPath;
  uint64_t m_nBias;
  uint64_t m_nPosition;  // as the file is pretended to be
};

// The countdown runs from its request: FailNth(kWrite, 3) makes the third write after it fail.
// m_nLeft then stays 0, so the failure happens once. m_nCalls counts every call, failed ones
// included.
bool FaultyEnv::CountCall(Operation operation) {
  ++m_nCalls[operation];
  if (m_nLeft[operation] <= 0) return false;
  return --m_nLeft[operation] == 0;
}

Status FaultyEnv::OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) {
  // kOpen is counted even for a path on the failing list.
  if (CountCall(kOpen) || m_failingOpens.count(path) != 0) return InjectedFailure(path);
  std::unique_ptr<EnvFile> base;
  Status status = target()->OpenFile(path, flags, &base);
  if (!status.IsOk()) return status;
  // The bias is looked up by the exact path string passed to OpenFile.
  auto bias = m_biases.find(path);
  *pFile = std::make_unique<FaultyFile>(this, std::move(base), path, bias != m_biases.end() ? bias->second : 0);
  return status;
}

Status FaultyEnv::RemoveFile(const char* path) {
  if (CountCall(kRemove)) return InjectedFailure(path);
  return target()->RemoveFile(path);
}

Status FaultyEnv::RenameFile(const char* from, const char* to) {
  if (CountCall(kRename)) return InjectedFailure(from);
  return target()->RenameFile(from, to);
}
