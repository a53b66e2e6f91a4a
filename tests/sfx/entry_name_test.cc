#include "sfx/entry_name.h"

#include "framework/name_codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
  std::string strName;
  bool bValid;
};

class EntryNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(EntryNameTest, AcceptsOnlyNamesAWindowsFolderCanHold) {
  const NameCase& c = GetParam();
  EXPECT_EQ(IsValidEntryName(CString(c.strName)), c.bValid) << "name: " << c.strName;
}

INSTANTIATE_TEST_SUITE_P(
    Names, EntryNameTest,
    ::testing::Values(NameCase{"Brindlewax.exe", true}, NameCase{"read me.txt", true}, NameCase{".profile", true},
                      NameCase{"CONSOLE.txt", true}, NameCase{"COM10", true},
                      NameCase{"CON_.txt", true}, NameCase{"LPT", true}, NameCase{std::string(1000, 'n'), true},
                      NameCase{"", false}, NameCase{std::string(1001, 'n'), false}, NameCase{".", false},
                      NameCase{"..", false}, NameCase{"..\\evil.exe", false}, NameCase{"a\\b", false},
                      NameCase{"a/b", false}, NameCase{"C:x", false}, NameCase{"a<b", false},
                      NameCase{"a>b", false}, NameCase{"a\"b", false}, NameCase{"a|b", false},
                      NameCase{"a?b", false}, NameCase{"a*b", false}, NameCase{"tab\there", false},
                      NameCase{std::string("nul\0byte", 8), false}, NameCase{"del\x7f", false},
                      NameCase{"trailing.", false}, NameCase{"trailing ", false}, NameCase{"CON", false},
                      NameCase{"nul.txt", false}, NameCase{"Com1", false}, NameCase{"LPT9.log", false},
                      // Devices Windows also reserves, and the forms it still takes as one.
                      NameCase{"CONIN$", false}, NameCase{"conout$.txt", false}, NameCase{"CLOCK$", false},
                      NameCase{"COM0", false}, NameCase{"LPT0.txt", false}, NameCase{"COM\xB9", false},
                      NameCase{"COM\xB2.log", false}, NameCase{"LPT\xB3", false}, NameCase{"CON .txt", false},
                      NameCase{"nul   .dat", false}));

TEST(EntryNameTest, NamesTheFault) {
  EXPECT_STREQ(GetEntryNameFault("a:b"), "holds a character Windows does not allow in file names");
  EXPECT_STREQ(GetEntryNameFault(""), "is empty");
  EXPECT_EQ(GetEntryNameFault("fine.txt"), nullptr);
}

// Names in the code page of names: 1252 natively unless told otherwise,
// and the system's under Wine, 1252 in the test prefix. Windows compares
// file names through its upper-case table (CompareStringOrdinal ignoring
// case), so under Wine the system itself judges every row.
struct SameNameCase {
  const char* left;
  const char* right;
  bool bSame;
};

class SameEntryNameTest : public ::testing::TestWithParam<SameNameCase> {};

TEST_P(SameEntryNameTest, ComparesAsWindowsComparesFileNames) {
  const SameNameCase& c = GetParam();
  if (GetNameCodePage() != 1252) GTEST_SKIP() << "the rows are names in code page 1252";
  EXPECT_EQ(IsSameEntryName(c.left, c.right), c.bSame) << c.left << " / " << c.right;
  EXPECT_EQ(IsSameEntryName(c.right, c.left), c.bSame) << c.right << " / " << c.left;
}

INSTANTIATE_TEST_SUITE_P(
    CodePage1252, SameEntryNameTest,
    ::testing::Values(SameNameCase{"Data.BIN", "data.bin", true}, SameNameCase{"data1.bin", "data2.bin", false},
                      SameNameCase{"data.bin", "data.bin2", false},
                      SameNameCase{"caf\xe9.txt", "CAF\xc9.TXT", true},    // café, CAFÉ
                      SameNameCase{"\xe0\xe7\xf8", "\xc0\xc7\xd8", true},  // àçø, ÀÇØ
                      SameNameCase{"\xff", "\x9f", true},                    // ÿ, Ÿ
                      SameNameCase{"\x9a\x9c", "\x8a\x8c", true},            // šœ, ŠŒ
                      SameNameCase{"Fu\xdf", "FUSS", false},                  // ß has no single upper case
                      SameNameCase{"\xe9", "e", false},                       // é is no e
                      SameNameCase{"\xd7", "\xf7", false},                   // × and ÷ are no letters
                      // ASCII up to a letter beyond it, ASCII alone in one name.
                      SameNameCase{"Abc\xe9", "aBC\xc9", true},             // Abcé, aBCÉ
                      SameNameCase{"x\xe9", "Y\xc9", false},                 // xé, YÉ
                      SameNameCase{"data.bin", "DATA.BIN\xe9", false}));

// The same in the code pages a Linux build writes for other machines: the
// comparison follows the code page chosen.
struct CodePageNameCase {
  unsigned codePage;
  const char* left;
  const char* right;
  bool bSame;
};

class CodePageEntryNameTest : public ::testing::TestWithParam<CodePageNameCase> {};

TEST_P(CodePageEntryNameTest, ComparesInTheCodePageOfNames) {
  const CodePageNameCase& c = GetParam();
  unsigned previous = GetNameCodePage();
  if (!SetNameCodePage(c.codePage)) GTEST_SKIP() << "this system writes names only in code page " << previous;
  EXPECT_EQ(IsSameEntryName(c.left, c.right), c.bSame) << c.codePage << ": " << c.left << " / " << c.right;
  EXPECT_EQ(GetEntryNameFault(c.left), nullptr) << c.codePage << ": " << c.left;
  EXPECT_TRUE(SetNameCodePage(previous));
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, CodePageEntryNameTest,
    ::testing::Values(CodePageNameCase{1250, "\xb3\xf3" "d\x9f", "\xa3\xd3" "D\x8f", true},  // łódź, ŁÓDŹ
                      CodePageNameCase{1251, "\xef\xf0\xe8", "\xcf\xd0\xc8", true},    // при, ПРИ
                      CodePageNameCase{1253, "\xe1\xe2", "\xc1\xc2", true},              // αβ, ΑΒ
                      // ａ, Ａ (full width) are one name; 表 and its trail byte's \ are taken whole.
                      CodePageNameCase{932, "\x82\x81", "\x82\x60", true},
                      CodePageNameCase{932, "\x95\\", "\x95\\", true},
                      // ア and ヂ: trail bytes 'A' and 'a', two characters.
                      CodePageNameCase{932, "\x83\x41", "\x83\x61", false}));

}  // namespace
