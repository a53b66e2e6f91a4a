#include "framework/file.h"

CFile::CFile(Env* env) : m_pEnv(env) {}

CFile::~CFile() = default;

Status CFile::TryOpen(const char* path, unsigned flags) {
  m_pFile.reset();
  m_strPath = path;
  Status status = m_pEnv->OpenFile(path, flags, &m_pFile);
  if (status.IsOk()) return status;
  m_pFile.reset();
  return status.About(m_strPath).Explain("cannot be opened");
}

bool CFile::Open(const char* path, unsigned flags, CFileException* error) {
  Status status = TryOpen(path, flags);
  if (!status.IsOk() && error != nullptr) *error = CFileException(status);
  return status.IsOk();
}

// Failures are told of the path this file was opened with, whatever path
// the Env below worked on.
void CFile::ThrowIfFailed(const Status& status, const char* operation) const {
  if (status.IsOk()) return;
  throw CFileException(status.About(m_strPath).Explain(CString(operation) + " failed"));
}

EnvFile* CFile::OpenFileOrThrow(const char* operation) const {
  if (!m_pFile) ThrowIfFailed(Status(Status::kInvalidArgument, m_strPath, "the file is not open"), operation);
  return m_pFile.get();
}

unsigned CFile::Read(void* buffer, unsigned count) {
  size_t nRead = 0;
  ThrowIfFailed(OpenFileOrThrow("reading")->Read(buffer, count, &nRead), "reading");
  return static_cast<unsigned>(nRead);
}

void CFile::Write(const void* data, unsigned count) {
  ThrowIfFailed(OpenFileOrThrow("writing")->Write(data, count), "writing");
}

uint64_t CFile::Seek(int64_t offset, SeekPosition from) {
  uint64_t nPosition = 0;
  ThrowIfFailed(OpenFileOrThrow("seeking")->Seek(offset, static_cast<EnvFile::SeekOrigin>(from), &nPosition), "seeking");
  return nPosition;
}

uint64_t CFile::GetLength() const {
  uint64_t nLength = 0;
  ThrowIfFailed(OpenFileOrThrow("reading the length")->GetLength(&nLength), "reading the length");
  return nLength;
}

uint64_t CFile::GetPosition() const {
  uint64_t nPosition = 0;
  ThrowIfFailed(OpenFileOrThrow("reading the position")->GetPosition(&nPosition), "reading the position");
  return nPosition;
}

FileIdentity CFile::GetIdentity() const {
  FileIdentity identity;
  ThrowIfFailed(OpenFileOrThrow("reading the identity")->GetIdentity(&identity), "reading the identity");
  return identity;
}

uint64_t CFile::GetModificationTime() const {
  uint64_t nTime = 0;
  ThrowIfFailed(OpenFileOrThrow("reading the modification time")->GetModificationTime(&nTime),
                "reading the modification time");
  return nTime;
}

void CFile::Close() {
  if (!m_pFile) return;
  Status status = m_pFile->Close();
  m_pFile.reset();
  ThrowIfFailed(status, "closing");
}
