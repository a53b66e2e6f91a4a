// CSfxReader on its own: the table it fills from a directory, and the kind
// of failure it reports for each way a file can fail to be an archive.
#include <gtest/gtest.h>

#include <functional>

#include "framework/file.h"
#include "sfx/sfx_reader.h"
#include "tests/sfx/hand_archive.h"
#include "tests/sfx/sfx_test_support.h"
#include "tests/support/faulty_env.h"

namespace {

// Three entries written from the format by hand.
HandArchive ThreeEntries() {
  HandArchive hand("STUB");
  hand.Add("alpha.txt", "first file");
  hand.Add("beta.bin", std::string(5000, 'b'));
  hand.Add("empty", "");
  return hand;
}

TEST(SfxReaderTest, FillsTheTableAsTheDirectorySays) {
  TempDir dir;
  HandArchive hand = ThreeEntries();
  std::string path = PutFile(dir, "setup.exe", hand.Bytes());
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
  SfxEntryTable table;
  CSfxReader reader(&table);
  Status status = reader.Read(file);
  ASSERT_TRUE(status.IsOk()) << status.ToString().GetString();
  ASSERT_EQ(table.m_nEntries, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(table.m_entries[i].m_strName, hand.m_entries[i].strName.c_str());
    EXPECT_EQ(table.m_entries[i].m_nSize, hand.m_entries[i].nSize);
    EXPECT_EQ(table.m_entries[i].m_nCompressedSize, hand.m_entries[i].nCompressedSize);
    EXPECT_EQ(table.m_entries[i].m_nOffset, hand.m_entries[i].nOffset);
  }
}

struct RefusalCase {
  const char* label;
  std::function<void(HandArchive*)> change;
  Status::Kind kind;
  const char* reasonPart;  // what the reason must say
};

class SfxReaderRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// Each refusal names the file, says why, and leaves the table empty even
// where it held a directory before.
TEST_P(SfxReaderRefusalTest, NamesTheFileSaysWhyAndEmptiesTheTable) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  SfxEntryTable table;
  CSfxReader reader(&table);
  {
    CFile sound;
    ASSERT_TRUE(sound.Open(PutFile(dir, "sound.exe", ThreeEntries().Bytes()).c_str(), CFile::modeRead));
    ASSERT_TRUE(reader.Read(sound).IsOk());
  }
  HandArchive hand = ThreeEntries();
  c.change(&hand);
  std::string path = PutFile(dir, "setup.exe", hand.Bytes());
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
  Status status = reader.Read(file);
  EXPECT_EQ(status.GetKind(), c.kind) << c.label << ": " << status.ToString().GetString();
  EXPECT_EQ(status.GetFile(), path.c_str()) << c.label;
  EXPECT_NE(std::string(status.GetReason()).find(c.reasonPart), std::string::npos)
      << c.label << ": " << status.GetReason().GetString();
  EXPECT_EQ(table.m_nEntries, 0) << c.label;
  EXPECT_TRUE(table.m_entries[0].m_strName.IsEmpty()) << c.label;
  EXPECT_EQ(table.m_entries[0].m_nOffset, 0u) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SfxReaderRefusalTest,
    ::testing::Values(
        RefusalCase{"AByteAfterTheMagic", [](HandArchive* h) { h->m_strAfterMagic = "x"; }, Status::kNotArchive,
                    "does not end in an archive trailer"},
        RefusalCase{"OtherVersion", [](HandArchive* h) { h->m_strVersion = "1.11"; }, Status::kNotArchive,
                    "of version 1.10"},
        RefusalCase{"NoEntries", [](HandArchive* h) { h->m_nCountField = 0; }, Status::kEmpty, "without entries"},
        RefusalCase{"TooManyEntries", [](HandArchive* h) { h->m_nCountField = 257; }, Status::kNotArchive,
                    "more than 256"},
        RefusalCase{"NameLeavingTheFolder", [](HandArchive* h) {
                      h->m_entries[1].strName = "..";
                      h->m_entries[1].nNameLength = 2;
                    },
                    Status::kNotArchive, "the name of entry 1"},
        RefusalCase{"StreamIntoTheDirectory", [](HandArchive* h) { h->m_entries[2].nCompressedSize += 100; },
                    Status::kNotArchive, "reaches into the directory"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.label); });

// A file that cannot be read is no refusal of its content: the failure is
// the system's, of its own kind, with the system's reason.
TEST(SfxReaderTest, AFailedReadIsTheSystemsFailureNotARefusal) {
  TempDir dir;
  std::string path = PutFile(dir, "setup.exe", ThreeEntries().Bytes());
  FaultyEnv env;
  CFile file(&env);
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
  env.FailNthRead(1);
  SfxEntryTable table;
  Status status = CSfxReader(&table).Read(file);
  EXPECT_TRUE(status.Is(Status::kNoSpace)) << status.ToString().GetString();
  EXPECT_NE(std::string(status.GetReason()).find(SystemMessage(FaultyEnv::kInjectedCode)), std::string::npos)
      << status.GetReason().GetString();
  EXPECT_EQ(table.m_nEntries, 0);
}

}  // namespace
