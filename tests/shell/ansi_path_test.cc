// AnsiPathOf and ToAnsiExactly against real folders under Wine, in the ANSI
// code page 1252 (LC_ALL=en_US.UTF-8): é is in it, Ł (L with stroke) is not.
#include "framework/ansi_path.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/installer/user_outside_code_page.h"
#include "tests/support/temp_dir.h"

namespace {

const wchar_t kInCodePage[] = L"Caf\x00e9";       // Café
const wchar_t kOutsideCodePage[] = L"\x0141ukasz";  // Łukasz

std::wstring Widen(const std::string& ansi) {
  wchar_t buffer[MAX_PATH];
  int nLength = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, buffer, MAX_PATH);
  return nLength > 0 ? std::wstring(buffer) : std::wstring();
}

bool IsAscii(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    if (static_cast<unsigned char>(text.GetAt(i)) >= 0x80) return false;
  }
  return true;
}

class AnsiPathTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(GetACP(), 1252u) << "these cases are written for code page 1252"; }
  // The folder outside the code page is out of reach of TempDir's "A"
  // functions.
  void TearDown() override { RemoveTreeWide(Widen(m_temp.Path()) + L"\\" + kOutsideCodePage); }

  // A new folder `name` in the test's own temporary folder.
  std::wstring MakeFolder(const wchar_t* name) {
    std::wstring folder = Widen(m_temp.Path()) + L"\\" + name;
    EXPECT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
    return folder;
  }

  TempDir m_temp;
};

TEST_F(AnsiPathTest, ToAnsiExactlyTakesOnlyCharactersTheCodePageHolds) {
  CString ansi("unchanged");
  EXPECT_TRUE(ToAnsiExactly(kInCodePage, &ansi));
  EXPECT_STREQ(ansi.GetString(), "Caf\xe9");
  ansi = "unchanged";
  EXPECT_FALSE(ToAnsiExactly(kOutsideCodePage, &ansi)) << "no look-alike L";
  EXPECT_STREQ(ansi.GetString(), "unchanged");
  EXPECT_FALSE(ToAnsiExactly(L"\x4e2d", &ansi)) << "no default character";
}

TEST_F(AnsiPathTest, APathTheCodePageHoldsComesBackAsItIs) {
  const std::wstring folder = MakeFolder(kInCodePage);
  EXPECT_STREQ(AnsiPathOf(folder.c_str()).GetString(), (m_temp.Path() + "\\Caf\xe9").c_str());
  // Missing paths too: nothing needs to exist for the path as it is.
  EXPECT_STREQ(AnsiPathOf(L"C:\\no such folder\\x.exe").GetString(), "C:\\no such folder\\x.exe");
}

TEST_F(AnsiPathTest, APathOutsideTheCodePageComesBackInItsShortFormNamingTheSameFolder) {
  const std::wstring folder = MakeFolder(kOutsideCodePage);
  const std::wstring marker = folder + L"\\marker";
  HANDLE hFile = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
  DWORD nWritten = 0;
  WriteFile(hFile, "inner", 5, &nWritten, nullptr);
  CloseHandle(hFile);

  const CString ansi = AnsiPathOf(folder.c_str());
  ASSERT_FALSE(ansi.IsEmpty()) << "Wine gives every name a short form";
  EXPECT_TRUE(IsAscii(ansi)) << ansi.GetString();
  // Read through the "A" functions, the short form leads into that folder.
  EXPECT_EQ(ReadWholeFile(ansi.str() + "\\marker"), "inner");
  // With a trailing backslash, as the temporary folder comes.
  const CString withSlash = AnsiPathOf((folder + L"\\").c_str());
  EXPECT_STREQ(withSlash.GetString(), (ansi + "\\").GetString());
}

TEST_F(AnsiPathTest, AMissingPathOutsideTheCodePageHasNoForm) {
  const std::wstring missing = Widen(m_temp.Path()) + L"\\" + kOutsideCodePage;
  EXPECT_TRUE(AnsiPathOf(missing.c_str()).IsEmpty());
  EXPECT_TRUE(AnsiPathOf(L"").IsEmpty());
}

TEST_F(AnsiPathTest, APathTooLongForMaxPathIsShortenedOrHasNoForm) {
  // 300 characters of names the code page holds, not there: no form.
  std::wstring missing = L"C:\\" + std::wstring(300, L'a');
  EXPECT_TRUE(AnsiPathOf(missing.c_str()).IsEmpty());
}

TEST_F(AnsiPathTest, TheOwnFileIsTheRunningProgram) {
  const CString own = GetOwnFileAnsiPath();
  ASSERT_FALSE(own.IsEmpty());
  EXPECT_NE(GetFileAttributesA(own), INVALID_FILE_ATTRIBUTES) << own.GetString();
  EXPECT_EQ(Widen(own.str()), GetOwnFileWidePath()) << "a path the code page holds comes as it is";
}

}  // namespace
