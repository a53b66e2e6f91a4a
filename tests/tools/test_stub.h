// A stub for the tool tests: the smallest file that sfxpack takes as a
// Windows program (the DOS header's "MZ", the PE signature where it points,
// a file header and a PE32 optional header's magic), then `filler`. It runs
// nowhere; the tests only read it back.
#pragma once

#include <string>

std::string MinimalStub(const std::string& filler);
