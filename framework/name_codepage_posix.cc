#include "framework/name_codepage.h"

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <array>
#include <cstring>
#include <string>

namespace {

// The code pages a Windows machine may install with, as iconv names them.
bool IsWindowsAnsiCodePage(unsigned codePage) {
  return codePage == 874 || codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 ||
         (codePage >= 1250 && codePage <= 1258);
}

std::string IconvName(unsigned codePage) { return "CP" + std::to_string(codePage); }

// The encoding of this machine's file names: the locale's, with the C
// locale's ASCII taken as UTF-8.
const std::string& LocalEncoding() {
  static const std::string encoding = [] {
    std::string name = "UTF-8";
    if (locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
      name = nl_langinfo_l(CODESET, locale);
      freelocale(locale);
    }
    return name == "ANSI_X3.4-1968" || name.empty() ? std::string("UTF-8") : name;
  }();
  return encoding;
}

// Converts all of `input` from encoding `from` to `to`. False when iconv
// cannot open the pair or a character does not convert.
bool Convert(const std::string& from, const std::string& to, const std::string& input, std::string* pOutput) {
  iconv_t converter = iconv_open(to.c_str(), from.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::string output(input.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(input.data());
  size_t nInLeft = input.size();
  char* out = &output[0];
  size_t nOutLeft = output.size();
  bool bConverted = iconv(converter, &in, &nInLeft, &out, &nOutLeft) != static_cast<size_t>(-1) &&
                    iconv(converter, nullptr, nullptr, &out, &nOutLeft) != static_cast<size_t>(-1);
  iconv_close(converter);
  if (!bConverted) return false;
  output.resize(output.size() - nOutLeft);
  *pOutput = std::move(output);
  return true;
}

// The code page of names and the lead bytes iconv knows for it: a byte is a
// lead byte when iconv takes it alone as the start of an unfinished
// character.
struct NameCodePage {
  unsigned nCodePage = 0;
  std::array<bool, 256> leadBytes{};
};

bool LoadCodePage(unsigned codePage, NameCodePage* pLoaded) {
  if (!IsWindowsAnsiCodePage(codePage)) return false;
  iconv_t converter = iconv_open("UTF-32LE", IconvName(codePage).c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  NameCodePage loaded;
  loaded.nCodePage = codePage;
  for (unsigned byte = 0x80; byte < 256; ++byte) {
    char input = static_cast<char>(byte);
    char* in = &input;
    size_t nInLeft = 1;
    char output[16];
    char* out = output;
    size_t nOutLeft = sizeof output;
    errno = 0;
    if (iconv(converter, &in, &nInLeft, &out, &nOutLeft) == static_cast<size_t>(-1) && errno == EINVAL) {
      loaded.leadBytes[byte] = true;
    }
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(converter);
  *pLoaded = loaded;
  return true;
}

NameCodePage& Current() {
  static NameCodePage current = [] {
    NameCodePage loaded;
    LoadCodePage(kDefaultNameCodePage, &loaded);
    return loaded;
  }();
  return current;
}

// `name`, in the names' code page, as its characters upper-cased the way
// Windows' file systems do: Unicode's simple upper-case mapping, except
// that no letter outside ASCII becomes an ASCII one (Windows keeps the
// dotless i and the long s as they are). False when `name` is no valid text.
bool UpcaseName(const CString& name, std::u32string* pUpper) {
  std::string wide;
  if (!Convert(IconvName(Current().nCodePage), "UTF-32LE", std::string(name.GetString(), name.GetLength()), &wide)) {
    return false;
  }
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  pUpper->resize(wide.size() / 4);
  for (size_t i = 0; i < pUpper->size(); ++i) {
    char32_t character = 0;
    std::memcpy(&character, wide.data() + 4 * i, 4);  // UTF-32LE on a little-endian machine
    char32_t upper = unicode != static_cast<locale_t>(0)
                         ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(character), unicode))
                         : character;
    (*pUpper)[i] = (upper < 0x80 && character >= 0x80) ? character : upper;
  }
  return true;
}

}  // namespace

unsigned GetNameCodePage() { return Current().nCodePage; }

bool SetNameCodePage(unsigned codePage) { return LoadCodePage(codePage, &Current()); }

CString DescribeNameCodePages() { return "874, 932, 936, 949, 950 and 1250 to 1258"; }

bool IsNameLeadByte(unsigned char byte) { return Current().leadBytes[byte]; }

bool EncodeName(const CString& local, CString* pEncoded) {
  std::string encoded;
  if (!Convert(LocalEncoding(), IconvName(Current().nCodePage), std::string(local.GetString(), local.GetLength()),
               &encoded)) {
    return false;
  }
  *pEncoded = CString(encoded);
  return true;
}

bool DecodeName(const CString& encoded, CString* pLocal) {
  std::string local;
  if (!Convert(IconvName(Current().nCodePage), LocalEncoding(), std::string(encoded.GetString(), encoded.GetLength()),
               &local)) {
    return false;
  }
  *pLocal = CString(local);
  return true;
}

NameComparison CompareNamesIgnoringCase(const CString& left, const CString& right) {
  std::u32string upperLeft, upperRight;
  if (!UpcaseName(left, &upperLeft) || !UpcaseName(right, &upperRight)) return NameComparison::kNotText;
  return upperLeft == upperRight ? NameComparison::kSame : NameComparison::kDifferent;
}
