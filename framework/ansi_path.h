// The ANSI form of a path that the system gives in wide characters.
//
// The programs name files with 8-bit strings in the ANSI code page and the
// "A" functions of Windows. The system itself knows every path in UTF-16,
// and a path may hold characters that the code page cannot (a user named
// Łukasz on code page 1252 has C:\Users\Łukasz\...). For such a path the
// "A" functions hand out a look-alike (C:\Users\Lukasz\...) that names
// nothing, or another file. So every path the programs take from the system
// (their own file, the temporary folder, the shell's folders) goes through
// one rule, AnsiPathOf:
//
//   1. the path as it is, when every character converts to the code page
//      and back unchanged and it fits in MAX_PATH (259 characters);
//   2. otherwise its short form (QueryShortPathName: each name that is no
//      valid 8.3 name replaced by its 8.3 alias, which is ASCII), when the
//      path exists, that form converts exactly, fits in MAX_PATH and, read
//      back, names the same path. A volume that keeps no 8.3 names (most
//      volumes but the system's since Windows 8, and many managed images)
//      gives the long names back, so there the path has no short form;
//   3. otherwise none: an empty string. The caller then tells the user that
//      the path cannot be used and does nothing with it.
//
// Windows only.
#pragma once

#include <windows.h>

#include <string>

#include "framework/string.h"

// Converts `wide` (zero-terminated) to the ANSI code page. True, with the
// text in *pAnsi, when every character has an exact counterpart there: no
// best-fit look-alike, no default character, and the text converts back to
// exactly `wide`. False (and *pAnsi unchanged) otherwise.
bool ToAnsiExactly(const wchar_t* wide, CString* pAnsi);

// The ANSI form of `widePath` by the rule above; empty when it has none.
CString AnsiPathOf(const wchar_t* widePath);

// The short form of the existing path `widePath`, as GetShortPathNameW gives
// it: each name replaced by its 8.3 alias where it has one, kept where it has
// none. Returns its length without the terminating zero when it fits in
// `nCapacity` characters (written into `buffer`), the size needed with the
// zero when it does not, and 0 (the reason in GetLastError) when the path
// does not exist or cannot be read. It has a file of its own
// (ansi_path_short_name_windows.cc), so that a program can be linked with
// another answer for it, such as a volume's without 8.3 names.
DWORD QueryShortPathName(const wchar_t* widePath, wchar_t* buffer, DWORD nCapacity);

// The full path of this program's own file (GetModuleFileNameW, any length)
// in its ANSI form; empty when the system cannot tell or the path has no
// ANSI form.
CString GetOwnFileAnsiPath();

// The full path of this program's own file as the system gives it, in wide
// characters and without a length limit; empty when the system cannot tell.
std::wstring GetOwnFileWidePath();
