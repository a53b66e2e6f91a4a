#include "framework/ansi_path.h"

#include <vector>

namespace {

// The longest path Windows hands out through the wide functions, with its
// terminating zero.
const DWORD kWidePathCapacity = 32768;

// `ansi` converted back to UTF-16; empty when it does not convert.
std::wstring ToWide(const char* ansi) {
  int nLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi, -1, nullptr, 0);
  if (nLength <= 0) return std::wstring();
  std::vector<wchar_t> buffer(static_cast<size_t>(nLength));
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi, -1, buffer.data(), nLength) != nLength) {
    return std::wstring();
  }
  return std::wstring(buffer.data());
}

// `path` with every name in its long form, as the system resolves it; empty
// when the path does not exist.
std::wstring LongFormOf(const wchar_t* path) {
  std::vector<wchar_t> buffer(kWidePathCapacity);
  DWORD nLength = GetLongPathNameW(path, buffer.data(), kWidePathCapacity);
  if (nLength == 0 || nLength >= kWidePathCapacity) return std::wstring();
  return std::wstring(buffer.data(), nLength);
}

// The ANSI text, when it exists exactly and fits a MAX_PATH buffer; else empty.
CString UsableAnsi(const wchar_t* widePath) {
  CString ansi;
  if (!ToAnsiExactly(widePath, &ansi) || ansi.GetLength() >= MAX_PATH) return CString();
  return ansi;
}

}  // namespace

bool ToAnsiExactly(const wchar_t* wide, CString* pAnsi) {
  // UTF-8 as the ANSI code page holds every character; the used-default
  // flag is not allowed with it, so the round trip alone decides.
  const bool bUtf8 = GetACP() == CP_UTF8;
  const DWORD nFlags = bUtf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL bUsedDefault = FALSE;
  BOOL* pUsedDefault = bUtf8 ? nullptr : &bUsedDefault;
  int nLength = WideCharToMultiByte(CP_ACP, nFlags, wide, -1, nullptr, 0, nullptr, pUsedDefault);
  if (nLength <= 0 || bUsedDefault) return false;
  std::vector<char> buffer(static_cast<size_t>(nLength));
  if (WideCharToMultiByte(CP_ACP, nFlags, wide, -1, buffer.data(), nLength, nullptr, pUsedDefault) != nLength ||
      bUsedDefault) {
    return false;
  }
  if (ToWide(buffer.data()) != wide) return false;
  *pAnsi = CString(buffer.data());
  return true;
}

CString AnsiPathOf(const wchar_t* widePath) {
  if (widePath == nullptr || *widePath == L'\0') return CString();
  CString ansi = UsableAnsi(widePath);
  if (!ansi.IsEmpty()) return ansi;

  std::vector<wchar_t> shortPath(kWidePathCapacity);
  DWORD nLength = QueryShortPathName(widePath, shortPath.data(), kWidePathCapacity);
  if (nLength == 0 || nLength >= kWidePathCapacity) return CString();
  CString shortAnsi = UsableAnsi(shortPath.data());
  if (shortAnsi.IsEmpty()) return CString();
  // The short text, as the "A" functions will read it, must lead to the very
  // path it stands for.
  std::wstring original = LongFormOf(widePath);
  std::wstring readBack = LongFormOf(ToWide(shortAnsi).c_str());
  if (original.empty() || readBack.empty() ||
      CompareStringOrdinal(original.c_str(), -1, readBack.c_str(), -1, TRUE) != CSTR_EQUAL) {
    return CString();
  }
  return shortAnsi;
}

std::wstring GetOwnFileWidePath() {
  std::vector<wchar_t> buffer(kWidePathCapacity);
  DWORD nLength = GetModuleFileNameW(nullptr, buffer.data(), kWidePathCapacity);
  if (nLength == 0 || nLength >= kWidePathCapacity) return std::wstring();
  return std::wstring(buffer.data(), nLength);
}

CString GetOwnFileAnsiPath() {
  std::wstring path = GetOwnFileWidePath();
  return path.empty() ? CString() : AnsiPathOf(path.c_str());
}
