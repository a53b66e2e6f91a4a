// The destination folder as the installer stores it: absolute. A folder the
// user types may be relative ("Brindlewax2"), drive-relative ("D:Apps") or
// rooted without a drive ("\Apps"); left so, it would depend on whatever the
// current folder happens to be, and the shortcuts and the uninstall entry
// would name a path that means nothing elsewhere.
#pragma once

#include "framework/string.h"

// `typed` made absolute without looking at any current folder: a relative
// folder is taken inside `base` (an absolute folder), a rooted one on
// `base`'s drive, a drive-relative one at the root of its drive; an absolute
// one stays where it is. "." and ".." are resolved and '/' becomes '\'; a
// trailing backslash is kept. An empty `typed`, or one the system cannot
// resolve within MAX_PATH, is returned as it is.
CString MakeAbsoluteDestination(const CString& typed, const CString& base);
