// Building installers: round trips, the layout the builder writes, the
// compression callbacks, AddFile's refusals and every build result.
#include <gtest/gtest.h>

#include <cstdio>

#include "sfx/entry_name.h"
#include "sfx/sfx_archive.h"
#include "tests/sfx/hand_archive.h"
#include "tests/sfx/sfx_test_support.h"
#include "tests/support/faulty_env.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#endif

namespace {

#if defined(_WIN32)
// Platform code for a missing file. The missing-stub check looks for its system message inside the
// recorded failure reason, so the text is compared, not the number.
const long kFileNotFound = ERROR_FILE_NOT_FOUND;
#else
const long kFileNotFound = ENOENT;
#endif

// Reads four bytes at `at` as a little-endian value, from the highest byte down, shifting the
// running value left by 8 each time. Bytes 01 02 00 00 give 0, then 0, then 2, then 2 << 8 | 1 =
// 513. Nothing checks bounds, so at + 4 must not pass the end of bytes.
uint32_t Uint32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Each test gets fresh folders: one for sources to add, one for the output and one for extraction.
// m_strOutput is initialised from m_out, which works only because m_out is declared first; moving
// m_strOutput above it would use an unconstructed TempDir.
class BuilderTest : public ::testing::Test {
 protected:
  // Writes the bytes as a file of that name in the sources folder and returns its full path, ready
  // for AddFile.
  std::string Source(const std::string& name, const std::string& bytes) { return PutFile(m_sources, name, bytes); }
  // Puts the linked test stub on disk, so building from a stub file and building from the resource
  // start from the same bytes.
  std::string StubFile() { return PutFile(m_sources, "stub.exe", TestStubBytes()); }

  TempDir m_sources, m_out, m_extracted;
  std::string m_strOutput = m_out.File("setup.exe");
  CSfxArchive m_archive;
  ProgressRecorder m_recorder;
};

// Every layout check slices the output at TestStubBytes().size(), which proves nothing if the stub
// is missing or tiny.
TEST_F(BuilderTest, TheTestStubIsLinkedIn) { ASSERT_GT(TestStubBytes().size(), 100u); }

TEST_F(BuilderTest, RoundTripsEverySizeByteForByte) {
  // The sizes sit on both sides of 4096, the read step the progress test counts. They also cover
  // empty, one byte, 100 KiB and a 5 MiB size that is no multiple of the step. Each size also
  // names its file, so names never clash.
  const size_t sizes[] = {0, 1, 4095, 4096, 4097, 100 * 1024, 5 * 1024 * 1024 + 123};
  for (size_t size : sizes) {
    ASSERT_TRUE(m_archive.AddFile(Source("file" + std::to_string(size) + ".bin", MixedContent(size, 77)).c_str()));
  }
  ASSERT_EQ(m_archive.BuildFromStubFile(StubFile().c_str(), m_strOutput.c_str(), nullptr, nullptr), SFX_OK);
  // A fresh reader with only the path set, so ExtractAll must read the directory itself and
  // nothing carries over from the builder's table.
  CSfxArchive reader;
  reader.SetArchivePath(m_strOutput.c_str());
  ASSERT_EQ(reader.ExtractAll(m_extracted.Path().c_str(), nullptr, nullptr), SFX_OK);
  for (size_t size : sizes) {
    std::string name = "file" + std::to_string(size) + ".bin";
    EXPECT_EQ(ReadWholeFile(m_extracted.File(name)), MixedContent(size, 77)) << name;
  }
}

TEST_F(BuilderTest, WritesTheFormatLayout) {
  m_archive.AddFile(Source("zero.dat", "").c_str());
  m_archive.AddFile(Source("hundred.dat", std::string(100, 'h')).c_str());
  m_archive.AddFile(Source("five.dat", MixedContent(5000, 5)).c_str());
  ASSERT_EQ(m_archive.BuildFromStubFile(StubFile().c_str(), m_strOutput.c_str(), nullptr, nullptr), SFX_OK);
  std::string bytes = ReadWholeFile(m_strOutput);
  const std::string& stub = TestStubBytes();
  ASSERT_EQ(bytes.compare(0, stub.size(), stub), 0) << "the stub comes first, byte for byte";
  // The empty zero.dat is the first stream, so these 8 bytes are its whole stream; the table check
  // at the end confirms the same 8-byte compressed size.
  EXPECT_EQ(bytes.substr(stub.size(), 8), std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8));
  // The file ends with 14 bytes of fixed text; with the 4-byte count before them they form the
  // 18-byte trailer the sums below use.
  EXPECT_EQ(bytes.substr(bytes.size() - 14), "1.10!QORT_SFX!");
  // The entry count is a little-endian value just before the trailer text: 18 - 14 = 4 bytes.
  EXPECT_EQ(Uint32At(bytes, bytes.size() - 18), 3u);

  // Records 0..2 front to back after the last stream and the padding: the
  // builder ends the file on a multiple of 8 bytes (so that a signer's
  // certificate table starts right behind the trailer) with up to 7 zero
  // bytes between the last stream and the directory.
  size_t nStreamsEnd = stub.size() + m_archive.GetEntry(0).m_nCompressedSize +
                       m_archive.GetEntry(1).m_nCompressedSize + m_archive.GetEntry(2).m_nCompressedSize;
  // Each record is 16 fixed bytes (offset, size, compressed size, name length) plus its name, and
  // the 18-byte trailer follows. That gives 3 × 16 + 27 name bytes (8 + 11 + 8) + 18 = 93.
  size_t nDirectoryAndTrailer = 3 * 16 + std::string("zero.dathundred.datfive.dat").size() + 18;
  // Bytes to the next multiple of 8, or 0 if already there. If the streams end at 912, then 912 +
  // 93 = 1005 and 1005 % 8 = 5, so (8 - 5) % 8 = 3 zero bytes. An exact multiple gives (8 - 0) % 8
  // = 0, not 8.
  size_t nPadding = (8 - (nStreamsEnd + nDirectoryAndTrailer) % 8) % 8;
  EXPECT_EQ(bytes.size(), nStreamsEnd + nPadding + nDirectoryAndTrailer);
  EXPECT_EQ(bytes.substr(nStreamsEnd, nPadding), std::string(nPadding, '\0'));
  size_t at = nStreamsEnd + nPadding;
  // Offsets are a running sum from the stub's end: zero.dat at the stub size, hundred.dat 8 bytes
  // later, and five.dat after hundred.dat's stream.
  uint32_t nExpectedOffset = static_cast<uint32_t>(stub.size());
  for (int i = 0; i < 3; ++i) {
    const SfxEntry& entry = m_archive.GetEntry(i);
    EXPECT_EQ(Uint32At(bytes, at), nExpectedOffset);
    EXPECT_EQ(Uint32At(bytes, at + 4), entry.m_nSize);
    EXPECT_EQ(Uint32At(bytes, at + 8), entry.m_nCompressedSize);
    // Inside a record the name follows the three numbers, and its length comes after the name, not
    // before it.
    EXPECT_EQ(bytes.substr(at + 12, entry.m_strName.GetLength()), entry.m_strName.GetString());
    EXPECT_EQ(Uint32At(bytes, at + 12 + entry.m_strName.GetLength()), static_cast<uint32_t>(entry.m_strName.GetLength()));
    at += 16 + entry.m_strName.GetLength();
    nExpectedOffset += entry.m_nCompressedSize;
  }
  // After the third record exactly the 18 trailer bytes remain, so nothing sits between the
  // directory and the trailer.
  EXPECT_EQ(at + 18, bytes.size());
  EXPECT_EQ(m_archive.GetEntry(0).m_nCompressedSize, 8u);

  CSfxArchive reader;
  ASSERT_EQ(reader.ReadDirectory(m_strOutput.c_str()), SFX_OK);
  ASSERT_EQ(reader.GetEntryCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reader.GetEntry(i).m_strName, m_archive.GetEntry(i).m_strName);
    EXPECT_EQ(reader.GetEntry(i).m_nSize, m_archive.GetEntry(i).m_nSize);
    EXPECT_EQ(reader.GetEntry(i).m_nOffset, m_archive.GetEntry(i).m_nOffset);
    EXPECT_EQ(reader.GetEntry(i).m_nCompressedSize, m_archive.GetEntry(i).m_nCompressedSize);
  }
  EXPECT_EQ(reader.GetEntry(2).m_nSize, 5000u);
}

// Names of 1 to 8 bytes make every remainder modulo 8 before the padding.
TEST_F(BuilderTest, EndsEveryInstallerOnAMultipleOf8WithZerosBeforeTheDirectory) {
  // Each pass uses its own CSfxArchive, so the single entry is always index 0; the output file is
  // replaced every pass.
  for (int nNameLength = 1; nNameLength <= 8; ++nNameLength) {
    CSfxArchive archive;
    std::string name(static_cast<size_t>(nNameLength), 'n');
    ASSERT_TRUE(archive.AddFile(Source(name, "content").c_str()));
    // Built from the resource, whose stub must equal TestStubBytes for the offsets below to hold.
    ASSERT_EQ(archive.BuildFromResource(kTestStubId, m_strOutput.c_str(), nullptr, nullptr), SFX_OK);
    std::string bytes = ReadWholeFile(m_strOutput);
    size_t nStreamsEnd = TestStubBytes().size() + archive.GetEntry(0).m_nCompressedSize;
    // The directory start is found from the end: 18 trailer bytes, then one record of 16 bytes
    // plus the name. A 3-byte name puts it 37 bytes before the end.
    size_t nDirectoryStart = bytes.size() - 18 - 16 - name.size();
    EXPECT_EQ(bytes.size() % 8, 0u) << name;
    ASSERT_GE(nDirectoryStart, nStreamsEnd) << name;
    size_t nPadding = nDirectoryStart - nStreamsEnd;
    EXPECT_LE(nPadding, 7u) << name;
    EXPECT_EQ(bytes.substr(nStreamsEnd, nPadding), std::string(nPadding, '\0')) << name;
    // The only stream starts right after the stub, so the first record's offset field equals the
    // stub size.
    EXPECT_EQ(Uint32At(bytes, nDirectoryStart), static_cast<uint32_t>(TestStubBytes().size())) << name;
    CSfxArchive reader;
    reader.SetArchivePath(m_strOutput.c_str());
    ASSERT_EQ(reader.ExtractAll(m_extracted.Path().c_str(), nullptr, nullptr), SFX_OK) << name;
    EXPECT_EQ(ReadWholeFile(m_extracted.File(name)), "content");
  }
}

TEST_F(BuilderTest, ItsStreamsAreZlibLevelSixAsTheFormatSays) {
  std::string content = MixedContent(70000, 3);
  m_archive.AddFile(Source("a.bin", content).c_str());
  ASSERT_EQ(m_archive.BuildFromStubFile(StubFile().c_str(), m_strOutput.c_str(), nullptr, nullptr), SFX_OK);
  std::string bytes = ReadWholeFile(m_strOutput);
  // The stored stream must equal the support helper's zlib output byte for byte. Any change in
  // compression settings fails here even when extraction would still work.
  EXPECT_EQ(bytes.substr(TestStubBytes().size(), m_archive.GetEntry(0).m_nCompressedSize), ZlibStream(content));
}

TEST_F(BuilderTest, TheSameInputsGiveTheSameBytes) {
  m_archive.AddFile(Source("a.bin", MixedContent(90000, 1)).c_str());
  m_archive.AddFile(Source("b.bin", MixedContent(10, 2)).c_str());
  ASSERT_EQ(m_archive.BuildFromStubFile(StubFile().c_str(), m_strOutput.c_str(), nullptr, nullptr), SFX_OK);
  std::string first = ReadWholeFile(m_strOutput);
  // The same table built again, from the resource into another file, gives identical bytes. So the
  // resource stub matches the stub file, and building does not change the table.
  ASSERT_EQ(m_archive.BuildFromResource(kTestStubId, m_out.File("again.exe").c_str(), nullptr, nullptr), SFX_OK);
  EXPECT_EQ(ReadWholeFile(m_out.File("again.exe")), first);
}

TEST_F(BuilderTest, CompressionCallbacksEndAt100AndSkipProgressForAnEmptyFile) {
  m_archive.AddFile(Source("empty.txt", "").c_str());
  m_archive.AddFile(Source("big.bin", MixedContent(60000, 8)).c_str());
  ASSERT_EQ(m_archive.BuildFromStubFile(StubFile().c_str(), m_strOutput.c_str(), RecordProgress, &m_recorder), SFX_OK);
  std::vector<std::string> trace = m_recorder.Trace();
  ASSERT_GE(trace.size(), 5u);
  // The empty file gets its begin and done back to back with no progress between them, and only
  // then does the next file begin.
  EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + 3),
            (std::vector<std::string>{"B:empty.txt", "D:empty.txt", "B:big.bin"}));
  EXPECT_EQ(trace.back(), "D:big.bin");
  // The event just before the final done is the 100 percent step.
  EXPECT_EQ(m_recorder.m_events[m_recorder.m_events.size() - 2].nPercent, 100);
  // 60000 bytes in 4096-byte steps take 15 reads: 14 full steps plus one of 2656 bytes. Hence at
  // least 15 progress events.
  EXPECT_GE(m_recorder.Count(SFX_CB_PROGRESS), 15) << "at least one step per 4096 bytes read";
}

TEST_F(BuilderTest, TheBareNameFollowsTheLastSeparator) {
  std::string path = Source("plain.txt", "p");
  ASSERT_TRUE(m_archive.AddFile(path.c_str()));
  EXPECT_EQ(m_archive.GetEntry(0).m_strName, "plain.txt");
  EXPECT_EQ(m_archive.GetEntry(0).m_strSourcePath, path.c_str());
  // The platform's separator ends the folder part.
  SfxEntry entry;
  // SetSource alone, on a path joined with the platform's separator, must cut the name after it
  // and take the size (1 byte) from the file.
  ASSERT_TRUE(entry.SetSource((m_sources.Path() + PathSeparator() + "plain.txt").c_str()));
  EXPECT_EQ(entry.m_strName, "plain.txt");
  EXPECT_EQ(entry.m_nSize, 1u);
  SfxEntry bare;
  // A relative name that does not exist is refused.
  EXPECT_FALSE(bare.SetSource("no-such-file-here.txt"));
  EXPECT_TRUE(bare.m_strName.IsEmpty()) << "a failed SetSource leaves the entry unchanged";
}

TEST_F(BuilderTest, AddFileRefusesAndLeavesTheTableUnchanged) {
  ASSERT_TRUE(m_archive.AddFile(Source("Data.BIN", "one").c_str()));
  TempDir other;
  // Why the last AddFile refused, from the failures it recorded.
  auto reason = [&]() -> std::string {
    // Requiring exactly one failure means each refused AddFile must leave only its own reason, not
    // add to earlier ones.
    return m_archive.GetFailures().size() == 1 ? m_archive.GetFailures()[0].m_strReason.GetString() : "";
  };
  // The same name in another case, from another folder, is refused as a duplicate.
  EXPECT_FALSE(m_archive.AddFile(PutFile(other, "data.bin", "two").c_str()));
  EXPECT_NE(reason().find("already taken"), std::string::npos) << reason();
  EXPECT_FALSE(m_archive.AddFile(m_sources.File("missing.txt").c_str()));
  EXPECT_NE(reason().find("cannot be opened"), std::string::npos) << reason();
  // The sources folder exists, but a folder is refused.
  EXPECT_FALSE(m_archive.AddFile(m_sources.Path().c_str())) << "a folder is not a file";
#if !defined(_WIN32)
  // Only off Windows can files with '<' or a trailing dot be created to try; the name check
  // refuses them all the same.
  EXPECT_FALSE(m_archive.AddFile(Source("a<b.txt", "x").c_str()));
  EXPECT_NE(reason().find("does not allow"), std::string::npos);
  EXPECT_FALSE(m_archive.AddFile(Source("trailing.", "x").c_str()));
#endif
  EXPECT_EQ(m_archive.GetEntryCount(), 1);
  EXPECT_EQ(m_archive.GetEntry(0).m_strName, "Data.BIN");
  // An index past the count yields an entry with an empty name; none of the refused files took a
  // row.
  EXPECT_TRUE(m_archive.GetEntry(1).m_strName.IsEmpty());
}

TEST_F(BuilderTest, AddFileRefusesAFileOf4GiBOrMore) {
  FaultyEnv env;
  CSfxArchive archive(&env);
  std::string big = Source("big.bin", "0123456789");
  std::string almost = Source("almost.bin", "0123456789");
  // Faked sizes add to the 10 real bytes. big reports 2^32 - 10 + 10 = 2^32 and is refused; almost
  // reports 2^32 - 11 + 10 = 0xFFFFFFFF, the largest a record field holds, and is accepted.
  env.PretendLarger(big, (uint64_t{1} << 32) - 10);
  env.PretendLarger(almost, (uint64_t{1} << 32) - 11);
  EXPECT_FALSE(archive.AddFile(big.c_str()));
  ASSERT_EQ(archive.GetFailures().size(), 1u);
  EXPECT_EQ(archive.GetFailures()[0].m_strReason, "is 4 GiB or longer");
  ASSERT_TRUE(archive.AddFile(almost.c_str()));
  EXPECT_EQ(archive.GetEntry(0).m_nSize, 0xFFFFFFFFu);
  EXPECT_EQ(archive.GetEntryCount(), 1);
}

TEST_F(BuilderTest, AFullTableRefusesThe257thFile) {
  // Fills the table with distinct names; the count check afterwards pins SFX_MAX_ENTRIES at 256.
  for (int i = 0; i < SFX_MAX_ENTRIES; ++i) {
    ASSERT_TRUE(m_archive.AddFile(Source("f" + std::to_string(i), "").c_str())) << i;
  }
  EXPECT_FALSE(m_archive.AddFile(Source("one-too-many", "").c_str()));
  EXPECT_EQ(m_archive.GetEntryCount(), 256);
}

TEST_F(BuilderTest, ANameOver1000BytesIsNoEntryName) {
  // No file system holds such a name, so AddFile cannot be shown refusing
  // one; the check it applies to every name refuses it.
  std::string name(1001, 'n');
  EXPECT_STREQ(GetEntryNameFault(CString(name)), "is longer than 1000 bytes");
}

TEST_F(BuilderTest, AnEmptyTableBuildsNothing) {
  // Both build paths refuse an empty table before creating anything, so no output file appears.
  EXPECT_EQ(m_archive.BuildFromStubFile(StubFile().c_str(), m_strOutput.c_str(), nullptr, nullptr), SFX_ERR_EMPTY);
  EXPECT_EQ(m_archive.BuildFromResource(kTestStubId, m_strOutput.c_str(), nullptr, nullptr), SFX_ERR_EMPTY);
  EXPECT_FALSE(FileExists(m_strOutput));
}

TEST_F(BuilderTest, BuildResultsForAMissingStubAndAnUnwritableOutput) {
  m_archive.AddFile(Source("a.txt", "a").c_str());
  // A stub that does not exist fails the copy, recording one failure whose reason carries the
  // system's own file-not-found message.
  EXPECT_EQ(m_archive.BuildFromStubFile(m_sources.File("no-stub.exe").c_str(), m_strOutput.c_str(), nullptr, nullptr),
            SFX_ERR_COPY_STUB);
  ASSERT_EQ(m_archive.GetFailures().size(), 1u);
  EXPECT_NE(std::string(m_archive.GetFailures()[0].m_strReason).find(SystemMessage(kFileNotFound)), std::string::npos)
      << m_archive.GetFailures()[0].m_strReason;
  std::string stub = StubFile();
  // The output path is the stub path itself; this is refused as a copy failure and must not
  // truncate the stub on the way.
  EXPECT_EQ(m_archive.BuildFromStubFile(stub.c_str(), stub.c_str(), nullptr, nullptr), SFX_ERR_COPY_STUB);
  EXPECT_EQ(ReadWholeFile(stub), TestStubBytes()) << "a stub copied onto itself stays whole";
  // An id with no resource behind it gives SFX_ERR_NO_STUB and creates no output.
  EXPECT_EQ(m_archive.BuildFromResource(kTestStubId + 1, m_strOutput.c_str(), nullptr, nullptr), SFX_ERR_NO_STUB);
  EXPECT_FALSE(FileExists(m_strOutput));
  // An output inside a folder that does not exist fails as a write, not as a stub problem.
  EXPECT_EQ(m_archive.BuildFromResource(kTestStubId, m_out.File(std::string("missing") + PathSeparator() + "setup.exe").c_str(), nullptr, nullptr),
            SFX_ERR_WRITE_OUTPUT);

  FaultyEnv env;
  CSfxArchive archive(&env);
  archive.AddFile(Source("a.txt", "a").c_str());
  // Only the open after the stub copy fails, so the output keeps the copied stub with nothing
  // appended.
  env.FailOpen(m_strOutput);
  EXPECT_EQ(archive.BuildFromStubFile(StubFile().c_str(), m_strOutput.c_str(), nullptr, nullptr), SFX_ERR_WRITE_OUTPUT);
  EXPECT_EQ(ReadWholeFile(m_strOutput), TestStubBytes()) << "the copied stub stays";
}

TEST_F(BuilderTest, AMissingSourceStopsTheBuildWithOpenInput) {
  std::vector<std::string> paths;
  for (int i = 0; i < 5; ++i) {
    paths.push_back(Source("s" + std::to_string(i), MixedContent(3000, i)));
    ASSERT_TRUE(m_archive.AddFile(paths.back().c_str()));
  }
  // Removed after AddFile, so the build meets the missing file only when it reaches the third
  // stream.
  std::remove(paths[2].c_str());
  EXPECT_EQ(m_archive.BuildFromStubFile(StubFile().c_str(), m_strOutput.c_str(), RecordProgress, &m_recorder),
            SFX_ERR_OPEN_INPUT);
  // Two files were done before the third failed. The output keeps the stub and their two streams
  // but no directory or trailer, so a reader finds no archive.
  EXPECT_EQ(m_recorder.Count(SFX_CB_FILE_DONE), 2);
  std::string bytes = ReadWholeFile(m_strOutput);
  EXPECT_EQ(bytes.size(), TestStubBytes().size() + m_archive.GetEntry(0).m_nCompressedSize +
                              m_archive.GetEntry(1).m_nCompressedSize);
  CSfxArchive reader;
  EXPECT_EQ(reader.ReadDirectory(m_strOutput.c_str()), SFX_ERR_NOT_ARCHIVE);
}

TEST_F(BuilderTest, AFailingWriteStopsTheBuildWithWriteOutput) {
  FaultyEnv env;
  CSfxArchive archive(&env);
  archive.AddFile(Source("a.bin", MixedContent(40000, 1)).c_str());
  archive.AddFile(Source("b.bin", MixedContent(40000, 2)).c_str());
  // The positions come from a clean build: the first write (the stub), one
  // in the middle of the streams, the last (the trailer); and a read in the
  // middle of the sources. A failing read or write is a file error, which
  // the builder reports as SFX_ERR_WRITE_OUTPUT.
  ASSERT_EQ(archive.BuildFromResource(kTestStubId, m_strOutput.c_str(), nullptr, nullptr), SFX_OK);
  // Counted on a clean build, then a write at the start, the middle and the end fails in turn.
  // More than 4 writes keep the three positions apart: 5 writes give 1, 2 and 5.
  const int nWrites = env.GetWriteCount();
  ASSERT_GT(nWrites, 4);
  for (int n : {1, nWrites / 2, nWrites}) {
    env.FailNthWrite(n);
    EXPECT_EQ(archive.BuildFromResource(kTestStubId, m_strOutput.c_str(), nullptr, nullptr), SFX_ERR_WRITE_OUTPUT) << n;
  }
  // The read counter keeps counting across builds, so one build's reads are taken as a difference.
  const int nReadsBefore = env.GetReadCount();
  ASSERT_EQ(archive.BuildFromStubFile(StubFile().c_str(), m_strOutput.c_str(), nullptr, nullptr), SFX_OK);
  const int nReads = env.GetReadCount() - nReadsBefore;
  ASSERT_GT(nReads, 4);
  env.FailNthRead(nReads / 2);
  EXPECT_EQ(archive.BuildFromStubFile(StubFile().c_str(), m_strOutput.c_str(), nullptr, nullptr), SFX_ERR_WRITE_OUTPUT);
  // The injected read failure is used up by one build; the next build succeeds.
  EXPECT_EQ(archive.BuildFromStubFile(StubFile().c_str(), m_strOutput.c_str(), nullptr, nullptr), SFX_OK);
}

TEST_F(BuilderTest, AStreamOffsetAt2GiBStopsTheBuild) {
  FaultyEnv env;
  CSfxArchive archive(&env);
  archive.AddFile(Source("first.bin", MixedContent(200, 1)).c_str());  // incompressible: > 200 bytes of stream
  archive.AddFile(Source("second.bin", "x").c_str());
  uint64_t nLimit = uint64_t{1} << 31;
  uint64_t nStub = TestStubBytes().size();
  env.PretendLarger(m_strOutput, nLimit - nStub - 100);  // the first stream starts 100 bytes below the limit
  EXPECT_EQ(archive.BuildFromStubFile(StubFile().c_str(), m_strOutput.c_str(), RecordProgress, &m_recorder),
            SFX_ERR_WRITE_OUTPUT);
  // first.bin is written whole. The second stream would start at 2^31 - 100 plus more than 200
  // bytes, past the limit, so second.bin never begins.
  EXPECT_EQ(m_recorder.Trace().back(), "D:first.bin") << "the second stream would start beyond 2^31";
  // The stop hits before second.bin begins; the failure still says which
  // entry it stopped and why.
  ASSERT_EQ(archive.GetFailures().size(), 1u);
  EXPECT_EQ(archive.GetFailures()[0].m_strEntry, "second.bin");
  EXPECT_NE(std::string(archive.GetFailures()[0].m_strReason).find("2 GiB"), std::string::npos)
      << archive.GetFailures()[0].m_strReason;

  std::string fits = m_out.File("fits.exe");
  // Starting 1000 bytes below the limit, first.bin's stream of a little over 200 bytes leaves the
  // second offset under 2^31.
  env.PretendLarger(fits, nLimit - nStub - 1000);
  EXPECT_EQ(archive.BuildFromStubFile(StubFile().c_str(), fits.c_str(), nullptr, nullptr), SFX_OK);
  EXPECT_LT(archive.GetEntry(1).m_nOffset, nLimit);
}

TEST_F(BuilderTest, AFileThatChangedAfterAddFileIsRecordedAsCompressed) {
  std::string path = Source("grows.log", "short");
  ASSERT_TRUE(m_archive.AddFile(path.c_str()));
  // The file grows from 5 to 9000 bytes between AddFile and the build.
  WriteWholeFile(path, MixedContent(9000, 4));
  ASSERT_EQ(m_archive.BuildFromStubFile(StubFile().c_str(), m_strOutput.c_str(), nullptr, nullptr), SFX_OK);
  CSfxArchive reader;
  reader.SetArchivePath(m_strOutput.c_str());
  ASSERT_EQ(reader.ExtractAll(m_extracted.Path().c_str(), nullptr, nullptr), SFX_OK);
  // The reader sees 9000: the recorded size is what the build compressed, not what AddFile
  // measured.
  EXPECT_EQ(reader.GetEntry(0).m_nSize, 9000u);
  EXPECT_EQ(ReadWholeFile(m_extracted.File("grows.log")), MixedContent(9000, 4));
}

TEST_F(BuilderTest, ASecondBuildWithTheSameTableWritesTheSameFilesAgain) {
  m_archive.AddFile(Source("a.txt", "again").c_str());
  ASSERT_EQ(m_archive.BuildFromResource(kTestStubId, m_strOutput.c_str(), nullptr, nullptr), SFX_OK);
  std::string first = ReadWholeFile(m_strOutput);
  // Building onto the same output replaces it rather than appending; the result matches the first
  // build byte for byte, stub first.
  ASSERT_EQ(m_archive.BuildFromResource(kTestStubId, m_strOutput.c_str(), nullptr, nullptr), SFX_OK);
  EXPECT_EQ(ReadWholeFile(m_strOutput), first);
  EXPECT_EQ(first.compare(0, TestStubBytes().size(), TestStubBytes()), 0);
}

}  // namespace
