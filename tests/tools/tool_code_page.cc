/*
 * Gives the tests the code page sfxpack is expected to use, the system's ANSI one on Windows and
 * 1252 elsewhere, plus the matching message texts.
 */
#include "tests/tools/tool_code_page.h"

#if defined(_WIN32)
#include <windows.h>
#endif

unsigned ToolCodePage() {
#if defined(_WIN32)
  return GetACP();
#else
  return 1252;
#endif
}

std::string CodePageLine(const std::string& archive) {
  return archive + ": names read in code page " + std::to_string(ToolCodePage()) + "\n";
}

std::string CodePagesTaken() {
#if defined(_WIN32)
  return "only this system's code page, " + std::to_string(ToolCodePage());
#else
  return "874, 932, 936, 949, 950 and 1250 to 1258";
#endif
}
