/*
 * Tests CFile and the file calls of Env, each in its own TempDir. They cover writing, seeking from
 * each origin and reading back; what each combination of mode flags does to an existing or missing
 * file; and the details a failed open reports. The FaultyEnv double is checked for failing the
 * n-th write, read or seek, or an open of a chosen path, with CFileException. The rest covers
 * Env's file stamps, modification times, permission copies and path-length checks on each
 * platform.
 */
#include "framework/file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/support/faulty_env.h"
#include "tests/support/temp_dir.h"

namespace {

// m_strPath is initialised from m_dir, which works because m_dir is declared first and so
// constructed first.
class CFileTest : public ::testing::Test {
 protected:
  TempDir m_dir;
  std::string m_strPath = m_dir.File("data.bin");
};

// Ten bytes are written. The seeks land at 10-4=6 from the end, 8-5=3 from the current position
// and 8 from the start. A 16-byte read at 8 gets the remaining 2, and the next read returns 0
// instead of throwing.
TEST_F(CFileTest, WritesThenReadsBackWithSeeksFromEachOrigin) {
  CFile file;
  ASSERT_TRUE(file.Open(m_strPath.c_str(), CFile::modeWrite | CFile::modeCreate | CFile::shareDenyNone));
  file.Write("0123456789", 10);
  EXPECT_EQ(file.GetPosition(), 10u);
  EXPECT_EQ(file.GetLength(), 10u);
  file.Close();
  EXPECT_FALSE(file.IsOpen());

  ASSERT_TRUE(file.Open(m_strPath.c_str(), CFile::modeRead | CFile::shareDenyNone));
  char buffer[16] = {};
  EXPECT_EQ(file.Seek(-4, CFile::end), 6u);
  EXPECT_EQ(file.Read(buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "67");
  EXPECT_EQ(file.Seek(-5, CFile::current), 3u);
  EXPECT_EQ(file.Read(buffer, 1), 1u);
  EXPECT_EQ(buffer[0], '3');
  EXPECT_EQ(file.Seek(8, CFile::begin), 8u);
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 2u) << "a read at the end delivers what is left";
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
}

// contentAfter is what the original "123456" becomes after "ab" is written at the start: "ab" when
// the open created or truncated the file, "ab3456" when it kept the file.
struct OpenModeCase {
  const char* label;
  unsigned flags;
  bool existsBefore;
  bool opens;
  const char* contentAfter;  // after writing "ab" at the start
};

class CFileOpenModeTest : public ::testing::TestWithParam<OpenModeCase> {};

// When the open is expected to fail, the test ends after checking that it did, and contentAfter is
// not used.
TEST_P(CFileOpenModeTest, CreatesTruncatesOrKeepsAsTheFlagsSay) {
  const OpenModeCase& c = GetParam();
  TempDir dir;
  std::string path = dir.File("mode.txt");
  if (c.existsBefore) WriteWholeFile(path, "123456");
  CFile file;
  ASSERT_EQ(file.Open(path.c_str(), c.flags), c.opens);
  if (!c.opens) return;
  file.Write("ab", 2);
  file.Close();
  EXPECT_EQ(ReadWholeFile(path), c.contentAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CFileOpenModeTest,
    ::testing::Values(
        OpenModeCase{"CreateMakesANewFile", CFile::modeWrite | CFile::modeCreate, false, true, "ab"},
        OpenModeCase{"CreateTruncates", CFile::modeWrite | CFile::modeCreate, true, true, "ab"},
        OpenModeCase{"NoTruncateKeepsTheRest", CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate, true,
                     true, "ab3456"},
        OpenModeCase{"NoTruncateCreatesWhenMissing", CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate,
                     false, true, "ab"},
        OpenModeCase{"WriteWithoutCreateKeepsTheRest", CFile::modeWrite | CFile::shareDenyNone, true, true, "ab3456"},
        OpenModeCase{"WriteWithoutCreateNeedsTheFile", CFile::modeWrite, false, false, ""}),
    [](const ::testing::TestParamInfo<OpenModeCase>& info) { return std::string(info.param.label); });

// A failed open fills the exception passed to it with a nonzero system error, the path exactly as
// given, and a message that names the file.
TEST_F(CFileTest, OpeningAMissingFileFailsAndDescribesWhy) {
  CFile file;
  CFileException error;
  EXPECT_FALSE(file.Open(m_dir.File("missing.bin").c_str(), CFile::modeRead, &error));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_NE(error.m_lOsError, 0);
  EXPECT_EQ(error.m_strFileName, m_dir.File("missing.bin").c_str());
  EXPECT_NE(std::string(error.GetErrorMessage()).find("missing.bin: cannot be opened"), std::string::npos);
}

TEST_F(CFileTest, AFolderIsNotAFile) {
  CFile file;
  EXPECT_FALSE(file.Open(m_dir.Path().c_str(), CFile::modeRead | CFile::shareDenyNone));
}

// Seeking -4 from the end of a 3-byte file would land at -1, which throws instead of stopping at
// 0.
TEST_F(CFileTest, SeekingBeforeTheStartThrows) {
  WriteWholeFile(m_strPath, "abc");
  CFile file;
  ASSERT_TRUE(file.Open(m_strPath.c_str(), CFile::modeRead));
  EXPECT_THROW(file.Seek(-4, CFile::end), CFileException);
}

// Every operation on a file that was never opened throws, except Close, which is allowed.
TEST_F(CFileTest, UsingAClosedFileThrows) {
  CFile file;
  char byte;
  EXPECT_THROW(file.Read(&byte, 1), CFileException);
  EXPECT_THROW(file.Write("x", 1), CFileException);
  EXPECT_THROW(file.GetLength(), CFileException);
  EXPECT_NO_THROW(file.Close());
}

#if defined(_WIN32)
// shareExclusive refuses a second open while the first lasts, even one asking for shareDenyNone;
// after Close the same open succeeds.
TEST_F(CFileTest, ExclusiveOpenKeepsOthersOut) {
  WriteWholeFile(m_strPath, "abc");
  CFile first, second;
  ASSERT_TRUE(first.Open(m_strPath.c_str(), CFile::modeRead | CFile::shareExclusive));
  EXPECT_FALSE(second.Open(m_strPath.c_str(), CFile::modeRead | CFile::shareDenyNone));
  first.Close();
  EXPECT_TRUE(second.Open(m_strPath.c_str(), CFile::modeRead | CFile::shareDenyNone));
}
#endif

// FailNthWrite(3) fails only the third Write through this env. The exception carries the injected
// code, maps to kNoSpace and names the file, and the fourth write lands after the first two,
// giving "abd".
TEST_F(CFileTest, TheFaultDoubleFailsTheNthWriteWithAFileException) {
  FaultyEnv env;
  env.FailNthWrite(3);
  CFile file(&env);
  ASSERT_TRUE(file.Open(m_strPath.c_str(), CFile::modeWrite | CFile::modeCreate));
  file.Write("a", 1);
  file.Write("b", 1);
  try {
    file.Write("c", 1);
    FAIL() << "the third write should fail";
  } catch (const CFileException& error) {
    EXPECT_EQ(error.m_lOsError, FaultyEnv::kInjectedCode);
    EXPECT_TRUE(error.GetStatus().Is(Status::kNoSpace)) << error.GetErrorMessage();
    EXPECT_EQ(error.m_strFileName, m_strPath.c_str());
  }
  file.Write("d", 1);  // only the n-th fails
  file.Close();
  EXPECT_EQ(ReadWholeFile(m_strPath), "abd");
}

// Each fault kind is counted on its own: the second read fails, the first seek fails and the next
// one succeeds, and FailOpen makes a later open of that path fail.
TEST_F(CFileTest, TheFaultDoubleFailsTheNthReadAndSeekAndChosenOpens) {
  WriteWholeFile(m_strPath, "abc");
  FaultyEnv env;
  CFile file(&env);
  ASSERT_TRUE(file.Open(m_strPath.c_str(), CFile::modeRead));
  char byte;
  env.FailNthRead(2);
  EXPECT_EQ(file.Read(&byte, 1), 1u);
  EXPECT_THROW(file.Read(&byte, 1), CFileException);
  env.FailNthSeek(1);
  EXPECT_THROW(file.Seek(0, CFile::begin), CFileException);
  EXPECT_EQ(file.Seek(0, CFile::begin), 0u);

  env.FailOpen(m_strPath);
  CFile other(&env);
  EXPECT_FALSE(other.Open(m_strPath.c_str(), CFile::modeRead));
}

// A stamp carries size and identity. The separately read identity equals the stamp's, a rename
// keeps the stamp equal, and a file written anew under the same name compares unequal.
TEST_F(CFileTest, AStampTellsAFileFromALaterOneUnderTheSameNameAndFollowsARename) {
  Env* env = Env::Default();
  WriteWholeFile(m_strPath, "first");
  FileStamp first;
  ASSERT_TRUE(env->GetPathStamp(m_strPath.c_str(), &first).IsOk());
  EXPECT_EQ(first.nSize, 5u);
  FileIdentity identity;
  ASSERT_TRUE(env->GetPathIdentity(m_strPath.c_str(), &identity).IsOk());
  EXPECT_TRUE(first.identity == identity);

  const std::string moved = m_dir.File("moved.bin");
  ASSERT_TRUE(env->RenameFile(m_strPath.c_str(), moved.c_str()).IsOk());
  FileStamp afterRename;
  ASSERT_TRUE(env->GetPathStamp(moved.c_str(), &afterRename).IsOk());
  EXPECT_TRUE(afterRename == first) << "a rename keeps the file what it was";

  // A later file under the old name, perhaps given the removed file's
  // identity by the system, is another file all the same.
  ASSERT_TRUE(env->RemoveFile(moved.c_str()).IsOk());
  WriteWholeFile(moved, "later file");
  FileStamp later;
  ASSERT_TRUE(env->GetPathStamp(moved.c_str(), &later).IsOk());
  EXPECT_FALSE(later == first);
  EXPECT_TRUE(env->GetPathStamp(m_strPath.c_str(), &later).Is(Status::kNotFound));
}

// The modification time read through an open file: the same while nothing
// changes it, another once the file was written (here its time set a
// minute on, as a system that records times coarsely would still show).
TEST_F(CFileTest, TheModificationTimeChangesWithTheFileOnly) {
  WriteWholeFile(m_strPath, "first");
  CFile file;
  ASSERT_TRUE(file.Open(m_strPath.c_str(), CFile::modeRead));
  uint64_t nOpened = file.GetModificationTime();
  EXPECT_EQ(file.GetModificationTime(), nOpened);
  std::filesystem::last_write_time(m_strPath, std::filesystem::last_write_time(m_strPath) + std::chrono::minutes(1));
  EXPECT_NE(file.GetModificationTime(), nOpened);
}

// CopyPermissions: POSIX copies the rwx bits onto the file itself, never
// through a link; Windows has nothing to copy and succeeds; a missing
// file is kNotFound.
TEST_F(CFileTest, CopyPermissionsGivesTheModeOfOneFileToAnother) {
  Env* env = Env::Default();
  std::string from = m_dir.File("from.exe"), to = m_dir.File("to.exe");
  WriteWholeFile(from, "from");
  WriteWholeFile(to, "to");
  // A missing source or a missing target gives kNotFound on every platform.
  EXPECT_TRUE(env->CopyPermissions(m_dir.File("none").c_str(), to.c_str()).Is(Status::kNotFound));
  EXPECT_TRUE(env->CopyPermissions(from.c_str(), m_dir.File("none").c_str()).Is(Status::kNotFound));
#if defined(_WIN32)
  EXPECT_TRUE(env->CopyPermissions(from.c_str(), to.c_str()).IsOk());
#else
  // Each mode is set on the source and the target is reset to 0644 first, so a matching result can
  // only come from the copy.
  for (mode_t mode : {0600, 0750, 0604}) {
    ASSERT_EQ(chmod(from.c_str(), mode), 0);
    ASSERT_EQ(chmod(to.c_str(), 0644), 0);
    ASSERT_TRUE(env->CopyPermissions(from.c_str(), to.c_str()).IsOk());
    struct stat info;
    ASSERT_EQ(stat(to.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
  }
  std::string link = m_dir.File("link.exe");
  ASSERT_EQ(symlink(to.c_str(), link.c_str()), 0);
  ASSERT_EQ(chmod(to.c_str(), 0644), 0);
  // A target that is a symbolic link is refused with kNotRegularFile, and the file behind it keeps
  // 0644.
  EXPECT_TRUE(env->CopyPermissions(from.c_str(), link.c_str()).Is(Status::kNotRegularFile));
  struct stat info;
  ASSERT_EQ(stat(to.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u) << "the file a link points to is not changed";
#endif
}

// CheckPathLength: Windows takes full paths of at most MAX_PATH - 1 = 259
// characters; POSIX leaves the limit to the system's own calls.
TEST_F(CFileTest, CheckPathLengthTellsAPathTooLongForTheSystem) {
  Env* env = Env::Default();
  std::string prefix = m_dir.Path() + PathSeparator();
  // Padding with 'x' makes the full path exactly 259 characters, the most Windows takes; the extra
  // 'y' makes 260.
  std::string fits = prefix + std::string(259 - prefix.size(), 'x');
  std::string tooLong = fits + "y";
  EXPECT_TRUE(env->CheckPathLength(fits.c_str()).IsOk());
#if defined(_WIN32)
  Status status = env->CheckPathLength(tooLong.c_str());
  EXPECT_TRUE(status.Is(Status::kInvalidArgument));
  EXPECT_EQ(std::string(status.GetFile().GetString()), tooLong);
  EXPECT_EQ(std::string(status.GetReason().GetString()),
            "is too long for Windows: its full path has 260 characters, and Windows takes at most 259");
#else
  EXPECT_TRUE(env->CheckPathLength((tooLong + std::string(5000, 'z')).c_str()).IsOk());
#endif
}

}  // namespace
