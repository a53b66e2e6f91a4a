/*
 * Turns operands into inputs in operand order. An operand "@LIST" is read line by line by
 * ReadList; any other operand goes to ExpandInputPattern. The first failing operand ends the
 * expansion and is named in *pstrSubject.
 */
#include "tools/input_list.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/command_line.h"

namespace {

// Reads the lines of the list file `path`: any file that reads as a stream,
// a pipe as well (a shell's <(find ...)); "-" is standard input.
bool ReadList(const CString& path, std::vector<CString>* pInputs, CString* pstrReason) {
  bool bStandardInput = path == "-";
  std::FILE* list = bStandardInput ? stdin : std::fopen(path, "rb");
  if (list == nullptr) {
    *pstrReason = CString("cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
  std::string line;
  int ch = 0;
  while ((ch = std::fgetc(list)) != EOF) {
    if (ch != '\n') {
      line += static_cast<char>(ch);
      continue;
    }
    // A carriage return is dropped only when it comes just before the line feed. "a\r\n\r\nb"
    // gives "a" and "b", because empty lines are skipped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) pInputs->push_back(CString(line));
    line.clear();
  }
  bool bFailed = std::ferror(list) != 0;
  // errno is saved before fclose, which could change it.
  int nError = errno;
  if (!bStandardInput) std::fclose(list);
  if (bFailed) {
    *pstrReason = CString("cannot be read (") + std::strerror(nError) + ")";
    return false;
  }
  // A last line without a line feed is still taken.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!line.empty()) pInputs->push_back(CString(line));
  return true;
}

}  // namespace

bool ExpandInputs(const std::vector<CString>& operands, std::vector<CString>* pInputs, CString* pstrSubject,
                  CString* pstrReason) {
  for (const CString& operand : operands) {
    // A bare "@" has length 1, so it is treated as a pattern. "@-" is reported as "standard
    // input".
    if (operand.GetLength() > 1 && operand[0] == '@') {
      *pstrSubject = operand == "@-" ? CString("standard input") : operand.Mid(1);
      if (!ReadList(operand.Mid(1), pInputs, pstrReason)) return false;
    } else if (!ExpandInputPattern(operand, pInputs, pstrReason)) {
      *pstrSubject = operand;
      return false;
    }
  }
  return true;
}
