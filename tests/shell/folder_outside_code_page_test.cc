// GetSpecialFolderPath and GetTemporaryFolderPath for a user whose name the
// code page cannot hold (code page 1252, C:\users\Łukasz-shell): the path
// given leads, through the "A" functions, into that user's own folder.
//
// A program of its own: Wine's shell keeps the desktop's path from the first
// time a process asks for it, so no earlier test may have asked.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "shell/special_folder.h"
#include "tests/installer/user_outside_code_page.h"
#include "tests/support/temp_dir.h"

namespace {

const wchar_t kProfileOutsideCodePage[] = L"C:\\users\\\x0141ukasz-shell";

// Writes `bytes` into a new file `path`, through the wide functions.
bool WriteWide(const std::wstring& path, const std::string& bytes) {
  HANDLE hFile = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  DWORD nWritten = 0;
  bool bWritten = WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &nWritten, nullptr) &&
                  nWritten == bytes.size();
  return CloseHandle(hFile) && bWritten;
}

class FolderOutsideCodePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetACP(), 1252u) << "these cases are written for code page 1252";
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_TRUE(m_user.IsSet()) << m_user.GetError();
  }
  void TearDown() override { CoUninitialize(); }

  CUserOutsideCodePage m_user{kProfileOutsideCodePage};
};

TEST_F(FolderOutsideCodePageTest, TheDesktopAndProgramsFoldersAreNamedInTheirShortForm) {
  const struct {
    int csidl;
    std::wstring folder;
  } cases[] = {{CSIDL_DESKTOP, m_user.Desktop()}, {CSIDL_PROGRAMS, m_user.Programs()}};
  for (const auto& item : cases) {
    ASSERT_TRUE(WriteWide(item.folder + L"\\marker.txt", "the user's own"));
    bool bNoAnsiForm = true;
    const CString path = GetSpecialFolderPath(item.csidl, &bNoAnsiForm);
    EXPECT_FALSE(bNoAnsiForm) << "CSIDL " << item.csidl;
    EXPECT_EQ(ReadWholeFile(path.str() + "\\marker.txt"), "the user's own")
        << "CSIDL " << item.csidl << ": " << path.GetString();
  }
}

TEST_F(FolderOutsideCodePageTest, TheTemporaryFolderIsNamedInItsShortForm) {
  ASSERT_TRUE(WriteWide(m_user.Temp() + L"\\marker.txt", "the user's own"));
  const CString temp = GetTemporaryFolderPath();
  ASSERT_FALSE(temp.IsEmpty());
  EXPECT_EQ(temp.GetAt(temp.GetLength() - 1), '\\');
  EXPECT_EQ(ReadWholeFile(temp.str() + "marker.txt"), "the user's own") << temp.GetString();
}

}  // namespace
