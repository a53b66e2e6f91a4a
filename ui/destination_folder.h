// The destination folder as the installer stores it: absolute. A folder the
// user types may be relative ("Brindlewax2"), drive-relative ("D:Apps") or
// rooted without a drive ("\Apps"); left so, it would depend on whatever the
// current folder happens to be, and the shortcuts and the uninstall entry
// would name a path that means nothing elsewhere.
//
// A folder is also taken only by its exact name: the installer names files
// with the ANSI code page, and a name with characters the code page lacks
// (C:\Programy\Łódź on code page 1252) would become a look-alike
// (C:\Programy\Lodz) that names another folder, perhaps one of the user's.
#pragma once

#include <windows.h>

#include <string>

#include "framework/string.h"

// The text of the edit box `hEdit`, read in UTF-16. True with it in
// *pAnsi when every character has an exact counterpart in the ANSI code page
// (ToAnsiExactly: no best-fit look-alike, no default character). False
// otherwise, with *pAnsi unchanged; *pWide holds the text as the box has it
// in both cases, for a message that names it.
bool ReadExactFolderText(HWND hEdit, CString* pAnsi, std::wstring* pWide);

// The message that refuses the folder `wide`, which the code page cannot
// hold, naming it.
std::wstring InexactFolderMessage(const std::wstring& wide);

// `typed` made absolute without looking at any current folder: a relative
// folder is taken inside `base` (an absolute folder), a rooted one on
// `base`'s drive, a drive-relative one at the root of its drive; an absolute
// one stays where it is. "." and ".." are resolved and '/' becomes '\'; a
// trailing backslash is kept. An empty `typed`, or one the system cannot
// resolve within MAX_PATH, is returned as it is.
CString MakeAbsoluteDestination(const CString& typed, const CString& base);
