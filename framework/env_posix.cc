// The Env of POSIX systems: file descriptors, /proc/self/exe, and the
// registered byte arrays that stand in for a Windows executable's resources
// (framework/linked_resources.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "framework/env.h"
#include "framework/linked_resources.h"

namespace {

FileIdentity IdentityOf(const struct stat& info) {
  FileIdentity identity;
  identity.nVolume = static_cast<uint64_t>(info.st_dev);
  identity.nFile = static_cast<uint64_t>(info.st_ino);
  return identity;
}

class PosixFile : public EnvFile {
 public:
  explicit PosixFile(int fd) : m_fd(fd) {}
  ~PosixFile() override {
    if (m_fd >= 0) ::close(m_fd);
  }

  OsError Read(void* buffer, size_t count, size_t* pnRead) override {
    *pnRead = 0;
    while (*pnRead < count) {
      ssize_t n = ::read(m_fd, static_cast<char*>(buffer) + *pnRead, count - *pnRead);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) break;
      *pnRead += static_cast<size_t>(n);
    }
    return 0;
  }

  OsError Write(const void* data, size_t count) override {
    size_t nWritten = 0;
    while (nWritten < count) {
      ssize_t n = ::write(m_fd, static_cast<const char*>(data) + nWritten, count - nWritten);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return ENOSPC;
      nWritten += static_cast<size_t>(n);
    }
    return 0;
  }

  OsError Seek(int64_t offset, SeekOrigin origin, uint64_t* pnPosition) override {
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t position = ::lseek(m_fd, static_cast<off_t>(offset), kWhence[origin]);
    if (position < 0) return errno;
    *pnPosition = static_cast<uint64_t>(position);
    return 0;
  }

  OsError GetLength(uint64_t* pnLength) override {
    struct stat info;
    if (::fstat(m_fd, &info) != 0) return errno;
    *pnLength = static_cast<uint64_t>(info.st_size);
    return 0;
  }

  OsError GetPosition(uint64_t* pnPosition) override { return Seek(0, kFromCurrent, pnPosition); }

  OsError GetIdentity(FileIdentity* pIdentity) override {
    struct stat info;
    if (::fstat(m_fd, &info) != 0) return errno;
    *pIdentity = IdentityOf(info);
    return 0;
  }

  OsError Close() override {
    int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int m_fd;
};

class PosixEnv : public Env {
 public:
  OsError OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) override {
    int oflags = (flags & kWrite) ? O_WRONLY : O_RDONLY;
    if (flags & kCreateNew) {
      oflags |= O_CREAT | O_EXCL;
    } else if (flags & kCreate) {
      oflags |= O_CREAT;
      if (!(flags & kNoTruncate)) oflags |= O_TRUNC;
    }
    // O_NONBLOCK: opening a named pipe must not wait for its other end; it
    // is refused below like every file that is not a regular one.
    int fd = ::open(path, oflags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) return errno;
    struct stat info;
    OsError error = 0;
    // The first and the last branch both keep the failed call's errno.
    if (::fstat(fd, &info) != 0) {  // NOLINT(bugprone-branch-clone)
      error = errno;
    } else if (S_ISDIR(info.st_mode)) {
      error = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
      error = kErrorNotRegularFile;
    } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
      error = errno;
    }
    if (error != 0) {
      ::close(fd);
      return error;
    }
    *pFile = std::make_unique<PosixFile>(fd);
    return 0;
  }

  CString GetModulePath() override {
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return CString();
    return CString(path, static_cast<int>(n));
  }

  OsError DuplicateFile(const char* from, const char* to) override {
    struct stat sourceInfo, targetInfo;
    if (::stat(from, &sourceInfo) != 0) return errno;
    if (::stat(to, &targetInfo) == 0 && sourceInfo.st_dev == targetInfo.st_dev &&
        sourceInfo.st_ino == targetInfo.st_ino) {
      return kErrorSameFile;
    }
    std::unique_ptr<EnvFile> input, output;
    if (OsError error = OpenFile(from, kRead, &input)) return error;
    if (OsError error = OpenFile(to, kWrite | kCreate, &output)) return error;
    char buffer[65536];
    for (;;) {
      size_t nRead = 0;
      if (OsError error = input->Read(buffer, sizeof buffer, &nRead)) return error;
      if (nRead == 0) break;
      if (OsError error = output->Write(buffer, nRead)) return error;
    }
    return output->Close();
  }

  bool FolderExists(const char* path) override {
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
  }

  OsError CreateFolder(const char* path) override { return ::mkdir(path, 0777) == 0 ? 0 : errno; }

  OsError GetPathIdentity(const char* path, FileIdentity* pIdentity) override {
    struct stat info;
    if (::lstat(path, &info) != 0) return errno;
    *pIdentity = IdentityOf(info);
    return 0;
  }

  OsError RemoveFile(const char* path) override { return ::unlink(path) == 0 ? 0 : errno; }

  OsError RenameFile(const char* from, const char* to) override { return ::rename(from, to) == 0 ? 0 : errno; }

  OsError RemoveFolder(const char* path) override { return ::rmdir(path) == 0 ? 0 : errno; }

  OsError ListFiles(const char* path, std::vector<CString>* pNames) override {
    DIR* folder = ::opendir(path);
    if (folder == nullptr) return errno;
    pNames->clear();
    errno = 0;
    while (const struct dirent* entry = ::readdir(folder)) {
      struct stat info;
      if (::fstatat(::dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
        pNames->push_back(CString(entry->d_name));
      }
      errno = 0;
    }
    OsError error = errno;
    ::closedir(folder);
    return error;
  }

  OsError CheckRenamable(const char* path) override {
    // A name in a folder one may write to can always be renamed.
    struct stat info;
    if (::lstat(path, &info) != 0) return errno;
    return S_ISDIR(info.st_mode) ? EISDIR : 0;
  }

  OsError RemoveFileAtRestart(const char*) override { return ENOSYS; }

  CString JoinPath(const CString& folder, const CString& name) override {
    if (!folder.IsEmpty() && folder.GetAt(folder.GetLength() - 1) == '/') return folder + name;
    return folder + "/" + name;
  }

  CString GetBareName(const CString& path) override { return path.Mid(path.ReverseFind('/') + 1); }

  bool FindLinkedResource(const char* type, unsigned short id, const void** pData, size_t* pnSize) override {
    return FindRegisteredResource(type, id, pData, pnSize);
  }

  CString DescribeError(OsError error) override {
    if (error == kErrorNotRegularFile) return "not a regular file";
    if (error == kErrorSameFile) return "source and target are the same file";
    return CString(std::strerror(static_cast<int>(error)));
  }
};

}  // namespace

bool IsNameInUse(OsError error) { return error == EEXIST; }

Env* Env::Default() {
  static PosixEnv env;
  return &env;
}
