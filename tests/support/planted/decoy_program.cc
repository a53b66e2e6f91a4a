// A program that stands where a path with blanks, read without its quotes,
// would find one ("C:\Program.exe" for "C:\Program Files\..."). Run, it
// leaves the file <its own path>.ran and ends.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char path[MAX_PATH + 8];
  DWORD nLength = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (nLength == 0 || nLength >= MAX_PATH) return 1;
  lstrcpyA(path + nLength, ".ran");
  HANDLE hMark = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hMark == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(hMark);
  return 0;
}
