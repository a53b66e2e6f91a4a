#include "sfx/entry_name.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/name_codepage.h"
#include "sfx/sfx_format.h"

namespace {

char ToUpperAscii(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; }

// The digits Windows takes after COM and LPT: 0 to 9 and, in code page
// 1252, the superscripts one, two and three.
bool IsDevicePortDigit(char ch) {
  unsigned char byte = static_cast<unsigned char>(ch);
  return (byte >= '0' && byte <= '9') || byte == 0xB9 || byte == 0xB2 || byte == 0xB3;
}

// Windows takes a name as a device when the part before its first dot,
// with trailing blanks dropped, is one of the device names.
bool IsDeviceName(const CString& name) {
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  int dot = name.Find('.');
  CString stem = dot < 0 ? name : name.Left(dot);
  while (!stem.IsEmpty() && stem[stem.GetLength() - 1] == ' ') stem = stem.Left(stem.GetLength() - 1);
  for (const char* device : kDevices) {
    if (IsSameEntryName(stem, device)) return true;
  }
  if (stem.GetLength() == 4 && IsDevicePortDigit(stem[3])) {
    CString prefix = stem.Left(3);
    return IsSameEntryName(prefix, "COM") || IsSameEntryName(prefix, "LPT");
  }
  return false;
}

// `text` split into its characters in the code page of names: a lead byte
// and its trail byte are one.
std::vector<CString> SplitCharacters(const CString& text) {
  std::vector<CString> characters;
  for (int i = 0; i < text.GetLength(); ++i) {
    bool bDouble = IsNameLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.GetLength();
    characters.push_back(text.Mid(i, bDouble ? 2 : 1));
    if (bDouble) ++i;
  }
  return characters;
}

}  // namespace

const char* GetEntryNameFault(const CString& name) {
  if (name.IsEmpty()) return "is empty";
  if (name.GetLength() > SFX_MAX_NAME_LENGTH) return "is longer than 1000 bytes";
  if (name == "." || name == "..") return "names a folder, not a file";
  const char* text = name.GetString();
  for (int i = 0; i < name.GetLength(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (IsNameLeadByte(byte) && i + 1 < name.GetLength()) {
      ++i;  // the trail byte belongs to the same character
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) return "holds a control character";
    if (std::strchr("\\/:<>\"|?*", byte) != nullptr) return "holds a character Windows does not allow in file names";
  }
  char last = text[name.GetLength() - 1];
  if (last == ' ' || last == '.') return "ends in a blank or a dot";
  if (IsDeviceName(name)) return "is a device name that Windows reserves";
  return nullptr;
}

bool IsSameEntryName(const CString& left, const CString& right) {
  // Names of ASCII characters alone, the common case, decode to themselves
  // in every code page of names and differ in case only by a to z: they are
  // compared here without the decoding, which costs far more. Up to the
  // first byte that is not ASCII the characters stand at the same places in
  // both names, so a difference there is a difference after decoding too.
  const unsigned char* pLeft = reinterpret_cast<const unsigned char*>(left.GetString());
  const unsigned char* pRight = reinterpret_cast<const unsigned char*>(right.GetString());
  int nLeft = left.GetLength(), nRight = right.GetLength();
  int nCommon = nLeft < nRight ? nLeft : nRight;
  int i = 0;
  for (; i < nCommon && pLeft[i] < 0x80 && pRight[i] < 0x80; ++i) {
    if (ToUpperAscii(static_cast<char>(pLeft[i])) != ToUpperAscii(static_cast<char>(pRight[i]))) return false;
  }
  if (i == nCommon) {
    // One name is an ASCII prefix of the other: the same only when the
    // longer one has nothing more, or more that is not ASCII.
    bool bRestAscii = true;
    for (int k = i; k < nLeft && bRestAscii; ++k) bRestAscii = pLeft[k] < 0x80;
    for (int k = i; k < nRight && bRestAscii; ++k) bRestAscii = pRight[k] < 0x80;
    if (bRestAscii) return nLeft == nRight;
  }
  NameComparison comparison = CompareNamesIgnoringCase(left, right);
  if (comparison != NameComparison::kNotText) return comparison == NameComparison::kSame;
  // Bytes that are no text name the same file only when they are the same
  // bytes; ASCII letters have their case on every Windows.
  if (left.GetLength() != right.GetLength()) return false;
  for (int i = 0; i < left.GetLength(); ++i) {
    if (ToUpperAscii(left[i]) != ToUpperAscii(right[i])) return false;
  }
  return true;
}

bool IsEntryNamePattern(const CString& pattern) { return pattern.Find('*') >= 0 || pattern.Find('?') >= 0; }

bool MatchesEntryNamePattern(const CString& name, const CString& pattern) {
  std::vector<CString> text = SplitCharacters(name), wild = SplitCharacters(pattern);
  // The usual greedy match: on a mismatch after a '*', that '*' takes one
  // character more and the rest is tried again from there.
  size_t t = 0, w = 0, starWild = SIZE_MAX, starText = 0;
  while (t < text.size()) {
    if (w < wild.size() && wild[w] == "*") {
      starWild = w++;
      starText = t;
    } else if (w < wild.size() && (wild[w] == "?" || IsSameEntryName(wild[w], text[t]))) {
      ++w;
      ++t;
    } else if (starWild != SIZE_MAX) {
      w = starWild + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (w < wild.size() && wild[w] == "*") ++w;
  return w == wild.size();
}
