// ClearDirectory on real folders: what goes and what stays.
#include "shell/clear_directory.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// One item to create before clearing: a file with the given attributes, or a folder.
struct Entry {
  const char* szName;
  DWORD nAttributes;  // FILE_ATTRIBUTE_DIRECTORY makes a folder with one file in it
};

// One scenario: its label names the test, its entries are created, and bTrailingBackslash decides
// whether the folder path ends in a backslash.
struct ClearCase {
  const char* szLabel;
  std::vector<Entry> entries;
  bool bTrailingBackslash;
  std::vector<std::string> remaining;  // names expected directly in the folder afterwards, sorted
};

class ClearDirectoryTest : public ::testing::TestWithParam<ClearCase> {};

// Builds the entries in a fresh TempDir and clears it, then checks the listing and that each
// subfolder still holds its inner.txt.
TEST_P(ClearDirectoryTest, DeletesOnlyTheFilesDirectlyInside) {
  const ClearCase& clearCase = GetParam();
  TempDir scratch;
  for (const Entry& entry : clearCase.entries) {
    const std::string path = scratch.File(entry.szName);
    if (entry.nAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Each folder gets a file, so the test shows that ClearDirectory does not reach into
      // subfolders.
      ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
      ASSERT_TRUE(WriteWholeFile(path + "\\inner.txt", "kept"));
    } else {
      ASSERT_TRUE(WriteWholeFile(path, "some bytes"));
      // A newly written file already has normal attributes; other attributes, such as read-only or
      // hidden, are set after writing.
      if (entry.nAttributes != FILE_ATTRIBUTE_NORMAL) {
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), entry.nAttributes));
      }
    }
  }

  CString strFolder = scratch.Path();
  // The same cases run with and without a trailing backslash, so both path forms are covered.
  if (clearCase.bTrailingBackslash) strFolder += "\\";
  ClearDirectory(strFolder);

  EXPECT_EQ(ListFolder(scratch.Path()), clearCase.remaining);
  for (const Entry& entry : clearCase.entries) {
    if (entry.nAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      EXPECT_EQ(ListFolder(scratch.File(entry.szName)), std::vector<std::string>{"inner.txt"})
          << entry.szName;
    }
  }
}

// Short names for the attribute column of the cases below.
const DWORD kFile = FILE_ATTRIBUTE_NORMAL;
const DWORD kFolder = FILE_ATTRIBUTE_DIRECTORY;

// In these cases a read-only file is the one kind of file that survives; hidden and system files
// go like plain ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClearDirectoryTest,
    ::testing::Values(
        ClearCase{"FilesAndSubfolder",
                  {{"a.txt", kFile}, {"Brindlewax.exe", kFile}, {"sub", kFolder}, {"z", kFile}},
                  false,
                  {"sub"}},
        ClearCase{"FilesAndSubfolderTrailingBackslash",
                  {{"a.txt", kFile}, {"Brindlewax.exe", kFile}, {"sub", kFolder}, {"z", kFile}},
                  true,
                  {"sub"}},
        ClearCase{"ReadOnlyFileStays",
                  {{"a.txt", kFile}, {"locked.dat", FILE_ATTRIBUTE_READONLY}, {"b.txt", kFile}},
                  false,
                  {"locked.dat"}},
        ClearCase{"ReadOnlyFileStaysTrailingBackslash",
                  {{"a.txt", kFile}, {"locked.dat", FILE_ATTRIBUTE_READONLY}, {"b.txt", kFile}},
                  true,
                  {"locked.dat"}},
        ClearCase{"HiddenAndSystemFilesGo",
                  {{"hidden.ini", FILE_ATTRIBUTE_HIDDEN},
                   {"system.sys", FILE_ATTRIBUTE_SYSTEM},
                   {"both.dat", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}},
                  false,
                  {}},
        ClearCase{"HiddenAndSystemFilesGoTrailingBackslash",
                  {{"hidden.ini", FILE_ATTRIBUTE_HIDDEN},
                   {"system.sys", FILE_ATTRIBUTE_SYSTEM},
                   {"both.dat", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}},
                  true,
                  {}},
        ClearCase{"EmptyFolder", {}, false, {}},
        ClearCase{"EmptyFolderTrailingBackslash", {}, true, {}},
        ClearCase{"NamesWithoutExtension", {{"README", kFile}, {"x", kFile}}, false, {}}),
    [](const ::testing::TestParamInfo<ClearCase>& info) { return std::string(info.param.szLabel); });

// Clearing empties the folder but leaves the folder itself in place.
TEST(ClearDirectory, KeepsTheFolderItself) {
  TempDir scratch;
  ASSERT_TRUE(WriteWholeFile(scratch.File("a.txt"), "x"));
  ClearDirectory(scratch.Path() + "\\");
  DWORD nAttributes = GetFileAttributesA(scratch.Path().c_str());
  ASSERT_NE(nAttributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(nAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A path that does not exist makes the function return without deleting anything beside it.
TEST(ClearDirectory, FolderThatDoesNotExistTouchesNothing) {
  TempDir scratch;
  ASSERT_TRUE(WriteWholeFile(scratch.File("a.txt"), "x"));
  // A missing folder beside the file: the search cannot start.
  ClearDirectory(scratch.File("missing"));
  EXPECT_EQ(ListFolder(scratch.Path()), std::vector<std::string>{"a.txt"});
}

TEST(ClearDirectory, FileHeldOpenStaysAndTheRestGo) {
  TempDir scratch;
  ASSERT_TRUE(WriteWholeFile(scratch.File("a.txt"), "x"));
  ASSERT_TRUE(WriteWholeFile(scratch.File("busy.dat"), "x"));
  ASSERT_TRUE(WriteWholeFile(scratch.File("c.txt"), "x"));
  // Share mode 0 holds the file open without sharing, so deleting it fails while the handle lives.
  HANDLE hBusy = CreateFileA(scratch.File("busy.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(hBusy, INVALID_HANDLE_VALUE);
  ClearDirectory(scratch.Path());
  EXPECT_EQ(ListFolder(scratch.Path()), std::vector<std::string>{"busy.dat"});
  // The handle is closed only after the listing, so it is held for the whole ClearDirectory call.
  CloseHandle(hBusy);
}

}  // namespace
