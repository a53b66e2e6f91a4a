// Entry names: the bare file names an archive may carry. A valid name is
// one that a Windows folder can hold as a file and that cannot lead out of
// the destination folder.
#pragma once

#include "framework/string.h"

// Why `name` cannot be an entry name, in words ("holds a ':'"), or null when
// it can be one. Refused: an empty name, one longer than SFX_MAX_NAME_LENGTH
// bytes, "." and "..", any of \ / : < > " | ? * or a control character, a
// name ending in a blank or a dot (Windows would drop them), and the device
// names CON, PRN, AUX, NUL, CONIN$, CONOUT$, CLOCK$, COM0..COM9 and
// LPT0..LPT9 (also with the code page 1252 superscripts 1, 2, 3 as the
// digit), with or without an extension and blanks before it ("CON .txt").
// Double-byte characters of the code page of names are taken whole: their
// trail bytes are never mistaken for a forbidden character.
const char* GetEntryNameFault(const CString& name);

inline bool IsValidEntryName(const CString& name) { return GetEntryNameFault(name) == nullptr; }

// True when the two names would name the same file on Windows: equal when
// compared as Windows compares file names, after decoding from the code page
// of names (framework/name_codepage.h): letters outside ASCII too, without
// regard to case ("café.txt" and "CAFÉ.txt" are one name, "Fuß" and "FUSS"
// two). Names that are no valid text of that code page are the same only when
// their bytes are, ASCII letters compared without regard to case.
bool IsSameEntryName(const CString& left, const CString& right);

// True when `pattern` holds a wildcard, '*' or '?' (characters no entry name
// holds).
bool IsEntryNamePattern(const CString& pattern);

// True when the entry name `name` matches `pattern`, both in the code page of
// names: '*' stands for any run of characters (none too), '?' for exactly
// one character (a double-byte character is one), and every other
// character matches the characters IsSameEntryName takes for the same, so
// letters match without regard to case, as Windows matches file names.
bool MatchesEntryNamePattern(const CString& name, const CString& pattern);
