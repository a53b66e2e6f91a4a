// Status: the outcome of an operation below the system's own interfaces,
// in the manner of LevelDB's Status. Success, or a failure of one kind,
// with the file it concerns and the reason in words: the system's own
// description where the system reported it, else this system's.
//
// A failure is made once, where it is found, and passed up unchanged or
// explained (Explain) on the way. The system's own interfaces turn it into
// their own forms in one place each: the file layer's CFileException
// (framework/file_exception.h), the archive's SFX_ result codes and
// SfxFailure (sfx/sfx_archive.cc).
#pragma once

#include "framework/string.h"

class Status {
 public:
  enum Kind {
    kOk,
    kNotFound,         // nothing at the path
    kExists,           // the name is taken (creating exclusively)
    kInUse,            // held by another program, or the object is busy
    kNoSpace,          // the disk is full
    kAccessDenied,     // the system refuses the access
    kIsFolder,         // a folder where a file was wanted
    kNotRegularFile,   // a pipe, a device or a socket where a file was wanted
    kSameFile,         // source and target are one file
    kNotArchive,       // no archive trailer, or a directory that breaks the format's limits
    kEmpty,            // an archive without entries, or nothing to build
    kDamaged,          // data that does not hold what its format promises
    kInvalidArgument,  // a request the operation cannot take (the caller's fault)
    kInterrupted,      // the caller asked the operation to stop
    kOutOfMemory,      // memory ran out
    kNotSupported,     // the platform offers no such operation
    kIoError,          // any other failure the system reported
  };

  // Success.
  Status() = default;
  // A failure of `kind` concerning `file` (may be empty), for `reason`;
  // `nSystemCode` is the system's own error number, 0 when there is none.
  Status(Kind kind, const CString& file, const CString& reason, long nSystemCode = 0);

  static Status OK() { return Status(); }

  bool IsOk() const { return m_kind == kOk; }
  bool Is(Kind kind) const { return m_kind == kind; }
  Kind GetKind() const { return m_kind; }
  const CString& GetFile() const { return m_strFile; }
  const CString& GetReason() const { return m_strReason; }
  long GetSystemCode() const { return m_nSystemCode; }

  // The same failure with the reason put as "<what> (<reason>)", e.g.
  // "reading failed (No space left on device)". Success stays success.
  Status Explain(const CString& what) const;
  // The same failure told of `file` instead.
  Status About(const CString& file) const;

  // "<file>: <reason>", or the reason alone without a file; "OK" for
  // success.
  CString ToString() const;

 private:
  Kind m_kind = kOk;
  CString m_strFile;
  CString m_strReason;
  long m_nSystemCode = 0;
};
