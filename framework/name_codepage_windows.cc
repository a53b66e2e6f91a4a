#include "framework/name_codepage.h"

#include <windows.h>

#include <string>

namespace {

// `name` in UTF-16, from the system's ANSI code page. False when it is no
// valid text of the code page.
bool ToWide(const CString& name, std::wstring* pWide) {
  if (name.IsEmpty()) {
    pWide->clear();
    return true;
  }
  int nLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.GetString(), name.GetLength(), nullptr, 0);
  if (nLength <= 0) return false;
  pWide->assign(static_cast<size_t>(nLength), L'\0');
  return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.GetString(), name.GetLength(), &(*pWide)[0],
                             nLength) == nLength;
}

}  // namespace

unsigned GetNameCodePage() { return GetACP(); }

bool SetNameCodePage(unsigned codePage) { return codePage == GetACP(); }

CString DescribeNameCodePages() {
  CString text;
  text.Format("only this system's code page, %u", GetACP());
  return text;
}

bool IsNameLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }

// The narrow file API takes and gives names in the system's code page: they
// are already what the archive holds.
bool EncodeName(const CString& local, CString* pEncoded) {
  *pEncoded = local;
  return true;
}

bool DecodeName(const CString& encoded, CString* pLocal) {
  *pLocal = encoded;
  return true;
}

NameComparison CompareNamesIgnoringCase(const CString& left, const CString& right) {
  std::wstring wideLeft, wideRight;
  if (!ToWide(left, &wideLeft) || !ToWide(right, &wideRight)) return NameComparison::kNotText;
  // The comparison the file systems make: ordinal, through the system's
  // upper-case table.
  int result = CompareStringOrdinal(wideLeft.c_str(), static_cast<int>(wideLeft.size()), wideRight.c_str(),
                                    static_cast<int>(wideRight.size()), TRUE);
  return result == CSTR_EQUAL ? NameComparison::kSame : NameComparison::kDifferent;
}
