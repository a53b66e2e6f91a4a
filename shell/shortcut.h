// Shell link (.lnk) files made by the shell link object and put in place as
// a new file: never written through whatever stands at the link's name.
#pragma once

#include <windows.h>

#include "framework/string.h"

// Writes a shortcut at `linkPath` that points at `target` and carries
// `description` as its comment; no other setting of the link is touched. A
// target that does not exist is still saved. COM must be initialised on the
// calling thread.
//
// The link object saves itself into memory; those bytes go into a new file
// created exclusively in the link's folder ("~bxlnkN.partial", N chosen so
// that nothing existing is opened, not even a link), which is then renamed
// over `linkPath`. Whatever stands at `linkPath` (an older shortcut, another
// file, a symbolic link to a file elsewhere) is replaced as a name; a link's
// target is never opened.
//
// Returns S_OK when the link is in place. Otherwise the failing call's
// HRESULT (object creation, interface query, the save into memory, creating,
// writing or renaming the new file), and the new file is removed again, so
// that `linkPath` is as it was;
// HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE) when `linkPath` does not
// fit MAX_PATH characters with its terminator, in which case nothing is
// written at all.
HRESULT CreateShortcut(CString target, CString linkPath, CString description);
