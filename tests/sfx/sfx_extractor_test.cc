// CSfxExtractor on its own: one entry put into a folder, and what a damaged
// entry, a stop asked for and a folder that is not there leave behind.
#include <gtest/gtest.h>

#include "framework/file.h"
#include "sfx/sfx_extractor.h"
#include "sfx/sfx_reader.h"
#include "tests/sfx/hand_archive.h"
#include "tests/sfx/sfx_test_support.h"
#include "tests/support/faulty_env.h"

namespace {

class SfxExtractorTest : public ::testing::Test {
 protected:
  // Writes `hand` as the archive, opens it and reads its directory.
  void UseArchive(const HandArchive& hand) {
    m_strArchive = PutFile(m_archiveDir, "setup.exe", hand.Bytes());
    ASSERT_TRUE(m_archive.Open(m_strArchive.c_str(), CFile::modeRead));
    ASSERT_TRUE(CSfxReader(&m_table).Read(m_archive).IsOk());
  }

  Status Extract(int index, const std::string& folder, const SfxProgressSink& sink = SfxProgressSink()) {
    return m_extractor.Extract(m_archive, m_table, index, folder.c_str(), sink);
  }

  TempDir m_archiveDir, m_out;
  std::string m_strArchive;
  CFile m_archive;
  SfxEntryTable m_table;
  CSfxTransfer m_transfer;
  CSfxExtractor m_extractor{Env::Default(), &m_transfer};
};

TEST_F(SfxExtractorTest, PutsTheEntryUnderItsNameAndNothingElse) {
  HandArchive hand("STUB");
  hand.Add("a.txt", "alpha");
  hand.Add("b.bin", MixedContent(70000, 2));
  UseArchive(hand);
  Status status = Extract(1, m_out.Path());
  ASSERT_TRUE(status.IsOk()) << status.ToString().GetString();
  EXPECT_EQ(ReadWholeFile(m_out.File("b.bin")), MixedContent(70000, 2));
  EXPECT_EQ(ListFolder(m_out.Path()), std::vector<std::string>{"b.bin"});
}

// A damaged stream is told as damaged, of the archive; the older file of
// the entry's name stays as it was and no temporary file is left.
TEST_F(SfxExtractorTest, ADamagedEntryLeavesTheOlderFileAsItWas) {
  HandArchive hand("STUB");
  HandEntry& entry = hand.Add("a.txt", MixedContent(30000, 1));
  entry.strStream[entry.strStream.size() / 2] ^= 0x55;
  UseArchive(hand);
  WriteWholeFile(m_out.File("a.txt"), "the user's older a.txt");
  Status status = Extract(0, m_out.Path());
  EXPECT_TRUE(status.Is(Status::kDamaged)) << status.ToString().GetString();
  EXPECT_EQ(status.GetFile(), m_strArchive.c_str());
  EXPECT_EQ(ReadWholeFile(m_out.File("a.txt")), "the user's older a.txt");
  EXPECT_EQ(ListFolder(m_out.Path()), std::vector<std::string>{"a.txt"});
}

// The sink's stop request, set from the first progress report, ends the
// entry there: interrupted, and nothing of it left in the folder.
TEST_F(SfxExtractorTest, AStopAskedForEndsTheEntryAndLeavesNothing) {
  HandArchive hand("STUB");
  hand.Add("big.bin", MixedContent(200000, 3));
  UseArchive(hand);
  struct Stopper {
    bool bCancel = false;
    int nReports = 0;
  } stopper;
  SfxProgressSink sink;
  sink.m_pfnCallback = [](int code, void*, void* user) {
    Stopper* s = static_cast<Stopper*>(user);
    if (code == SFX_CB_PROGRESS) {
      ++s->nReports;
      s->bCancel = true;
    }
  };
  sink.m_pUser = &stopper;
  sink.m_pbCancelRequested = &stopper.bCancel;
  Status status = Extract(0, m_out.Path(), sink);
  EXPECT_TRUE(status.Is(Status::kInterrupted)) << status.ToString().GetString();
  EXPECT_EQ(stopper.nReports, 1);
  EXPECT_TRUE(ListFolder(m_out.Path()).empty());
}

// A folder that does not exist takes no file: a failure of the output,
// naming the path it tried, never mistaken for a damaged entry.
TEST_F(SfxExtractorTest, AMissingFolderIsAFailureOfTheOutput) {
  HandArchive hand("STUB");
  hand.Add("a.txt", "alpha");
  UseArchive(hand);
  const std::string missing = m_out.File("not-there");
  Status status = Extract(0, missing);
  EXPECT_FALSE(status.IsOk());
  EXPECT_FALSE(status.Is(Status::kDamaged));
  EXPECT_EQ(std::string(status.GetFile()).rfind(missing, 0), 0u) << status.ToString().GetString();
  EXPECT_FALSE(PathExists(missing));
}

// An entry that cannot be put in place is told as a file that cannot be
// written where its name was free, and as one that cannot be replaced where
// a file of that name was there.
TEST_F(SfxExtractorTest, APlacingThatFailsSaysWrittenForAFreeNameAndReplacedForATakenOne) {
  HandArchive hand("STUB");
  hand.Add("a.txt", "alpha");
  UseArchive(hand);
  for (bool bTaken : {false, true}) {
    TempDir out;
    if (bTaken) WriteWholeFile(out.File("a.txt"), "the user's a.txt");
    FaultyEnv failing;
    failing.FailNth(FaultyEnv::kRename, 1);
    CSfxExtractor extractor(&failing, &m_transfer);
    Status status = extractor.Extract(m_archive, m_table, 0, out.Path().c_str(), SfxProgressSink());
    ASSERT_FALSE(status.IsOk());
    EXPECT_EQ(status.GetFile(), out.File("a.txt").c_str());
    const std::string reason = status.GetReason().GetString();
    EXPECT_NE(reason.find(bTaken ? "cannot be replaced" : "cannot be written"), std::string::npos) << reason;
  }
}

}  // namespace
