// BxRestrictedStartup: the entry point of the project's Windows programs
// (the linker is told so, see bx_restrict_dll_search in cmake/). The system
// has loaded the program's static imports, all of them KnownDLLs, before it
// runs; it restricts the DLL search before the C runtime starts, so that
// neither the runtime's start-up, nor static constructors, nor the program
// can load a DLL from the program's own folder, and then hands over to the
// runtime's usual entry point.
#include "framework/system_dlls.h"

extern "C" int WinMainCRTStartup();

// The system calls the entry point with the stack aligned to 4 bytes on
// x86; the code here may use SSE, which wants 16.
#ifdef __i386__
#define BX_ALIGN_STACK_ON_ENTRY __attribute__((force_align_arg_pointer))
#else
#define BX_ALIGN_STACK_ON_ENTRY
#endif

extern "C" BX_ALIGN_STACK_ON_ENTRY int BxRestrictedStartup() {
  RestrictDllSearchToSystemFolder();
  return WinMainCRTStartup();
}

