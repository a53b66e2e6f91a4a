// Double-byte characters of the ANSI code page: the string type and the
// entry names take a lead byte and its trail byte as one character. The
// test runs in the code page the system gives it: under code page 932
// (Japanese, where many trail bytes equal '\\' or an ASCII letter) the
// double-byte answers are expected, in a single-byte code page the plain
// ones. The Windows suite runs it under both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/codepage.h"
#include "framework/env.h"
#include "framework/string.h"
#include "sfx/entry_name.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Code page 932 characters: U+8868 (0x95 0x5C) and U+30BD (0x83 0x5C) end in
// the byte of '\\'; U+30A2 (0x83 0x41) and U+30E3 (0x83 0x61) end in 'A'
// and 'a'.
const std::string kHyo = "\x95\x5C";
const std::string kSo = "\x83\x5C";
const std::string kA = "\x83\x41";
const std::string kSmallYa = "\x83\x61";

bool IsCodePage932() {
#if defined(_WIN32)
  return GetACP() == 932;
#else
  return false;
#endif
}

TEST(DoubleByteTest, TheCodePageIsTheOneTheRunAskedFor) {
  const char* expected = std::getenv("BX_EXPECTED_ACP");
  if (expected == nullptr) GTEST_SKIP() << "no code page asked for (BX_EXPECTED_ACP)";
#if defined(_WIN32)
  EXPECT_EQ(GetACP(), static_cast<UINT>(std::stoul(expected)));
#endif
}

TEST(DoubleByteTest, ATrailByteIsNeverTakenForABackslash) {
  CString text((kHyo + "x" + kSo).c_str());
  EXPECT_EQ(IsAnsiLeadByte(0x95), IsCodePage932());
  if (IsCodePage932()) {
    EXPECT_EQ(text.Find('\\'), -1);
    EXPECT_EQ(text.ReverseFind('\\'), -1);
  } else {
    EXPECT_EQ(text.Find('\\'), 1);
    EXPECT_EQ(text.ReverseFind('\\'), 4);
  }
  CString path(("C:\\" + kHyo + "\\" + kSo).c_str());
  EXPECT_EQ(path.ReverseFind('\\'), IsCodePage932() ? 5 : 7);
}

TEST(DoubleByteTest, ABareNameEndsAtTheLastRealSeparator) {
#if defined(_WIN32)
  CString path(("C:\\data\\" + kHyo + ".txt").c_str());
  EXPECT_EQ(Env::Default()->GetBareName(path), IsCodePage932() ? CString((kHyo + ".txt").c_str()) : CString(".txt"));
#else
  GTEST_SKIP() << "POSIX names end at '/', which no trail byte equals";
#endif
}

TEST(DoubleByteTest, EntryNamesTakeTheCharacterWhole) {
  CString name((kHyo + ".txt").c_str());
  if (IsCodePage932()) {
    EXPECT_EQ(GetEntryNameFault(name), nullptr) << "the trail byte is part of the character, not a '\\'";
    // ア and ャ differ only where the trail bytes 'A' and 'a' would match
    // without regard to case: as characters they are different names.
    EXPECT_FALSE(IsSameEntryName(CString(kA.c_str()), CString(kSmallYa.c_str())));
  } else {
    EXPECT_STREQ(GetEntryNameFault(name), "holds a character Windows does not allow in file names");
    EXPECT_TRUE(IsSameEntryName(CString(kA.c_str()), CString(kSmallYa.c_str())));
  }
  EXPECT_TRUE(IsSameEntryName(CString((kA + "b.TXT").c_str()), CString((kA + "B.txt").c_str())));
}

}  // namespace
