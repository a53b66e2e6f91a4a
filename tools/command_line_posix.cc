/*
 * Arguments stay the bytes given and patterns stay as written, so neither call ever fails.
 */
#include "tools/command_line.h"

bool GetProgramArguments(int argc, char** argv, std::vector<CString>* pArgs, CString*) {
  pArgs->assign(argv + 1, argv + argc);
  return true;
}

bool ExpandInputPattern(const CString& pattern, std::vector<CString>* pInputs, CString*) {
  pInputs->push_back(pattern);
  return true;
}
