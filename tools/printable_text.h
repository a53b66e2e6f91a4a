// What sfxpack prints of a text it did not write itself (a file's path, an
// entry's name, an operand): the text with every control character shown
// as \xNN, so that a name cannot move the cursor, recolour or retitle the
// terminal, or pass for a line of its own.
#pragma once

#include "framework/string.h"

// `text` with each byte below 0x20 and the byte 0x7F written as \xNN (two
// upper-case hex digits); every other byte as it is.
CString EscapeControlCharacters(const CString& text);
