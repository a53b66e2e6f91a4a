#include "ui/destination_folder.h"

#include <vector>

#include "framework/ansi_path.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// `path`, absolute already, with "." and ".." resolved by the system; `path`
// itself when the result would not fit MAX_PATH.
CString Normalise(const CString& path) {
  CString full;
  DWORD nLength = GetFullPathNameA(path, MAX_PATH, full.GetBuffer(MAX_PATH), nullptr);
  full.ReleaseBuffer();
  if (nLength == 0 || nLength >= MAX_PATH) return path;
  return full;
}

}  // namespace

CString MakeAbsoluteDestination(const CString& typed, const CString& base) {
  if (typed.IsEmpty()) return typed;
  const char* text = typed;
  bool bHasDrive = typed.GetLength() >= 2 && IsDriveLetter(text[0]) && text[1] == ':';
  if (bHasDrive) {
    // "D:Apps" is relative to a current folder of drive D: that only the
    // process knows; it is taken at the drive's root.
    if (typed.GetLength() == 2 || !IsSeparator(text[2])) return Normalise(typed.Left(2) + "\\" + typed.Mid(2));
    return Normalise(typed);
  }
  if (IsSeparator(text[0])) {
    // A UNC path (\\server\share) is absolute; "\Apps" lies on base's drive.
    if (typed.GetLength() >= 2 && IsSeparator(text[1])) return Normalise(typed);
    return Normalise(base.Left(2) + typed);
  }
  CString folder = base;
  if (!folder.IsEmpty() && !IsSeparator(folder.GetAt(folder.GetLength() - 1))) folder += "\\";
  return Normalise(folder + typed);
}

bool ReadExactFolderText(HWND hEdit, CString* pAnsi, std::wstring* pWide) {
  int nLength = GetWindowTextLengthW(hEdit);
  std::vector<wchar_t> buffer(static_cast<size_t>(nLength) + 1, L'\0');
  int nCopied = GetWindowTextW(hEdit, buffer.data(), nLength + 1);
  *pWide = std::wstring(buffer.data(), static_cast<size_t>(nCopied > 0 ? nCopied : 0));
  return ToAnsiExactly(pWide->c_str(), pAnsi);
}

std::wstring InexactFolderMessage(const std::wstring& wide) {
  return L"The folder " + wide +
         L" cannot be named in this system's code page: Setup would install into a look-alike folder "
         L"instead. Choose a folder whose name has only characters of the code page.";
}
