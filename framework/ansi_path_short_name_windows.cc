// QueryShortPathName as the system answers it (framework/ansi_path.h).
#include "framework/ansi_path.h"

DWORD QueryShortPathName(const wchar_t* widePath, wchar_t* buffer, DWORD nCapacity) {
  return GetShortPathNameW(widePath, buffer, nCapacity);
}
