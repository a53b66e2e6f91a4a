// What a file must be to serve as an installer's stub: a Windows program
// (the DOS header's "MZ", and at the offset it names the "PE\0\0" signature,
// a file header and an optional header of PE32 or PE32+) that carries no
// archive of its own. A whole installer taken as a stub would carry its old
// payload as dead weight in front of the new one.
#pragma once

#include <cstdint>

#include "framework/file.h"
#include "framework/string.h"

// Why the file open in `file`, `nLength` bytes long, cannot be a stub, in
// words ("is no Windows program (it does not start with MZ)"), or empty when
// it can. A failing read or seek throws CFileException.
CString FindStubFault(CFile& file, uint64_t nLength);
