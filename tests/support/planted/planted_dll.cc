// A DLL that stands where an attacker would put one: beside a program, or in
// the temporary folder, under the name of a DLL the program or the system
// may look for (comctl32.dll, uxtheme.dll, version.dll). Loaded into any
// process it leaves a mark: the file <its own path>.loaded, holding the path
// of the program that loaded it. It exports the COMCTL32 functions the
// installer once imported, so that a program that takes it in place of the
// system's DLL still starts and the mark is made, rather than the start
// failing for a missing function.
#include <windows.h>

namespace {

void LeaveMark(HINSTANCE hInstance) {
  char path[MAX_PATH + 16];
  DWORD nLength = GetModuleFileNameA(hInstance, path, MAX_PATH);
  if (nLength == 0 || nLength >= MAX_PATH) return;
  lstrcpyA(path + nLength, ".loaded");
  HANDLE hMark = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
  if (hMark == INVALID_HANDLE_VALUE) return;
  char program[MAX_PATH];
  DWORD nProgram = GetModuleFileNameA(nullptr, program, MAX_PATH);
  DWORD nWritten = 0;
  WriteFile(hMark, program, nProgram, &nWritten, nullptr);
  CloseHandle(hMark);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) LeaveMark(hInstance);
  return TRUE;
}

extern "C" __declspec(dllexport) void WINAPI InitCommonControls() {}

extern "C" __declspec(dllexport) BOOL WINAPI InitCommonControlsEx(const void*) { return TRUE; }
