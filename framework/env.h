// Env: the platform's file services behind one small interface, so that the
// file layer and the archive run alike on Windows and on Linux, and tests can
// put a fault-injecting double in front of the real thing.
//
// Paths are the system's path texts, taken as they are: on POSIX a '\\' is an
// ordinary character of a file name. Folders and names are joined with
// JoinPath, which knows the platform's separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/string.h"

// The outcome of one platform call: 0 for success, else the system's own
// error number (errno on POSIX, GetLastError() on Windows).
using OsError = long;

// Reported by OpenFile for a path that names something other than a regular
// file (a pipe, a device, a socket); DescribeError says so in words.
constexpr OsError kErrorNotRegularFile = -20001;
// Reported by DuplicateFile when source and target are one file.
constexpr OsError kErrorSameFile = -20002;

// True when `error`, from opening with Env::kCreateNew, says that the name
// is already in use (EEXIST; ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS).
bool IsNameInUse(OsError error);

// What tells one file from another on the same machine: two paths name the
// same file exactly when their identities are equal.
struct FileIdentity {
  uint64_t nVolume = 0;
  uint64_t nFile = 0;
  bool operator==(const FileIdentity& other) const { return nVolume == other.nVolume && nFile == other.nFile; }
};

// One open file. Destroying the object closes the file.
class EnvFile {
 public:
  enum SeekOrigin { kFromBegin, kFromCurrent, kFromEnd };

  virtual ~EnvFile() = default;

  // Reads up to `count` bytes into `buffer`; *pnRead receives how many were
  // read (0 at the end of the file).
  virtual OsError Read(void* buffer, size_t count, size_t* pnRead) = 0;
  // Writes all `count` bytes; anything less is an error.
  virtual OsError Write(const void* data, size_t count) = 0;
  // Moves the file position; *pnPosition receives the new position. A
  // position before the start of the file is an error.
  virtual OsError Seek(int64_t offset, SeekOrigin origin, uint64_t* pnPosition) = 0;
  virtual OsError GetLength(uint64_t* pnLength) = 0;
  virtual OsError GetPosition(uint64_t* pnPosition) = 0;
  virtual OsError GetIdentity(FileIdentity* pIdentity) = 0;
  // Closes the file and reports what closing it reported. The object must
  // not be used afterwards except to be destroyed.
  virtual OsError Close() = 0;
};

// Operations report an OsError; the two lookups (FolderExists,
// FindLinkedResource) answer yes or no, as there is no failure to explain.
class Env {
 public:
  // Open modes; combine one access mode with the others.
  enum OpenFlags : unsigned {
    kRead = 0x0000,            // read only
    kWrite = 0x0001,           // write only
    kShareExclusive = 0x0010,  // deny others reading and writing (Windows)
    kShareDenyWrite = 0x0020,  // deny others writing, renaming or deleting
                               // the file while it is open (Windows)
    kShareDenyNone = 0x0040,   // a shim: the default, spelled out as callers of the platform's file class do
    kCreate = 0x1000,          // create the file; an existing one is truncated...
    kNoTruncate = 0x2000,      // ...unless this is given too
    kCreateNew = 0x4000,       // create the file; fail when anything, even a
                               // link, already exists at the path
  };

  virtual ~Env() = default;

  // The process-wide implementation for this platform; never null.
  static Env* Default();

  // Opens `path` with `flags`. Without kCreate or kCreateNew the file must
  // exist and is not truncated. Only regular files open: a folder fails
  // (EISDIR, ERROR_ACCESS_DENIED), a pipe, device or socket fails with
  // kErrorNotRegularFile, without waiting for a peer. On success *pFile
  // holds the open file; on failure it is left empty.
  virtual OsError OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) = 0;

  // The full path of the running program's executable, or an empty string
  // when the system cannot tell.
  virtual CString GetModulePath() = 0;

  // Copies the file `from` to `to`, replacing `to` if it exists, without
  // asking or showing anything. Copying a file onto itself fails with
  // kErrorSameFile.
  virtual OsError DuplicateFile(const char* from, const char* to) = 0;

  // True when `path` names an existing folder.
  virtual bool FolderExists(const char* path) = 0;

  // Creates one folder; its parent must exist. An existing folder is an
  // error (EEXIST, ERROR_ALREADY_EXISTS).
  virtual OsError CreateFolder(const char* path) = 0;

  // The identity of what `path` names itself (a link is not followed).
  // Fails when nothing is there.
  virtual OsError GetPathIdentity(const char* path, FileIdentity* pIdentity) = 0;

  virtual OsError RemoveFile(const char* path) = 0;
  // Renames `from` to `to`, replacing an existing file `to`; a link at `to`
  // is replaced itself, never the file it points to.
  virtual OsError RenameFile(const char* from, const char* to) = 0;

  // Removes the folder `path`, which must be empty.
  virtual OsError RemoveFolder(const char* path) = 0;
  // The names of the regular files directly in the folder `path`, in no
  // particular order, into *pNames: no folders, no links (POSIX) and no
  // reparse points (Windows).
  virtual OsError ListFiles(const char* path, std::vector<CString>* pNames) = 0;
  // Whether the file at `path` could be renamed away now, before anything
  // is tried: 0 when it could; otherwise why not (read-only: Windows'
  // ERROR_FILE_READ_ONLY; held open by a program that shares no deletion:
  // its sharing violation; a folder: EISDIR, ERROR_ACCESS_DENIED; nothing
  // there: the system's "not found").
  virtual OsError CheckRenamable(const char* path) = 0;
  // Has the system remove the file at `path` when it next starts, for a file
  // that cannot go now (a running program on Windows). POSIX, where any
  // file can go at once, answers ENOSYS.
  virtual OsError RemoveFileAtRestart(const char* path) = 0;

  // `name` inside `folder`: the two joined by the platform's separator,
  // which is added only when `folder` does not end with it.
  virtual CString JoinPath(const CString& folder, const CString& name) = 0;
  // The part of `path` after its last folder separator ('\\' or '/' on
  // Windows, multibyte-aware; '/' on POSIX), or all of it without one.
  virtual CString GetBareName(const CString& path) = 0;

  // Finds the resource of type `type` with the numeric id `id` linked into
  // the running program. On success *pData and *pnSize describe its bytes,
  // which stay valid for the life of the process.
  virtual bool FindLinkedResource(const char* type, unsigned short id, const void** pData, size_t* pnSize) = 0;

  // The system's own description of `error`, in one line.
  virtual CString DescribeError(OsError error) = 0;
};
