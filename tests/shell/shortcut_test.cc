// CreateShortcut: link files written, then read back through the shell link
// object itself.
#include "shell/shortcut.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/installed_items.h"
#include "tests/support/temp_dir.h"

namespace {

class ShortcutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // A real program to point at: this test itself.
    char szModule[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, szModule, MAX_PATH), 0u);
    m_strProgram = szModule;
  }
  void TearDown() override { CoUninitialize(); }

  // A link path in the scratch folder of exactly `length` characters.
  CString LinkPathOfLength(int length) const {
    CString strPath = m_scratch.Path() + "\\";
    while (strPath.GetLength() < length - 4) strPath += 'n';
    return strPath + ".lnk";
  }

  TempDir m_scratch;
  CString m_strProgram;
};

TEST_F(ShortcutTest, WritesTargetAndDescription) {
  CString strLink = m_scratch.File("Brindlewax.lnk");
  ASSERT_EQ(CreateShortcut(m_strProgram, strLink, "Bx"), S_OK);
  ShortcutRead contents = ReadShortcut(strLink.GetString());
  ASSERT_TRUE(contents.bLoaded);
  EXPECT_STRCASEEQ(contents.strTarget.c_str(), m_strProgram.GetString());
  EXPECT_EQ(contents.strDescription, "Bx");
}

TEST_F(ShortcutTest, ReplacesAnExistingLink) {
  CString strLink = m_scratch.File("Brindlewax.lnk");
  CString strOtherTarget = m_scratch.File("other.exe");
  ASSERT_TRUE(WriteWholeFile(strOtherTarget.GetString(), "MZ"));
  ASSERT_EQ(CreateShortcut(strOtherTarget, strLink, "first"), S_OK);
  ASSERT_EQ(CreateShortcut(m_strProgram, strLink, "second"), S_OK);
  ShortcutRead contents = ReadShortcut(strLink.GetString());
  ASSERT_TRUE(contents.bLoaded);
  EXPECT_STRCASEEQ(contents.strTarget.c_str(), m_strProgram.GetString());
  EXPECT_EQ(contents.strDescription, "second");
}

TEST_F(ShortcutTest, ReplacesAFileThatIsNoLink) {
  CString strLink = m_scratch.File("Brindlewax.lnk");
  ASSERT_TRUE(WriteWholeFile(strLink.GetString(), "not a shell link"));
  ASSERT_EQ(CreateShortcut(m_strProgram, strLink, "Bx"), S_OK);
  EXPECT_TRUE(ReadShortcut(strLink.GetString()).bLoaded);
}

TEST_F(ShortcutTest, SavesATargetThatDoesNotExist) {
  CString strLink = m_scratch.File("Missing.lnk");
  CString strMissing = m_scratch.File("no such program.exe");
  ASSERT_EQ(CreateShortcut(strMissing, strLink, "Bx"), S_OK);
  ShortcutRead contents = ReadShortcut(strLink.GetString());
  ASSERT_TRUE(contents.bLoaded);
  EXPECT_EQ(contents.strDescription, "Bx");
}

TEST_F(ShortcutTest, LinkPathOfMaximumLengthIsSaved) {
  CString strLink = LinkPathOfLength(MAX_PATH - 1);
  ASSERT_EQ(strLink.GetLength(), MAX_PATH - 1);
  ASSERT_EQ(CreateShortcut(m_strProgram, strLink, "Bx"), S_OK);
  EXPECT_TRUE(ReadShortcut(strLink.GetString()).bLoaded);
}

class TooLongLinkPathTest : public ShortcutTest, public ::testing::WithParamInterface<int> {};

TEST_P(TooLongLinkPathTest, IsRefusedAndNothingIsSaved) {
  CString strLink = LinkPathOfLength(GetParam());
  ASSERT_EQ(strLink.GetLength(), GetParam());
  EXPECT_EQ(CreateShortcut(m_strProgram, strLink, "Bx"),
            HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_FALSE(PathExists(strLink.GetString()));
  // No shortened name either: the scratch folder stays empty.
  EXPECT_EQ(ListFolder(m_scratch.Path()), std::vector<std::string>{});
}

// MAX_PATH characters leave no room for the terminator.
INSTANTIATE_TEST_SUITE_P(Lengths, TooLongLinkPathTest, ::testing::Values(MAX_PATH, MAX_PATH + 40));

}  // namespace
