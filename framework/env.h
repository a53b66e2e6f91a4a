// Env: the platform's file services behind one small interface, so that the
// file layer and the archive run alike on Windows and on Linux, and tests can
// put a fault-injecting double in front of the real thing.
//
// Every operation that can fail returns a Status (framework/status.h) that
// names the path or file concerned and gives the system's own description
// of what went wrong; its kind says what it was (kNotFound, kExists,
// kNoSpace, ...), so callers never look at the system's error numbers.
//
// Paths are the system's path texts, taken as they are: on POSIX a '\\' is an
// ordinary character of a file name. Folders and names are joined with
// JoinPath, which knows the platform's separator.
//
// Threads: the Env of each platform (Env::Default) and the files it opens
// may be used from several threads at once, as sfxpack's -j does, as long
// as no one EnvFile is used by two threads at the same time. A double that
// keeps state of its own (the test doubles) says whether it is safe so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/status.h"
#include "framework/string.h"

// What tells one file from another on the same machine: two paths name the
// same file exactly when their identities are equal.
struct FileIdentity {
  uint64_t nVolume = 0;
  uint64_t nFile = 0;
  bool operator==(const FileIdentity& other) const { return nVolume == other.nVolume && nFile == other.nFile; }
};

// What a file is at one moment: its identity, its size and the time it was
// last written (in the system's own units). The system may give a new file
// the identity of one removed before (POSIX reuses inode numbers at once);
// the size and the time tell the two apart.
struct FileStamp {
  FileIdentity identity;
  uint64_t nSize = 0;
  uint64_t nModified = 0;
  bool operator==(const FileStamp& other) const {
    return identity == other.identity && nSize == other.nSize && nModified == other.nModified;
  }
};

// The Status the platform reports for its own error number `nSystemCode`
// (errno on POSIX, GetLastError() on Windows) concerning `file`: the kind
// the number means and the system's description of it. For the Env's
// implementations and for doubles that inject a failure the system could
// give.
Status SystemErrorStatus(const CString& file, long nSystemCode);

// One open file. Destroying the object closes the file. Failures name the
// path the file was opened with.
class EnvFile {
 public:
  enum SeekOrigin { kFromBegin, kFromCurrent, kFromEnd };

  virtual ~EnvFile() = default;

  // Reads up to `count` bytes into `buffer`; *pnRead receives how many were
  // read (0 at the end of the file).
  virtual Status Read(void* buffer, size_t count, size_t* pnRead) = 0;
  // Writes all `count` bytes; anything less is a failure.
  virtual Status Write(const void* data, size_t count) = 0;
  // Moves the file position; *pnPosition receives the new position. A
  // position before the start of the file is a failure.
  virtual Status Seek(int64_t offset, SeekOrigin origin, uint64_t* pnPosition) = 0;
  virtual Status GetLength(uint64_t* pnLength) = 0;
  virtual Status GetPosition(uint64_t* pnPosition) = 0;
  virtual Status GetIdentity(FileIdentity* pIdentity) = 0;
  // When the file's content was last changed, as the system records it, in
  // *pnTime: a count to compare for equality only (POSIX: the modification
  // time in nanoseconds; Windows: the last write time in 100 ns steps). A
  // write through another handle shows once the system records it
  // (Windows may do so only when that handle is closed).
  virtual Status GetModificationTime(uint64_t* pnTime) = 0;
  // Closes the file and reports what closing it reported. The object must
  // not be used afterwards except to be destroyed.
  virtual Status Close() = 0;
};

// Operations report a Status; the two lookups (FolderExists,
// FindLinkedResource) answer yes or no, as there is no failure to explain.
class Env {
 public:
  // Open modes; combine one access mode with the others. Without a share
  // mode others may read and write the file while it is open.
  enum OpenFlags : unsigned {
    kRead = 0x0000,            // read only
    kWrite = 0x0001,           // write only
    kShareExclusive = 0x0010,  // deny others reading and writing (Windows)
    kShareDenyWrite = 0x0020,  // deny others writing, renaming or deleting
                               // the file while it is open (Windows)
    kCreate = 0x1000,          // create the file; an existing one is truncated...
    kNoTruncate = 0x2000,      // ...unless this is given too
    kCreateNew = 0x4000,       // create the file; fail (kExists) when
                               // anything, even a link, is at the path
  };

  virtual ~Env() = default;

  // The process-wide implementation for this platform; never null.
  static Env* Default();

  // Opens `path` with `flags`. Without kCreate or kCreateNew the file must
  // exist and is not truncated. Only regular files open: a folder fails
  // (kIsFolder on POSIX, kAccessDenied on Windows), a pipe, device or
  // socket fails with kNotRegularFile, without waiting for a peer. On
  // success *pFile holds the open file; on failure it is left empty.
  virtual Status OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) = 0;

  // The full path of the running program's executable, or an empty string
  // when the system cannot tell.
  virtual CString GetModulePath() = 0;

  // Copies the file `from` to `to`, replacing `to` if it exists, without
  // asking or showing anything. Copying a file onto itself fails with
  // kSameFile.
  virtual Status DuplicateFile(const char* from, const char* to) = 0;

  // True when `path` names an existing folder.
  virtual bool FolderExists(const char* path) = 0;

  // Creates one folder; its parent must exist. An existing folder is a
  // failure (kExists).
  virtual Status CreateFolder(const char* path) = 0;

  // The identity of what `path` names itself (a link is not followed).
  // Fails (kNotFound) when nothing is there.
  virtual Status GetPathIdentity(const char* path, FileIdentity* pIdentity) = 0;
  // The stamp of what `path` names itself (a link is not followed), read
  // without opening it for reading, so that a file held open by others has
  // one too. Fails (kNotFound) when nothing is there.
  virtual Status GetPathStamp(const char* path, FileStamp* pStamp) = 0;

  virtual Status RemoveFile(const char* path) = 0;
  // Renames `from` to `to`, replacing an existing file `to`; a link at `to`
  // is replaced itself, never the file it points to.
  virtual Status RenameFile(const char* from, const char* to) = 0;
  // Gives the regular file `to` the permissions of the file `from` (what
  // `from` names through links), for a file about to replace `from`. POSIX:
  // the mode's read, write and execute bits for owner, group and others;
  // `to` itself is changed, never a file it links to (a link fails,
  // kNotRegularFile). Windows: nothing to copy there (a file's access comes
  // from the folder it is in, and a read-only `from` cannot be replaced at
  // all); success. Fails (kNotFound) when either is missing.
  virtual Status CopyPermissions(const char* from, const char* to) = 0;
  // Whether the system takes `path` for a file of its calls: success, or
  // kInvalidArgument, naming `path` and saying how long it is and what the
  // limit is. Windows: the full path (a relative one resolved against the
  // current folder) may have at most MAX_PATH - 1 = 259 characters. POSIX:
  // always success (a longer path fails with the system's own reason).
  virtual Status CheckPathLength(const char* path) = 0;

  // Removes the folder `path`, which must be empty.
  virtual Status RemoveFolder(const char* path) = 0;
  // The names of the regular files directly in the folder `path`, in no
  // particular order, into *pNames: no folders, no links (POSIX) and no
  // reparse points (Windows).
  virtual Status ListFiles(const char* path, std::vector<CString>* pNames) = 0;
  // Whether the file at `path` could be renamed away now, before anything
  // is tried: success when it could; otherwise why not (read-only, held
  // open by a program that shares no deletion: kInUse, a folder, nothing
  // there: kNotFound).
  virtual Status CheckRenamable(const char* path) = 0;
  // Has the system remove the file at `path` when it next starts, for a file
  // that cannot go now (a running program on Windows). POSIX, where any
  // file can go at once, answers kNotSupported.
  virtual Status RemoveFileAtRestart(const char* path) = 0;

  // `name` inside `folder`: the two joined by the platform's separator,
  // which is added only when `folder` does not end with it.
  virtual CString JoinPath(const CString& folder, const CString& name) = 0;
  // The part of `path` after its last folder separator ('\\' or '/' on
  // Windows, multibyte-aware; '/' on POSIX), or all of it without one.
  virtual CString GetBareName(const CString& path) = 0;

  // Pauses the calling thread for about `nMilliseconds`.
  virtual void SleepForMilliseconds(int nMilliseconds) = 0;

  // Finds the resource of type `type` with the numeric id `id` linked into
  // the running program. On success *pData and *pnSize describe its bytes,
  // which stay valid for the life of the process.
  virtual bool FindLinkedResource(const char* type, unsigned short id, const void** pData, size_t* pnSize) = 0;
};
