// CFileException: what the file layer throws when a read, write, seek or
// close fails, and what CFile::Open fills in when opening fails. It is made
// from the failure's Status, in one place (the constructor), and gives it
// back with GetStatus.
#pragma once

#include "framework/status.h"
#include "framework/string.h"

class CFileException {
 public:
  CFileException() = default;
  // The failure `status`, whose reason already says which operation failed.
  explicit CFileException(const Status& status);

  // "<file name>: <reason>", for a message to the user.
  CString GetErrorMessage() const;
  // The failure as the layers below the system's interfaces report it.
  const Status& GetStatus() const { return m_status; }

  CString m_strFileName;   // the file the failing operation worked on
  long m_lOsError = 0;     // the system's error number; 0 when the layer itself refused
  CString m_strReason;     // what went wrong, in words

 private:
  Status m_status;
};
