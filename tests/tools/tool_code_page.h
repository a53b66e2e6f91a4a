// The code page sfxpack writes and reads names in when no --codepage is
// given, as the tests expect it: the system's ANSI code page on Windows,
// 1252 (Western Windows) elsewhere.
#pragma once

#include <string>

unsigned ToolCodePage();

// The line `list` ends its table with for `archive`.
std::string CodePageLine(const std::string& archive);

// The code pages --codepage takes here, as its usage error names them.
std::string CodePagesTaken();
