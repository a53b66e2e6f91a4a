#include "framework/system_dlls.h"

namespace {

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

// The address of `pszName` in `hModule` as a function of type `Function`;
// null when the module does not export it. The cast goes through the one
// function type that every other converts to and from without a warning.
template <typename Function>
Function FindFunction(HMODULE hModule, const char* pszName) {
  if (hModule == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(hModule, pszName)));
}

// DLLs that the system's own DLLs load on demand, by bare name, into a
// program with dialogs and common controls. Loaded from the system folder
// at once, they are found loaded when asked for, whatever the search would
// have looked at: some systems resolve such demand loads along the classic
// search, the program's folder first, despite the restriction (Wine's
// COMCTL32 does so for UXTHEME).
const char* const kOnDemandSystemDlls[] = {"uxtheme.dll"};

}  // namespace

void RestrictDllSearchToSystemFolder() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  auto setDefault =
      FindFunction<SetDefaultDllDirectoriesFn>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
  if (setDefault == nullptr || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
  for (const char* name : kOnDemandSystemDlls) LoadSystemLibrary(name);
}

HMODULE LoadSystemLibrary(const char* pszName) {
  char path[MAX_PATH];
  UINT nFolder = GetSystemDirectoryA(path, MAX_PATH);
  size_t nName = lstrlenA(pszName);
  if (nFolder == 0 || nFolder + 1 + nName >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  path[nFolder] = '\\';
  lstrcpyA(path + nFolder + 1, pszName);
  // With a full path the system takes exactly that file; the DLL's own
  // imports are looked for as the process's search says, which
  // RestrictDllSearchToSystemFolder has limited to the system folder.
  return LoadLibraryExA(path, nullptr, 0);
}

bool GenerateSystemRandom(unsigned char* buffer, ULONG nSize) {
  // BCryptGenRandom(algorithm, buffer, size, flags) returns an NTSTATUS, 0
  // for success; with BCRYPT_USE_SYSTEM_PREFERRED_RNG the algorithm is null.
  using BCryptGenRandomFn = LONG(WINAPI*)(void*, unsigned char*, ULONG, ULONG);
  const ULONG kUseSystemPreferredRng = 0x00000002;
  auto generate = FindFunction<BCryptGenRandomFn>(LoadSystemLibrary("bcrypt.dll"), "BCryptGenRandom");
  return generate != nullptr && generate(nullptr, buffer, nSize, kUseSystemPreferredRng) == 0;
}

bool InitCommonControlsFromSystemFolder() {
  using InitCommonControlsFn = void(WINAPI*)();
  auto init = FindFunction<InitCommonControlsFn>(LoadSystemLibrary("comctl32.dll"), "InitCommonControls");
  if (init == nullptr) return false;
  init();
  return true;
}
