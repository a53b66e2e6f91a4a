// CSfxBuilder on its own: the bytes its steps write, checked against an
// archive written from the format by hand, and its refusals.
#include <gtest/gtest.h>

#include "framework/file.h"
#include "sfx/sfx_builder.h"
#include "tests/sfx/hand_archive.h"
#include "tests/sfx/sfx_test_support.h"
#include "tests/support/faulty_env.h"

namespace {

class SfxBuilderTest : public ::testing::Test {
 protected:
  TempDir m_sources, m_out;
  SfxEntryTable m_table;
  CSfxTransfer m_transfer;
  CSfxBuilder m_builder{Env::Default(), &m_transfer, &m_table};
};

// Stub, then the steps for each entry (a source kept open from AddFile for
// one, opened by OpenSource for the other), then the directory: the bytes of
// the hand-written archive, its gap the padding to a multiple of 8.
TEST_F(SfxBuilderTest, ItsStepsWriteTheArchiveTheFormatDescribes) {
  const std::string stub = "MZ-some-stub";
  const std::string first = MixedContent(20000, 1), second = "second file";
  CFile keptOpen;
  ASSERT_TRUE(m_builder.AddFile(PutFile(m_sources, "one.bin", first).c_str(), &keptOpen).IsOk());
  EXPECT_TRUE(keptOpen.IsOpen()) << "a source given to AddFile stays open for the compression";
  ASSERT_TRUE(m_builder.AddFile(PutFile(m_sources, "two.txt", second).c_str()).IsOk());

  const std::string output = m_out.File("setup.exe");
  CFile file;
  ASSERT_TRUE(file.Open(output.c_str(), CFile::modeWrite | CFile::modeCreate));
  file.Write(stub.data(), static_cast<unsigned>(stub.size()));
  ProgressRecorder recorder;
  SfxProgressSink sink;
  sink.m_pfnCallback = RecordProgress;
  sink.m_pUser = &recorder;
  ASSERT_TRUE(m_builder.CompressEntry(0, keptOpen, file, sink).IsOk());
  EXPECT_FALSE(keptOpen.IsOpen()) << "the compression closes its source once read";
  CFile source;
  ASSERT_TRUE(m_builder.OpenSource(1, &source).IsOk());
  ASSERT_TRUE(m_builder.CompressEntry(1, source, file, sink).IsOk());
  ASSERT_TRUE(m_builder.WriteDirectory(file).IsOk());
  file.Close();

  HandArchive hand(stub);
  hand.Add("one.bin", first);
  hand.Add("two.txt", second);
  size_t nUnpadded = hand.Bytes().size();
  hand.m_strGap = std::string((8 - nUnpadded % 8) % 8, '\0');
  EXPECT_EQ(ReadWholeFile(output), hand.Bytes());
  EXPECT_EQ(recorder.Count(SFX_CB_FILE_BEGIN), 2);
  EXPECT_EQ(recorder.Count(SFX_CB_FILE_DONE), 2);
}

// Each refusal leaves the table as it was.
TEST_F(SfxBuilderTest, RefusalsSayWhyAndLeaveTheTableUnchanged) {
  ASSERT_TRUE(m_builder.AddFile(PutFile(m_sources, "Data.bin", "one").c_str()).IsOk());
  TempDir other;
  struct Case {
    std::string path;
    Status::Kind kind;
    const char* reasonPart;
  } cases[] = {
      {m_sources.File("missing.txt"), Status::kNotFound, "cannot be opened"},
      {PutFile(other, "DATA.BIN", "two"), Status::kExists, "already taken"},
  };
  for (const Case& c : cases) {
    Status status = m_builder.AddFile(c.path.c_str());
    EXPECT_EQ(status.GetKind(), c.kind) << c.path << ": " << status.ToString().GetString();
    EXPECT_EQ(status.GetFile(), c.path.c_str());
    EXPECT_NE(std::string(status.GetReason()).find(c.reasonPart), std::string::npos) << status.GetReason().GetString();
    EXPECT_EQ(m_table.m_nEntries, 1);
  }
  for (int i = 1; i < SFX_MAX_ENTRIES; ++i) {
    ASSERT_TRUE(m_builder.AddFile(PutFile(m_sources, "f" + std::to_string(i), "").c_str()).IsOk()) << i;
  }
  Status full = m_builder.AddFile(PutFile(m_sources, "one-too-many", "").c_str());
  EXPECT_TRUE(full.Is(Status::kInvalidArgument)) << full.ToString().GetString();
  EXPECT_EQ(m_table.m_nEntries, SFX_MAX_ENTRIES);
}

// A stream may start at 2^31 - 1 at the latest: beyond, the entry is
// refused before its first callback and before a byte is written.
TEST_F(SfxBuilderTest, AStreamBeyondTheOffsetLimitIsRefusedBeforeAnythingIsWritten) {
  FaultyEnv env;
  CSfxBuilder builder(&env, &m_transfer, &m_table);
  ASSERT_TRUE(builder.AddFile(PutFile(m_sources, "a.txt", "content").c_str()).IsOk());
  const std::string output = m_out.File("setup.exe");
  env.PretendLarger(output, uint64_t{SFX_MAX_OFFSET} + 1);
  CFile file(&env);
  ASSERT_TRUE(file.Open(output.c_str(), CFile::modeWrite | CFile::modeCreate));
  CFile source(&env);
  ASSERT_TRUE(builder.OpenSource(0, &source).IsOk());
  ProgressRecorder recorder;
  SfxProgressSink sink;
  sink.m_pfnCallback = RecordProgress;
  sink.m_pUser = &recorder;
  Status status = builder.CompressEntry(0, source, file, sink);
  EXPECT_TRUE(status.Is(Status::kInvalidArgument)) << status.ToString().GetString();
  EXPECT_NE(std::string(status.GetReason()).find("would exceed 2 GiB"), std::string::npos);
  EXPECT_TRUE(recorder.m_events.empty());
  file.Close();
  EXPECT_EQ(ReadWholeFile(output), "");
}

}  // namespace
