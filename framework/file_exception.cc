#include "framework/file_exception.h"

CFileException::CFileException(const Status& status)
    : m_strFileName(status.GetFile()),
      m_lOsError(status.GetSystemCode()),
      m_strReason(status.GetReason()),
      m_status(status) {}

CString CFileException::GetErrorMessage() const { return m_strFileName + ": " + m_strReason; }
