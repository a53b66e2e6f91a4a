#include "tests/support/faulty_env.h"

#include <algorithm>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
const OsError FaultyEnv::kInjectedError = ERROR_DISK_FULL;
#else
#include <cerrno>
const OsError FaultyEnv::kInjectedError = ENOSPC;
#endif

class FaultyFile : public EnvFile {
 public:
  FaultyFile(FaultyEnv* env, std::unique_ptr<EnvFile> base, uint64_t bias)
      : m_pEnv(env), m_pBase(std::move(base)), m_nBias(bias), m_nPosition(bias) {}

  // Reads in the pretended front (the first m_nBias bytes) give zeros.
  OsError Read(void* buffer, size_t count, size_t* pnRead) override {
    if (m_pEnv->CountCall(FaultyEnv::kRead)) return FaultyEnv::kInjectedError;
    m_pEnv->m_nBytesAsked += count;
    *pnRead = 0;
    if (m_nPosition < m_nBias) {
      size_t nZeros = static_cast<size_t>(std::min<uint64_t>(count, m_nBias - m_nPosition));
      std::memset(buffer, 0, nZeros);
      *pnRead = nZeros;
      m_nPosition += nZeros;
      if (nZeros == count) {
        m_pEnv->m_nBytesRead += nZeros;
        return 0;
      }
    }
    size_t nRead = 0;
    OsError error = m_pBase->Read(static_cast<char*>(buffer) + *pnRead, count - *pnRead, &nRead);
    *pnRead += nRead;
    m_nPosition += nRead;
    m_pEnv->m_nBytesRead += *pnRead;
    return error;
  }
  OsError Write(const void* data, size_t count) override {
    if (m_pEnv->CountCall(FaultyEnv::kWrite)) return FaultyEnv::kInjectedError;
    OsError error = m_pBase->Write(data, count);
    if (error == 0) m_nPosition += count;
    return error;
  }
  OsError Seek(int64_t offset, SeekOrigin origin, uint64_t* pnPosition) override {
    if (m_pEnv->CountCall(FaultyEnv::kSeek)) return FaultyEnv::kInjectedError;
    uint64_t nLength = 0;
    if (OsError error = GetLength(&nLength)) return error;
    int64_t base = origin == kFromBegin ? 0 : origin == kFromCurrent ? static_cast<int64_t>(m_nPosition)
                                                                     : static_cast<int64_t>(nLength);
    int64_t target = base + offset;
    if (target < 0) return m_pBase->Seek(-1, kFromBegin, pnPosition);  // the system's own error
    uint64_t nBasePosition = 0;
    uint64_t nTarget = static_cast<uint64_t>(target);
    if (OsError error = m_pBase->Seek(static_cast<int64_t>(nTarget > m_nBias ? nTarget - m_nBias : 0), kFromBegin,
                                      &nBasePosition)) {
      return error;
    }
    m_nPosition = nTarget;
    *pnPosition = nTarget;
    return 0;
  }
  OsError GetLength(uint64_t* pnLength) override {
    OsError error = m_pBase->GetLength(pnLength);
    *pnLength += m_nBias;
    return error;
  }
  OsError GetPosition(uint64_t* pnPosition) override {
    *pnPosition = m_nPosition;
    return 0;
  }
  OsError GetIdentity(FileIdentity* pIdentity) override { return m_pBase->GetIdentity(pIdentity); }
  // An injected failure still closes the real file, as a system does when
  // it reports that closing failed.
  OsError Close() override {
    OsError error = m_pBase->Close();
    return m_pEnv->CountCall(FaultyEnv::kClose) ? FaultyEnv::kInjectedError : error;
  }

 private:
  FaultyEnv* m_pEnv;
  std::unique_ptr<EnvFile> m_pBase;
  uint64_t m_nBias;
  uint64_t m_nPosition;  // as the file is pretended to be
};

bool FaultyEnv::CountCall(Operation operation) {
  ++m_nCalls[operation];
  if (m_nLeft[operation] <= 0) return false;
  return --m_nLeft[operation] == 0;
}

OsError FaultyEnv::OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) {
  if (CountCall(kOpen) || m_failingOpens.count(path) != 0) return kInjectedError;
  std::unique_ptr<EnvFile> base;
  OsError error = target()->OpenFile(path, flags, &base);
  if (error != 0) return error;
  auto bias = m_biases.find(path);
  *pFile = std::make_unique<FaultyFile>(this, std::move(base), bias != m_biases.end() ? bias->second : 0);
  return 0;
}

OsError FaultyEnv::RemoveFile(const char* path) {
  if (CountCall(kRemove)) return kInjectedError;
  return target()->RemoveFile(path);
}

OsError FaultyEnv::RenameFile(const char* from, const char* to) {
  if (CountCall(kRename)) return kInjectedError;
  return target()->RenameFile(from, to);
}
