// Reading the directory: the trailer, the backward walk, and the refusal of
// directories that break the format's limits.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "sfx/sfx_archive.h"
#include "tests/sfx/hand_archive.h"
#include "tests/sfx/sfx_test_support.h"
#include "tests/support/faulty_env.h"

namespace {

class ReaderTest : public ::testing::Test {
 protected:
  int Read(const std::string& bytes) {
    m_strPath = PutFile(m_dir, "setup.exe", bytes);
    return m_archive.ReadDirectory(m_strPath.c_str());
  }

  TempDir m_dir;
  std::string m_strPath;
  CSfxArchive m_archive;
};

TEST_F(ReaderTest, ReadsAHandWrittenArchive) {
  HandArchive hand("STUB-BYTES");
  hand.Add("alpha.txt", "first file");
  hand.Add("beta.bin", std::string(5000, 'b'));
  hand.Add("empty", "");
  ASSERT_EQ(Read(hand.Bytes()), SFX_OK);
  ASSERT_EQ(m_archive.GetEntryCount(), 3);
  for (int i = 0; i < 3; ++i) {
    const SfxEntry& entry = m_archive.GetEntry(i);
    EXPECT_EQ(entry.m_strName, hand.m_entries[i].strName.c_str());
    EXPECT_EQ(entry.m_nSize, hand.m_entries[i].nSize);
    EXPECT_EQ(entry.m_nCompressedSize, hand.m_entries[i].nCompressedSize);
    EXPECT_EQ(entry.m_nOffset, hand.m_entries[i].nOffset);
    EXPECT_TRUE(entry.m_strSourcePath.IsEmpty());
  }
  EXPECT_EQ(m_archive.GetEntry(0).m_nOffset, 10u) << "the first stream follows the stub";
}

TEST_F(ReaderTest, FiveEntriesTake159BytesOfDirectoryAndTrailer) {
  HandArchive hand("");
  for (const char* name : {"abcdef", "abcdefghijklmn", "bbcdefghijklmn", "abcdefghijkl", "abcdefghijklmno"}) {
    hand.Add(name, name);
  }
  std::string bytes = hand.Bytes();
  size_t nStreams = 0;
  for (const HandEntry& entry : hand.m_entries) nStreams += entry.strStream.size();
  EXPECT_EQ(bytes.size() - nStreams, 159u);
  EXPECT_EQ(Read(bytes), SFX_OK);
  EXPECT_EQ(m_archive.GetEntryCount(), 5);
}

struct TrailerCase {
  const char* label;
  std::function<void(HandArchive*)> change;
  int nExpected;
};

class ReaderTrailerTest : public ReaderTest, public ::testing::WithParamInterface<TrailerCase> {};

TEST_P(ReaderTrailerTest, RefusesWhatIsNoArchive) {
  HandArchive hand("MZ-stub");
  hand.Add("a.txt", "aaa");
  GetParam().change(&hand);
  EXPECT_EQ(Read(hand.Bytes()), GetParam().nExpected);
  EXPECT_EQ(m_archive.GetEntryCount(), 0);
}

// Each case breaks one rule of the format (or the limits) in an otherwise
// good one-entry archive.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderTrailerTest,
    ::testing::Values(
        TrailerCase{"OtherVersion", [](HandArchive* h) { h->m_strVersion = "1.11"; }, SFX_ERR_NOT_ARCHIVE},
        TrailerCase{"ByteAfterMagic", [](HandArchive* h) { h->m_strAfterMagic = "x"; }, SFX_ERR_NOT_ARCHIVE},
        TrailerCase{"ZeroEntries", [](HandArchive* h) { h->m_nCountField = 0; }, SFX_ERR_EMPTY},
        TrailerCase{"MoreThan256Entries", [](HandArchive* h) { h->m_nCountField = 257; }, SFX_ERR_NOT_ARCHIVE},
        TrailerCase{"CountLargerThanTheDirectory", [](HandArchive* h) { h->m_nCountField = 40; },
                    SFX_ERR_NOT_ARCHIVE},
        TrailerCase{"NameLengthBeyondTheFile", [](HandArchive* h) { h->m_entries[0].nNameLength = 0xFFFFFFF0u; },
                    SFX_ERR_NOT_ARCHIVE},
        TrailerCase{"NameLongerThan1000",
                    [](HandArchive* h) {
                      h->m_entries[0].strName = std::string(1001, 'n');
                      h->m_entries[0].nNameLength = 1001;
                    },
                    SFX_ERR_NOT_ARCHIVE},
        TrailerCase{"EmptyName",
                    [](HandArchive* h) {
                      h->m_entries[0].strName.clear();
                      h->m_entries[0].nNameLength = 0;
                    },
                    SFX_ERR_NOT_ARCHIVE},
        TrailerCase{"StreamReachingIntoTheDirectory", [](HandArchive* h) { h->m_entries[0].nCompressedSize += 1; },
                    SFX_ERR_NOT_ARCHIVE},
        TrailerCase{"OffsetPastTheEnd", [](HandArchive* h) { h->m_entries[0].nOffset = 0x7FFFFFF0u; },
                    SFX_ERR_NOT_ARCHIVE},
        // The same file twice: on Windows names that differ only in case too.
        TrailerCase{"SameNameTwice", [](HandArchive* h) { h->Add("a.txt", "again"); }, SFX_ERR_NOT_ARCHIVE},
        TrailerCase{"NamesDifferingInCaseOnly", [](HandArchive* h) { h->Add("A.TXT", "again"); },
                    SFX_ERR_NOT_ARCHIVE},
        TrailerCase{"OffsetAndSizeWrappingAround",
                    [](HandArchive* h) {
                      h->m_entries[0].nOffset = 0xFFFFFFF0u;
                      h->m_entries[0].nCompressedSize = 0x20u;
                    },
                    SFX_ERR_NOT_ARCHIVE}),
    [](const ::testing::TestParamInfo<TrailerCase>& info) { return std::string(info.param.label); });

class ReaderNameTest : public ReaderTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ReaderNameTest, RefusesANameThatCouldLeaveTheFolderOrThatWindowsCannotCreate) {
  HandArchive hand("MZ");
  hand.Add("good.txt", "good");
  hand.Add(GetParam(), "bad");
  EXPECT_EQ(Read(hand.Bytes()), SFX_ERR_NOT_ARCHIVE);
  EXPECT_EQ(m_archive.GetEntryCount(), 0);
  // Nothing is acted on: no file of the archive appears.
  TempDir out;
  m_archive.SetArchivePath(m_strPath.c_str());
  EXPECT_EQ(m_archive.ExtractAll(out.Path().c_str(), nullptr, nullptr), SFX_ERR_NOT_ARCHIVE);
  EXPECT_FALSE(FileExists(out.File("good.txt")));
}

INSTANTIATE_TEST_SUITE_P(Names, ReaderNameTest,
                         ::testing::Values("..\\up.txt", "sub/x.txt", "C:x.txt", ".", "..", "a\x01", "a<b", "a>b",
                                           "a\"b", "a|b", "a?b", "a*b"));

TEST_F(ReaderTest, TheStubAloneIsNoArchive) {
  EXPECT_EQ(Read("MZ just a program, nothing appended"), SFX_ERR_NOT_ARCHIVE);
  EXPECT_EQ(Read("!QORT_SFX!"), SFX_ERR_NOT_ARCHIVE) << "a magic without room for the rest of the trailer";
  EXPECT_EQ(Read(""), SFX_ERR_NOT_ARCHIVE);
}

TEST_F(ReaderTest, ZeroEntriesIsEmptyWhateverStandsBefore) {
  std::string bytes = "anything at all";
  AppendUint32(&bytes, 0);
  bytes += "1.10!QORT_SFX!";
  EXPECT_EQ(Read(bytes), SFX_ERR_EMPTY);
}

TEST_F(ReaderTest, AMissingFileCannotBeOpened) {
  EXPECT_EQ(m_archive.ReadDirectory(m_dir.File("nowhere.exe").c_str()), SFX_ERR_OPEN_ARCHIVE);
}

TEST_F(ReaderTest, ARefusedDirectoryEmptiesTheTableLeftByAnEarlierRead) {
  HandArchive good("MZ");
  good.Add("a.txt", "a");
  good.Add("b.txt", "b");
  ASSERT_EQ(Read(good.Bytes()), SFX_OK);
  ASSERT_EQ(m_archive.GetEntryCount(), 2);
  good.m_entries[0].strName = "..";
  good.m_entries[0].nNameLength = 2;
  EXPECT_EQ(Read(good.Bytes()), SFX_ERR_NOT_ARCHIVE);
  EXPECT_EQ(m_archive.GetEntryCount(), 0);
}

// Every read the reader makes is failed once, each in a run of its own; the
// number of reads comes from a clean run counted by the same double, so the
// sweep follows the reader when its reads change. Each run first reads the
// directory cleanly, so that a refusal must also empty a filled table.
TEST_F(ReaderTest, AFailingReadIsRefusedNotThrown) {
  HandArchive hand("MZ");
  hand.Add("a.txt", "a");
  m_strPath = PutFile(m_dir, "setup.exe", hand.Bytes());
  int nReads = 0;
  {
    FaultyEnv env;
    CSfxArchive archive(&env);
    ASSERT_EQ(archive.ReadDirectory(m_strPath.c_str()), SFX_OK);
    nReads = env.GetReadCount();
  }
  ASSERT_GT(nReads, 0) << "the clean run reads the file";
  for (int n = 1; n <= nReads; ++n) {
    FaultyEnv env;
    CSfxArchive archive(&env);
    ASSERT_EQ(archive.ReadDirectory(m_strPath.c_str()), SFX_OK);
    ASSERT_EQ(archive.GetEntryCount(), 1);
    env.FailNthRead(n);
    // ReadDirectory's contract: a file that cannot be read gives
    // SFX_ERR_OPEN_ARCHIVE, as one that cannot be opened does. Its content
    // is sound, so SFX_ERR_NOT_ARCHIVE (a file that holds no archive) would
    // be wrong, and the failure names the injected error, not a format fault.
    EXPECT_EQ(archive.ReadDirectory(m_strPath.c_str()), SFX_ERR_OPEN_ARCHIVE) << "read " << n << " of " << nReads;
    EXPECT_EQ(archive.GetEntryCount(), 0) << "read " << n;
    ASSERT_EQ(archive.GetFailures().size(), 1u) << "read " << n;
    const std::string reason = archive.GetFailures()[0].m_strReason.GetString();
    EXPECT_NE(reason.find(SystemMessage(FaultyEnv::kInjectedCode)), std::string::npos)
        << "read " << n << ": " << reason;
  }
}

// The builder never writes a stream at or beyond 2^31 (the installer seeks
// with a signed 32-bit offset), so the reader refuses one even where the
// file is long enough to hold it. The file is made to look 2 GiB larger.
TEST_F(ReaderTest, RefusesAStreamAtOrBeyond2GiBEvenInsideTheFile) {
  const uint64_t nBias = uint64_t{1} << 31;
  for (uint32_t nBeyond : {0u, 1000u}) {
    HandArchive hand("MZ");
    hand.Add("a.txt", "first");
    hand.Add("b.txt", "second");
    // Both streams lie inside the (pretended) file, before the directory;
    // only the second starts at or beyond the limit.
    hand.m_entries[0].nOffset = static_cast<uint32_t>(nBias) - 100;
    hand.m_entries[1].nOffset = static_cast<uint32_t>(nBias) + nBeyond;
    std::string path = PutFile(m_dir, "big.exe", hand.Bytes());
    FaultyEnv env;
    env.PretendLarger(path, nBias + nBeyond);
    CSfxArchive archive(&env);
    EXPECT_EQ(archive.ReadDirectory(path.c_str()), SFX_ERR_NOT_ARCHIVE) << nBeyond;
    ASSERT_EQ(archive.GetFailures().size(), 1u);
    EXPECT_NE(std::string(archive.GetFailures()[0].m_strReason).find("entry 1 starts at or beyond 2 GiB"),
              std::string::npos)
        << archive.GetFailures()[0].m_strReason.GetString();
  }
}

// The reads and seeks that reading the directory of `bytes` makes.
struct DirectoryCalls {
  int nReads = 0, nSeeks = 0;
};
DirectoryCalls CountDirectoryCalls(const TempDir& dir, const std::string& bytes, int nEntries) {
  std::string path = PutFile(dir, "counted.exe", bytes);
  FaultyEnv env;
  CSfxArchive archive(&env);
  DirectoryCalls calls;
  EXPECT_EQ(archive.ReadDirectory(path.c_str()), SFX_OK);
  EXPECT_EQ(archive.GetEntryCount(), nEntries);
  calls.nReads = env.GetReadCount();
  calls.nSeeks = env.GetCount(FaultyEnv::kSeek);
  return calls;
}

// The directory is read from the end of the file in one piece and parsed in
// memory: a directory of 256 entries takes the reads and seeks of one entry
// (besides the look for a certificate table, the same for both), and one of
// 256 names of 1000 bytes, larger than the first piece, one more of each.
TEST_F(ReaderTest, TheDirectoryIsReadInOnePieceWhateverItsEntryCount) {
  // A stub with a whole DOS header, so that the look for a certificate
  // table reads the same headers in every file.
  const std::string stub = std::string("MZ") + std::string(62, '\0');
  HandArchive one(stub), many(stub), longNames(stub);
  one.Add("only.txt", "1");
  for (int i = 0; i < SFX_MAX_ENTRIES; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "file%03d.txt", i);
    many.Add(name, std::string(static_cast<size_t>(i), 'm'));
    longNames.Add(std::string(SFX_MAX_NAME_LENGTH - 7, static_cast<char>('a' + i % 26)) + (name + 4), "x");
  }
  const DirectoryCalls callsOne = CountDirectoryCalls(m_dir, one.Bytes(), 1);
  const DirectoryCalls callsMany = CountDirectoryCalls(m_dir, many.Bytes(), SFX_MAX_ENTRIES);
  const DirectoryCalls callsLong = CountDirectoryCalls(m_dir, longNames.Bytes(), SFX_MAX_ENTRIES);
  EXPECT_EQ(callsMany.nReads, callsOne.nReads);
  EXPECT_EQ(callsMany.nSeeks, callsOne.nSeeks);
  EXPECT_EQ(callsLong.nReads, callsOne.nReads + 1);
  EXPECT_EQ(callsLong.nSeeks, callsOne.nSeeks + 1);
  // The look for a certificate table reads the headers at the front: two
  // reads at most, then the directory's one.
  EXPECT_LE(callsOne.nReads, 3);
}

TEST_F(ReaderTest, TheModulePathIsTheRunningProgram) {
  CString module = m_archive.GetModulePath();
  EXPECT_FALSE(module.IsEmpty());
  EXPECT_EQ(m_archive.GetArchivePath(), module);
  EXPECT_NE(std::string(module).find("sfx_archive_test"), std::string::npos) << module.GetString();
  EXPECT_EQ(m_archive.ReadDirectory(module), SFX_ERR_NOT_ARCHIVE) << "the test program carries no archive";
}

}  // namespace
