// QueryShortPathName (framework/ansi_path.h) as Windows answers it on a
// volume that keeps no 8.3 names (8.3 name creation turned off, as on most
// volumes but the system's since Windows 8 and on many managed images):
// no name has an alias, so GetShortPathNameW gives an existing path back as
// it is. Wine makes a short name for every name; a program linked with this
// file in place of the system's answer sees the drive as such a volume.
#include <cwchar>

#include "framework/ansi_path.h"

DWORD QueryShortPathName(const wchar_t* widePath, wchar_t* buffer, DWORD nCapacity) {
  if (GetFileAttributesW(widePath) == INVALID_FILE_ATTRIBUTES) return 0;
  const DWORD nLength = static_cast<DWORD>(std::wcslen(widePath));
  if (nLength >= nCapacity) return nLength + 1;
  std::wmemcpy(buffer, widePath, nLength + 1);
  return nLength;
}
