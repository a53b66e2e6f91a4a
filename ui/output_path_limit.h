// The system's limit on the paths the extraction writes.
#pragma once

#include "framework/string.h"
#include "sfx/sfx_archive.h"

// The most characters a path handed to the system may have: MAX_PATH less
// the terminating zero.
constexpr int kMaxOutputPathLength = 259;

// True when every file that extracting `archive` into `folder` writes has a
// path of at most kMaxOutputPathLength characters: the folder as the system
// resolves it (a relative one against the current folder), a backslash
// unless it ends with one, and the entry's name, the temporary name the
// entry is written under first, and, for an entry whose file is in the
// folder already, the backup name that file is kept under meanwhile. An
// archive without entries always fits. When a path does not fit, false with
// *pTooLong naming the entry, the path and why.
bool OutputPathsFit(const CSfxArchive& archive, const CString& folder, SfxFailure* pTooLong);
