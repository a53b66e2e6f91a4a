// Loading only the system's own DLLs. A program that runs from a folder
// other programs can write (Downloads, the temporary folder) must not take
// a DLL from there: Windows looks in the program's own folder first for any
// DLL that is not one of its KnownDLLs, and whatever it loads from there
// runs with the program's rights.
//
// The project's Windows programs therefore:
// - import statically only KnownDLLs (ADVAPI32, GDI32, KERNEL32, msvcrt,
//   OLE32, SHELL32 and USER32 among them; COMCTL32 is not one);
// - start at BxRestrictedStartup (restricted_entry_windows.cc), which calls
//   RestrictDllSearchToSystemFolder before the C runtime's own start-up;
// - load every other DLL with LoadSystemLibrary, by its full path.
#pragma once

#include <windows.h>

// Makes the system folder the only place where DLLs loaded from now on are
// looked for (SetDefaultDllDirectories with LOAD_LIBRARY_SEARCH_SYSTEM32,
// looked up at run time). Where the system lacks that call, takes the
// current folder out of the search (SetDllDirectoryW with ""), the most
// such a system allows. Then loads from the system folder, by full path,
// the DLLs that the system's own DLLs load on demand by bare name (UXTHEME),
// so that no search for them happens at all. Uses nothing of the C
// runtime: it runs before it.
void RestrictDllSearchToSystemFolder();

// Loads the DLL `pszName` ("comctl32.dll") from the system folder by its
// full path. Returns its module handle, or null (GetLastError set) when it
// cannot be loaded. The module stays loaded for the life of the process.
HMODULE LoadSystemLibrary(const char* pszName);

// Fills `buffer` with `nSize` bytes of the system's cryptographically strong
// random number generator: BCryptGenRandom of the system folder's BCRYPT,
// loaded by full path. (ADVAPI32's RtlGenRandom is a forwarder to CRYPTBASE,
// no KnownDLL, which the system would look for in the program's folder.)
// Returns false, with the buffer's content undefined, when the DLL or the
// function cannot be found or the generator fails.
bool GenerateSystemRandom(unsigned char* buffer, ULONG nSize);

// Registers the common control classes (the progress bar among them)
// through InitCommonControls of the system folder's COMCTL32. Returns false
// when that DLL or the function cannot be found.
bool InitCommonControlsFromSystemFolder();
