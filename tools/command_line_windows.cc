/*
 * Splits the UTF-16 command line with CommandLineToArgvW and converts each argument to the ANSI
 * code page, refusing any argument that would need a substitute character. A wildcard in a
 * pattern's last part is expanded with FindFirstFileW and FindNextFileW. The matches are sorted
 * and each joined path is converted the same way. CannotHold builds the fault text, which shows
 * the offending text in UTF-8.
 */
#include "tools/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

namespace {

// `wide` in the system's ANSI code page. False when the code page cannot
// hold one of its characters: no best-fit look-alike is ever taken.
bool ToAnsi(const wchar_t* wide, int nWideLength, CString* pAnsi) {
  // WideCharToMultiByte fails on a length of zero, so empty text is answered here.
  if (nWideLength == 0) {
    pAnsi->Empty();
    return true;
  }
  // UTF-8 as the system code page takes neither flag nor default character.
  bool bUtf8 = GetACP() == CP_UTF8;
  BOOL bDefaultUsed = FALSE;
  DWORD flags = bUtf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  // This first call only measures. bDefaultUsed is set when some character had no mapping and the
  // default character stood in for it.
  int nLength = WideCharToMultiByte(CP_ACP, flags, wide, nWideLength, nullptr, 0, nullptr,
                                    bUtf8 ? nullptr : &bDefaultUsed);
  if (nLength <= 0 || bDefaultUsed) return false;
  std::string ansi(static_cast<size_t>(nLength), '\0');
  // The same flags are used as in the measuring call, so this fills exactly nLength bytes.
  WideCharToMultiByte(CP_ACP, flags, wide, nWideLength, &ansi[0], nLength, nullptr, nullptr);
  *pAnsi = CString(ansi);
  return true;
}

// `ansi`, in the system's ANSI code page, in UTF-16.
std::wstring ToWide(const CString& ansi) {
  if (ansi.IsEmpty()) return std::wstring();
  // When conversion fails the length is 0 and the result is an empty string.
  int nLength = MultiByteToWideChar(CP_ACP, 0, ansi.GetString(), ansi.GetLength(), nullptr, 0);
  std::wstring wide(static_cast<size_t>(std::max(nLength, 0)), L'\0');
  if (nLength > 0) MultiByteToWideChar(CP_ACP, 0, ansi.GetString(), ansi.GetLength(), &wide[0], nLength);
  return wide;
}

// `wide` in UTF-8, to show a text the code page cannot hold.
std::string ToUtf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int nLength = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string utf8(static_cast<size_t>(std::max(nLength, 0)), '\0');
  if (nLength > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], nLength, nullptr, nullptr);
  }
  return utf8;
}

CString CannotHold(const std::wstring& text) {
  CString fault;
  fault.Format("%s: holds a character that this system's code page %u cannot hold, so no program of the code page "
               "can name it; rename it",
               ToUtf8(text).c_str(), GetACP());
  return fault;
}

}  // namespace

bool GetProgramArguments(int, char**, std::vector<CString>* pArgs, CString* pstrFault) {
  int nCount = 0;
  // The system's own command line is used and argv is ignored. Index 0, the program's name, is
  // skipped.
  wchar_t** wideArgs = CommandLineToArgvW(GetCommandLineW(), &nCount);
  if (wideArgs == nullptr) {
    *pstrFault = "the command line cannot be read";
    return false;
  }
  bool bConverted = true;
  // The loop stops at the first argument that cannot be converted. Arguments converted before it
  // stay in *pArgs.
  for (int i = 1; i < nCount && bConverted; ++i) {
    CString arg;
    bConverted = ToAnsi(wideArgs[i], static_cast<int>(wcslen(wideArgs[i])), &arg);
    if (bConverted) {
      pArgs->push_back(arg);
    } else {
      *pstrFault = CannotHold(wideArgs[i]);
    }
  }
  // The array comes from CommandLineToArgvW, which requires LocalFree; it is freed on both
  // outcomes.
  LocalFree(wideArgs);
  return bConverted;
}

bool ExpandInputPattern(const CString& pattern, std::vector<CString>* pInputs, CString* pstrFault) {
  std::wstring widePattern = ToWide(pattern);
  // The name part starts after the last slash, backslash or drive colon. "C:*.txt" keeps "C:" as
  // its folder, and "a*\b.txt" is passed on as it stands.
  size_t nameStart = widePattern.find_last_of(L"\\/:");
  nameStart = nameStart == std::wstring::npos ? 0 : nameStart + 1;
  if (widePattern.find_first_of(L"*?", nameStart) == std::wstring::npos) {
    pInputs->push_back(pattern);
    return true;
  }
  // cFileName is a bare name, so the folder is put back in front: "src\*.c" matching "a.c" gives
  // "src\a.c".
  std::wstring folder = widePattern.substr(0, nameStart);
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(widePattern.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  if (names.empty()) {
    *pstrFault = "no file matches";
    return false;
  }
  // wstring comparison orders by UTF-16 code unit, so the sort is case-sensitive: "B.txt" comes
  // before "a.txt".
  std::sort(names.begin(), names.end());
  for (const std::wstring& name : names) {
    std::wstring path = folder + name;
    CString input;
    // One unconvertible match fails the whole pattern. Matches added before it stay in *pInputs.
    if (!ToAnsi(path.c_str(), static_cast<int>(path.size()), &input)) {
      *pstrFault = "matches " + CannotHold(path);
      return false;
    }
    pInputs->push_back(input);
  }
  return true;
}
