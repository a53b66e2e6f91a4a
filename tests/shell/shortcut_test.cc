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

// One save: what stands at the link's path before, the link written, and
// the link read back through a fresh shell link object.
struct SaveCase {
  const char* pszName;
  enum Before { kNothing, kLinkToAnotherProgram, kFileThatIsNoLink } before;
  bool bMissingTarget;  // the target is a path where nothing is, not this program
};

class ShortcutSaveTest : public ShortcutTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(ShortcutSaveTest, WritesTargetAndDescription) {
  const SaveCase& saveCase = GetParam();
  const std::string link = m_scratch.File("Brindlewax.lnk");
  if (saveCase.before == SaveCase::kLinkToAnotherProgram) {
    const std::string other = m_scratch.File("other.exe");
    ASSERT_TRUE(WriteWholeFile(other, "MZ"));
    ASSERT_EQ(CreateShortcut(other, link, "first"), S_OK);
    ShortcutRead first = ReadShortcut(link);
    ASSERT_TRUE(first.bLoaded);
    ASSERT_STRCASEEQ(first.strTarget.c_str(), other.c_str()) << "the older link points elsewhere";
  } else if (saveCase.before == SaveCase::kFileThatIsNoLink) {
    ASSERT_TRUE(WriteWholeFile(link, "not a shell link"));
    ASSERT_FALSE(ReadShortcut(link).bLoaded) << "the older file is no link";
  }
  const std::string target = saveCase.bMissingTarget ? m_scratch.File("no such program.exe") : m_strProgram.GetString();

  ASSERT_EQ(CreateShortcut(target, link, "Bx"), S_OK);
  ShortcutRead contents = ReadShortcut(link);
  ASSERT_TRUE(contents.bLoaded);
  EXPECT_STRCASEEQ(contents.strTarget.c_str(), target.c_str());
  EXPECT_EQ(contents.strDescription, "Bx");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortcutSaveTest,
    ::testing::Values(SaveCase{"NewLink", SaveCase::kNothing, false},
                      SaveCase{"ReplacesAnExistingLink", SaveCase::kLinkToAnotherProgram, false},
                      SaveCase{"ReplacesAFileThatIsNoLink", SaveCase::kFileThatIsNoLink, false},
                      SaveCase{"SavesATargetThatDoesNotExist", SaveCase::kNothing, true}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.pszName); });

TEST_F(ShortcutTest, ReplacesAHardLinkAndLeavesTheFileOfItsOtherNameAsItWas) {
  // A name of the user's file given to the link's path beforehand (a hard
  // link needs no privilege, on Windows as under Wine): a save through the
  // name would write the user's file.
  const std::string notes = m_scratch.File("notes.txt");
  ASSERT_TRUE(WriteWholeFile(notes, "the user's own notes\n"));
  const std::string link = m_scratch.File("Brindlewax.lnk");
  ASSERT_TRUE(CreateHardLinkA(link.c_str(), notes.c_str(), nullptr)) << GetLastError();

  ASSERT_EQ(CreateShortcut(m_strProgram, link, "Bx"), S_OK);
  EXPECT_EQ(ReadWholeFile(notes), "the user's own notes\n");
  ShortcutRead contents = ReadShortcut(link);
  EXPECT_TRUE(contents.bLoaded);
  EXPECT_STRCASEEQ(contents.strTarget.c_str(), m_strProgram.GetString());
  // Nothing else is left in the folder.
  EXPECT_EQ(ListFolder(m_scratch.Path()), (std::vector<std::string>{"Brindlewax.lnk", "notes.txt"}));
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
