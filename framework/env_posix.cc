// The Env of POSIX systems: file descriptors, /proc/self/exe, and the
// registered byte arrays that stand in for a Windows executable's resources
// (framework/linked_resources.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "framework/env.h"
#include "framework/linked_resources.h"

namespace {

// The Status of the errno value `error` concerning `file`.
Status PosixError(const CString& file, int error) { return SystemErrorStatus(file, error); }

// Device and inode number together tell one file on the machine from another; both the
// descriptor-based lookups (fstat) and the path-based ones (lstat) go through here, so an open
// file and a path can be compared by identity.
FileIdentity IdentityOf(const struct stat& info) {
  FileIdentity identity;
  identity.nVolume = static_cast<uint64_t>(info.st_dev);
  identity.nFile = static_cast<uint64_t>(info.st_ino);
  return identity;
}

// Owns its descriptor. Close sets m_fd to -1, so the destructor closes only a descriptor that has
// not been closed yet.
class PosixFile : public EnvFile {
 public:
  PosixFile(int fd, const CString& path) : m_fd(fd), m_strPath(path) {}
  ~PosixFile() override {
    if (m_fd >= 0) ::close(m_fd);
  }

  // A short read() is not taken for the end: the loop keeps reading until `count` bytes are in or
  // read() returns 0. So *pnRead is below `count` only at the end of the file. An interrupted call
  // (EINTR) is retried. On a failure, the bytes already read stay counted in *pnRead.
  Status Read(void* buffer, size_t count, size_t* pnRead) override {
    *pnRead = 0;
    while (*pnRead < count) {
      ssize_t n = ::read(m_fd, static_cast<char*>(buffer) + *pnRead, count - *pnRead);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return PosixError(m_strPath, errno);
      if (n == 0) break;
      *pnRead += static_cast<size_t>(n);
    }
    return Status::OK();
  }

  // Partial writes are continued from where they stopped. A write() that returns 0 makes no
  // progress, so it is reported as ENOSPC (kNoSpace) instead of looping forever.
  Status Write(const void* data, size_t count) override {
    size_t nWritten = 0;
    while (nWritten < count) {
      ssize_t n = ::write(m_fd, static_cast<const char*>(data) + nWritten, count - nWritten);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return PosixError(m_strPath, errno);
      if (n == 0) return PosixError(m_strPath, ENOSPC);
      nWritten += static_cast<size_t>(n);
    }
    return Status::OK();
  }

  Status Seek(int64_t offset, SeekOrigin origin, uint64_t* pnPosition) override {
    // Indexed by SeekOrigin, so its order must stay kFromBegin, kFromCurrent, kFromEnd. lseek
    // itself refuses a resulting position before the start (EINVAL, kInvalidArgument).
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t position = ::lseek(m_fd, static_cast<off_t>(offset), kWhence[origin]);
    if (position < 0) return PosixError(m_strPath, errno);
    *pnPosition = static_cast<uint64_t>(position);
    return Status::OK();
  }

  Status GetLength(uint64_t* pnLength) override {
    struct stat info;
    if (::fstat(m_fd, &info) != 0) return PosixError(m_strPath, errno);
    *pnLength = static_cast<uint64_t>(info.st_size);
    return Status::OK();
  }

  Status GetPosition(uint64_t* pnPosition) override { return Seek(0, kFromCurrent, pnPosition); }

  Status GetModificationTime(uint64_t* pnTime) override {
    struct stat info;
    if (::fstat(m_fd, &info) != 0) return PosixError(m_strPath, errno);
    *pnTime = static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(info.st_mtim.tv_nsec);
    return Status::OK();
  }

  Status GetIdentity(FileIdentity* pIdentity) override {
    struct stat info;
    if (::fstat(m_fd, &info) != 0) return PosixError(m_strPath, errno);
    *pIdentity = IdentityOf(info);
    return Status::OK();
  }

  Status Close() override {
    // The descriptor is forgotten before close() runs, so even a failed close is never repeated by
    // the destructor.
    int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0 ? Status::OK() : PosixError(m_strPath, errno);
  }

 private:
  int m_fd;
  CString m_strPath;
};

class PosixEnv : public Env {
 public:
  Status OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) override {
    // Only the access mode and the creation flags map onto open(); the Windows share modes have no
    // effect here. With kCreateNew, O_CREAT|O_EXCL fails with EEXIST (kExists) even when a
    // dangling link is at the path. New files get 0666, reduced by the umask.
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
    if (fd < 0) return PosixError(path, errno);
    struct stat info;
    Status status;
    // The first and the last branch both report the failed call's errno.
    if (::fstat(fd, &info) != 0) {  // NOLINT(bugprone-branch-clone)
      status = PosixError(path, errno);
    } else if (S_ISDIR(info.st_mode)) {
      status = PosixError(path, EISDIR);
    } else if (!S_ISREG(info.st_mode)) {
      status = Status(Status::kNotRegularFile, path, "not a regular file");
    } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
      status = PosixError(path, errno);
    }
    // On any failure the descriptor is closed here and *pFile is left untouched.
    if (!status.IsOk()) {
      ::close(fd);
      return status;
    }
    *pFile = std::make_unique<PosixFile>(fd, path);
    return Status::OK();
  }

  CString GetModulePath() override {
    char path[4096];
    // readlink() writes no terminating zero, so the length it returns builds the string.
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return CString();
    return CString(path, static_cast<int>(n));
  }

  Status DuplicateFile(const char* from, const char* to) override {
    struct stat sourceInfo, targetInfo;
    // stat() follows links on both sides, so a link pointing at the source also counts as the same
    // file. A missing target simply skips the check.
    if (::stat(from, &sourceInfo) != 0) return PosixError(from, errno);
    if (::stat(to, &targetInfo) == 0 && sourceInfo.st_dev == targetInfo.st_dev &&
        sourceInfo.st_ino == targetInfo.st_ino) {
      return Status(Status::kSameFile, to, "source and target are the same file");
    }
    std::unique_ptr<EnvFile> input, output;
    Status status = OpenFile(from, kRead, &input);
    if (status.IsOk()) status = OpenFile(to, kWrite | kCreate, &output);
    char buffer[65536];
    size_t nRead = 0;
    // Copies in 64 KiB chunks until a read returns 0 or a step fails.
    while (status.IsOk() && (status = input->Read(buffer, sizeof buffer, &nRead)).IsOk() && nRead != 0) {
      status = output->Write(buffer, nRead);
    }
    // The output is closed explicitly so that a failure on closing is reported. On an earlier
    // failure, the destructors close both files.
    return status.IsOk() ? output->Close() : status;
  }

  bool FolderExists(const char* path) override {
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
  }

  Status CreateFolder(const char* path) override {
    return ::mkdir(path, 0777) == 0 ? Status::OK() : PosixError(path, errno);
  }

  Status GetPathIdentity(const char* path, FileIdentity* pIdentity) override {
    struct stat info;
    // lstat: a link yields its own identity, not its target's.
    if (::lstat(path, &info) != 0) return PosixError(path, errno);
    *pIdentity = IdentityOf(info);
    return Status::OK();
  }

  Status GetPathStamp(const char* path, FileStamp* pStamp) override {
    struct stat info;
    if (::lstat(path, &info) != 0) return PosixError(path, errno);
    pStamp->identity = IdentityOf(info);
    pStamp->nSize = static_cast<uint64_t>(info.st_size);
    pStamp->nModified = static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(info.st_mtim.tv_nsec);
    return Status::OK();
  }

  Status RemoveFile(const char* path) override { return ::unlink(path) == 0 ? Status::OK() : PosixError(path, errno); }

  // A failure names `from`, not `to`.
  Status RenameFile(const char* from, const char* to) override {
    return ::rename(from, to) == 0 ? Status::OK() : PosixError(from, errno);
  }

  Status CopyPermissions(const char* from, const char* to) override {
    struct stat source;
    // stat() follows links, so the mode comes from the file `from` finally names.
    if (::stat(from, &source) != 0) return PosixError(from, errno);
    // Changed through a descriptor of `to` itself: a link there is refused.
    int fd = ::open(to, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP) return Status(Status::kNotRegularFile, to, "is a link, not a regular file");
    if (fd < 0) return PosixError(to, errno);
    struct stat target;
    // nError keeps the first errno seen. The descriptor is closed on every path once it is open.
    int nError = ::fstat(fd, &target) != 0 ? errno : 0;
    bool bRegular = nError == 0 && S_ISREG(target.st_mode);
    // Only the permission bits (0777) are copied; set-id and sticky bits are dropped.
    if (bRegular && ::fchmod(fd, source.st_mode & 0777) != 0) nError = errno;
    ::close(fd);
    if (nError != 0) return PosixError(to, nError);
    return bRegular ? Status::OK() : Status(Status::kNotRegularFile, to, "not a regular file");
  }

  Status CheckPathLength(const char*) override { return Status::OK(); }

  Status RemoveFolder(const char* path) override {
    return ::rmdir(path) == 0 ? Status::OK() : PosixError(path, errno);
  }

  Status ListFiles(const char* path, std::vector<CString>* pNames) override {
    DIR* folder = ::opendir(path);
    if (folder == nullptr) return PosixError(path, errno);
    pNames->clear();
    // readdir() returns null both at the end and on an error. Only errno, cleared before each
    // call, tells the two apart.
    errno = 0;
    while (const struct dirent* entry = ::readdir(folder)) {
      struct stat info;
      // AT_SYMLINK_NOFOLLOW keeps links out. "." and ".." are folders, so they drop out too. An
      // entry whose fstatat fails is skipped without a report.
      if (::fstatat(::dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
        pNames->push_back(CString(entry->d_name));
      }
      errno = 0;
    }
    int error = errno;
    ::closedir(folder);
    return error == 0 ? Status::OK() : PosixError(path, error);
  }

  Status CheckRenamable(const char* path) override {
    // A name in a folder one may write to can always be renamed.
    struct stat info;
    // lstat: a link counts as renamable, whatever it points to.
    if (::lstat(path, &info) != 0) return PosixError(path, errno);
    return S_ISDIR(info.st_mode) ? PosixError(path, EISDIR) : Status::OK();
  }

  // ENOSYS maps to kNotSupported in KindOf.
  Status RemoveFileAtRestart(const char* path) override { return PosixError(path, ENOSYS); }

  CString JoinPath(const CString& folder, const CString& name) override {
    // "a" and "b" give "a/b"; "a/" and "b" also give "a/b".
    if (!folder.IsEmpty() && folder.GetAt(folder.GetLength() - 1) == '/') return folder + name;
    return folder + "/" + name;
  }

  // ReverseFind gives -1 when there is no '/', so Mid(0) returns the whole path. "x/y/z" gives
  // "z".
  CString GetBareName(const CString& path) override { return path.Mid(path.ReverseFind('/') + 1); }

  void SleepForMilliseconds(int nMilliseconds) override {
    // 1500 ms becomes {1 s, 500000000 ns}. nanosleep writes the time still left back into `pause`,
    // so after a signal only the rest is slept.
    struct timespec pause = {nMilliseconds / 1000, static_cast<long>(nMilliseconds % 1000) * 1000000L};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
  }

  bool FindLinkedResource(const char* type, unsigned short id, const void** pData, size_t* pnSize) override {
    // On POSIX the registered byte arrays play the part of resources.
    return FindRegisteredResource(type, id, pData, pnSize);
  }
};

// The kind of failure that the errno value `error` tells of.
Status::Kind KindOf(long error) {
  // ENOTDIR counts as not found: a part of the path is not a folder. Any number not listed here
  // becomes kIoError.
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return Status::kNotFound;
    case EEXIST:
      return Status::kExists;
    case EBUSY:
    case ETXTBSY:
      return Status::kInUse;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return Status::kNoSpace;
    case EACCES:
    case EPERM:
    case EROFS:
      return Status::kAccessDenied;
    case EISDIR:
      return Status::kIsFolder;
    case EINVAL:
      return Status::kInvalidArgument;
    case ENOMEM:
      return Status::kOutOfMemory;
    case ENOSYS:
      return Status::kNotSupported;
    default:
      return Status::kIoError;
  }
}

}  // namespace

Status SystemErrorStatus(const CString& file, long nSystemCode) {
  // The text comes from strerror, and the raw number is kept in the Status too.
  return Status(KindOf(nSystemCode), file, CString(std::strerror(static_cast<int>(nSystemCode))), nSystemCode);
}

Env* Env::Default() {
  // A function-local static: it is built on the first call, C++ makes that initialization
  // thread-safe, and the same object serves the whole process.
  static PosixEnv env;
  return &env;
}
