// The stream transfer seen from outside: the percent rule, the streams the
// compressor makes and the progress it reports, and how the decompressor
// tells a whole entry from a damaged one.
#include <gtest/gtest.h>

#include "framework/file.h"
#include "sfx/sfx_archive.h"
#include "sfx/sfx_transfer.h"
#include "tests/sfx/hand_archive.h"
#include "tests/sfx/sfx_test_support.h"

namespace {

// One ComputePercent case: the total and done byte counts and the percent expected.
struct PercentCase {
  uint32_t nTotal, nDone;
  int nExpected;
};

class PercentTest : public ::testing::TestWithParam<PercentCase> {};

TEST_P(PercentTest, FollowsTheRule) {
  EXPECT_EQ(CSfxArchive::ComputePercent(GetParam().nTotal, GetParam().nDone), GetParam().nExpected);
}

// The cases pin the rule: a zero total counts as complete, totals up to 10,000,000 multiply done
// by 100 before dividing, larger totals divide the total by 100 first, and the result is capped at
// 100, even for 4,000,000,000 bytes, where done times 100 would not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, PercentTest,
    ::testing::Values(PercentCase{0, 0, 100}, PercentCase{0, 500, 100},
                      PercentCase{20000000, 10000000, 50},    // 10,000,000 / 200,000
                      PercentCase{20000000, 199999, 0},       // divides first: 199,999 / 200,000
                      PercentCase{10000000, 9999999, 99},     // multiplies first at exactly 10,000,000
                      PercentCase{10000001, 9999999, 99},     // 9,999,999 / 100,000
                      PercentCase{3, 1, 33}, PercentCase{3, 2, 66}, PercentCase{4096, 4096, 100},
                      PercentCase{150, 149, 99}, PercentCase{100, 250, 100},  // never above 100
                      PercentCase{4000000000u, 4000000000u, 100}));

// Runs CSfxTransfer against real files in a fresh TempDir and records every progress callback
// through Sink.
class TransferTest : public ::testing::Test {
 protected:
  // Deflates the file holding `content` into a new file; returns the
  // stream's bytes, with the progress reports in m_recorder.
  std::string Deflate(const std::string& content, Status* pStatus) {
    CFile source, output;
    EXPECT_TRUE(source.Open(PutFile(m_dir, "source", content).c_str(), CFile::modeRead));
    EXPECT_TRUE(output.Open(m_dir.File("stream").c_str(), CFile::modeWrite | CFile::modeCreate));
    uint32_t nConsumed = 0, nProduced = 0;
    *pStatus = m_transfer.Deflate(source, output, Sink(), &nConsumed, &nProduced);
    // The output is closed before its bytes are read back from disk.
    output.Close();
    std::string stream = ReadWholeFile(m_dir.File("stream"));
    // On success the reported counts must match the source length and the size of the stream
    // actually written.
    if (pStatus->IsOk()) {
      EXPECT_EQ(nConsumed, content.size());
      EXPECT_EQ(nProduced, stream.size());
    }
    return stream;
  }

  // Inflates entry 0 of `hand` into a new file; returns its bytes.
  std::string Inflate(const HandArchive& hand, Status* pStatus) {
    CFile archive, output;
    EXPECT_TRUE(archive.Open(PutFile(m_dir, "setup.exe", hand.Bytes()).c_str(), CFile::modeRead));
    EXPECT_TRUE(output.Open(m_dir.File("out").c_str(), CFile::modeWrite | CFile::modeCreate));
    // Only the offset and the two sizes are copied from the hand-built entry; the rest of SfxEntry
    // keeps its defaults.
    SfxEntry entry;
    entry.m_nOffset = hand.m_entries[0].nOffset;
    entry.m_nSize = hand.m_entries[0].nSize;
    entry.m_nCompressedSize = hand.m_entries[0].nCompressedSize;
    *pStatus = m_transfer.Inflate(archive, entry, output, Sink());
    output.Close();
    return ReadWholeFile(m_dir.File("out"));
  }

  SfxProgressSink Sink() {
    SfxProgressSink sink;
    sink.m_pfnCallback = RecordProgress;
    sink.m_pUser = &m_recorder;
    return sink;
  }

  TempDir m_dir;
  CSfxTransfer m_transfer;
  ProgressRecorder m_recorder;
};

// An empty source still yields a complete stream, and no progress is reported for it.
TEST_F(TransferTest, AnEmptyFileIsTheEightByteStreamWithoutProgress) {
  Status status;
  EXPECT_EQ(Deflate("", &status), std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8));
  EXPECT_TRUE(status.IsOk()) << status.ToString().GetString();
  EXPECT_EQ(m_recorder.Count(SFX_CB_PROGRESS), 0);
}

// The produced stream must equal ZlibStream's output byte for byte, and the last progress event
// must report 100.
TEST_F(TransferTest, ANonEmptyFileIsZlibsLevelSixStreamAndEndsItsProgressAt100) {
  const std::string content = MixedContent(50000, 4);
  Status status;
  EXPECT_EQ(Deflate(content, &status), ZlibStream(content));
  EXPECT_TRUE(status.IsOk()) << status.ToString().GetString();
  ASSERT_FALSE(m_recorder.m_events.empty());
  EXPECT_EQ(m_recorder.m_events.back().nPercent, 100);
}

// A small entry is inflated in one step, so no progress is reported.
TEST_F(TransferTest, AnEntryOfOneStepDecompressesWithoutProgress) {
  HandArchive hand("STUB");
  hand.Add("small.txt", "a few bytes");
  Status status;
  EXPECT_EQ(Inflate(hand, &status), "a few bytes");
  EXPECT_TRUE(status.IsOk()) << status.ToString().GetString();
  EXPECT_EQ(m_recorder.Count(SFX_CB_PROGRESS), 0);
}

// A label for the test name and a function that spoils one entry of the hand-built archive.
struct DamageCase {
  const char* label;
  void (*damage)(HandEntry* entry);
};

class TransferDamageTest : public TransferTest, public ::testing::WithParamInterface<DamageCase> {};

// Whatever is wrong with the stream, the entry is damaged, told of the
// archive: never success, never a failure of the output.
TEST_P(TransferDamageTest, IsToldAsDamagedOfTheArchive) {
  HandArchive hand("STUB");
  // Add returns the entry, which the damage function alters in place before Inflate turns the
  // archive into bytes.
  GetParam().damage(&hand.Add("a.bin", MixedContent(30000, 5)));
  Status status;
  Inflate(hand, &status);
  EXPECT_TRUE(status.Is(Status::kDamaged)) << GetParam().label << ": " << status.ToString().GetString();
  // The failure names the archive file that was read, not the output file.
  EXPECT_EQ(status.GetFile(), m_dir.File("setup.exe").c_str());
}

// The four damages are a stream cut in half, a byte in its middle changed, its last byte changed,
// and a recorded size one smaller than what the stream inflates to.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferDamageTest,
    ::testing::Values(DamageCase{"CutShort", [](HandEntry* e) { e->strStream.resize(e->strStream.size() / 2); }},
                      DamageCase{"FlippedInTheMiddle",
                                 [](HandEntry* e) { e->strStream[e->strStream.size() / 2] ^= 0x55; }},
                      DamageCase{"WrongChecksum", [](HandEntry* e) { e->strStream.back() ^= 0x01; }},
                      DamageCase{"LongerThanRecorded", [](HandEntry* e) { e->nSize -= 1; }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.label); });

}  // namespace
