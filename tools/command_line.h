// What the platform hands a command-line program: its arguments, as text
// the narrow file API takes, and the inputs that wildcards stand for.
//
// POSIX: the arguments are the bytes the shell passed, and the shell has
// already expanded wildcards. Windows: the program gets one UTF-16 command
// line and expands wildcards itself; each argument is converted to the
// system's ANSI code page without best-fit substitutes ("é" is never made
// "e"), so that a name the code page cannot hold is refused instead of
// naming another file.
#pragma once

#include <vector>

#include "framework/string.h"

// The program's arguments after its own name, in *pArgs. False, with
// *pstrFault saying which argument and why, when one cannot be converted.
bool GetProgramArguments(int argc, char** argv, std::vector<CString>* pArgs, CString* pstrFault);

// The inputs that `pattern` names. On Windows, where a file name can hold
// neither '*' nor '?', a pattern with them in its last part is expanded as
// Windows tools expand it (files and folders alike, "." and ".." left out),
// the matches sorted by name; false, with *pstrFault saying why (without the
// pattern), when nothing matches or a match's name cannot be converted. Everywhere else, and for a
// pattern without wildcards, the pattern itself.
bool ExpandInputPattern(const CString& pattern, std::vector<CString>* pInputs, CString* pstrFault);
