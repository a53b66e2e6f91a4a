// The folders of the system that the programs put things in: the shell's
// special folders, named by their CSIDL numbers, and the temporary folder.
//
// Each path is given in its ANSI form (framework/ansi_path.h): as the system
// has it when the code page holds every character, else its short form.
// A folder whose path has no ANSI form (a user name outside the code page on
// a volume without short names) comes back empty, as an unknown folder
// does, never as a look-alike that names another place.
#pragma once

#include <string>

#include "framework/string.h"

// The file-system path of special folder `csidl` (CSIDL_DESKTOP,
// CSIDL_PROGRAMS, CSIDL_PROGRAM_FILES, ...), without a trailing backslash.
// Returns an empty string when the shell cannot resolve the folder, the
// folder has no file-system path or that path has no ANSI form. When
// `pbNoAnsiForm` is given, it is set to true in the last case only (the
// folder exists for the shell, but this program cannot name it), so that
// the caller can tell the user instead of passing the folder over.
CString GetSpecialFolderPath(int csidl, bool* pbNoAnsiForm = nullptr);

// The file-system path of special folder `csidl` as the shell has it, in
// UTF-16, without a trailing backslash; for a message that names a folder
// GetSpecialFolderPath cannot give. Empty when the shell cannot resolve the
// folder or it has no file-system path.
std::wstring GetSpecialFolderWidePath(int csidl);

// The temporary-files folder (GetTempPathW: TMP, TEMP, USERPROFILE or the
// Windows folder), with its trailing backslash. Empty when the system cannot
// say or the path has no ANSI form.
CString GetTemporaryFolderPath();
