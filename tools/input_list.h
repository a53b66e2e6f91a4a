// The inputs of a build as the command line names them: each operand is a
// file, a wildcard pattern that sfxpack.exe expands itself on Windows
// (tools/command_line.h), or @LIST, a file that names one input per line, as
// zip -@ and 7z's list files do; @- reads that list from standard input.
#pragma once

#include <vector>

#include "framework/string.h"

// The inputs `operands` name, in order, in *pInputs. A list's lines are taken
// as they are, without wildcards; a line end may be "\n" or "\r\n", and empty
// lines are skipped. False when a list cannot be read or a pattern matches
// nothing: *pstrSubject then names the list or pattern and *pstrReason says
// why.
bool ExpandInputs(const std::vector<CString>& operands, std::vector<CString>* pInputs, CString* pstrSubject,
                  CString* pstrReason);
