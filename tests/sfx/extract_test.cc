// Extraction: order and callbacks, damaged entries, file errors, the index
// check and the guard against a second operation from a callback.
#include <gtest/gtest.h>

#include <stdexcept>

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

// Five entries with sizes 0, 3000, 6000, 9000 and 12000 bytes (i × 3000) and seeds 1..5.
// Content(i) rebuilds the same bytes to compare against, so both must change together.
class ExtractTest : public ::testing::Test {
 protected:
  // Five entries a..e of different sizes, written by hand.
  void SetUp() override {
    const char* names[] = {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"};
    for (int i = 0; i < 5; ++i) m_hand.Add(names[i], MixedContent(static_cast<size_t>(i) * 3000, i + 1));
  }

  // Takes the hand archive's bytes at the moment of the call, so every change to m_hand must come
  // before it.
  void UseArchive(CSfxArchive* archive) {
    m_strArchive = PutFile(m_archiveDir, "setup.exe", m_hand.Bytes());
    archive->SetArchivePath(m_strArchive.c_str());
  }

  std::string Content(int i) const { return MixedContent(static_cast<size_t>(i) * 3000, i + 1); }

  HandArchive m_hand{"MZ-hand-stub"};
  TempDir m_archiveDir, m_out;
  std::string m_strArchive;
  CSfxArchive m_archive;
  ProgressRecorder m_recorder;
};

// Entries come out in reverse order, and each begin is followed by its own done before the next
// entry begins.
TEST_F(ExtractTest, ExtractsLastEntryFirstWithBeginAndDoneForEach) {
  UseArchive(&m_archive);
  ASSERT_EQ(m_archive.ExtractAll(m_out.Path().c_str(), RecordProgress, &m_recorder), SFX_OK);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadWholeFile(m_out.File(m_hand.m_entries[i].strName)), Content(i));
  std::vector<std::string> order;
  for (const std::string& step : m_recorder.Trace()) {
    // Progress counts depend on sizes, so only begin and done steps are compared.
    if (step != "P") order.push_back(step);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"B:e.txt", "D:e.txt", "B:d.txt", "D:d.txt", "B:c.txt", "D:c.txt",
                                             "B:b.txt", "D:b.txt", "B:a.txt", "D:a.txt"}));
  EXPECT_EQ(m_archive.GetEntryCount(), 5);
}

TEST_F(ExtractTest, AOneStepEntryGetsNoProgressAndTheLastStepIsFollowedByDone) {
  // Replacing m_hand drops the five entries from SetUp; large.bin, added last, is extracted first.
  m_hand = HandArchive("MZ");
  m_hand.Add("small.txt", std::string(4096, 's'));
  m_hand.Add("large.bin", MixedContent(300000, 9));
  UseArchive(&m_archive);
  ASSERT_EQ(m_archive.ExtractAll(m_out.Path().c_str(), RecordProgress, &m_recorder), SFX_OK);
  std::vector<std::string> trace = m_recorder.Trace();
  ASSERT_GE(trace.size(), 5u);
  EXPECT_EQ(trace.front(), "B:large.bin");
  // 300000 bytes take many steps, so a progress step follows large.bin's begin at once.
  EXPECT_EQ(trace[1], "P");
  // small.txt's 4096 bytes fit in one step, so its begin is followed straight by done, with no
  // progress.
  EXPECT_EQ(std::vector<std::string>(trace.end() - 2, trace.end()),
            (std::vector<std::string>{"B:small.txt", "D:small.txt"}));
  // Starting at -1 accepts a first event of 0. Since small.txt reports no progress, the
  // percentages must never fall across the whole run.
  int nLast = -1;
  for (const ProgressEvent& event : m_recorder.m_events) {
    if (event.nCode != SFX_CB_PROGRESS) continue;
    EXPECT_GE(event.nPercent, nLast);
    EXPECT_LE(event.nPercent, 100);
    nLast = event.nPercent;
  }
}

TEST_F(ExtractTest, WithOrWithoutTrailingBackslashGivesTheSameFiles) {
  UseArchive(&m_archive);
  std::string folder = m_out.Path() + PathSeparator();
  ASSERT_EQ(m_archive.ExtractAll(folder.c_str(), nullptr, nullptr), SFX_OK);
  EXPECT_EQ(ReadWholeFile(m_out.File("c.txt")), Content(2));
  // A backslash is added only when missing; a path already ending in one comes back unchanged.
  EXPECT_EQ(CSfxArchive::AddTrailingBackslash("C:\\x"), "C:\\x\\");
  EXPECT_EQ(CSfxArchive::AddTrailingBackslash("C:\\x\\"), "C:\\x\\");
}

TEST_F(ExtractTest, AnEmptyFolderIsAnInvalidArgument) {
  UseArchive(&m_archive);
  // An empty folder raises an exception in both calls instead of returning a result code.
  EXPECT_THROW(m_archive.ExtractAll("", nullptr, nullptr), std::invalid_argument);
  EXPECT_THROW(m_archive.ExtractEntry(0, ""), std::invalid_argument);
}

TEST_F(ExtractTest, AnExistingLongerFileIsReplaced) {
  UseArchive(&m_archive);
  // A 20000-byte file stands where the 3000-byte b.txt goes; the result must hold no tail of the
  // old bytes.
  WriteWholeFile(m_out.File("b.txt"), std::string(20000, 'x'));
  ASSERT_EQ(m_archive.ExtractAll(m_out.Path().c_str(), nullptr, nullptr), SFX_OK);
  EXPECT_EQ(ReadWholeFile(m_out.File("b.txt")), Content(1));
}

TEST_F(ExtractTest, AMissingFolderFailsEveryEntry) {
  UseArchive(&m_archive);
  // Every entry still gets its begin and then fails, so the run goes on past the first failure.
  ASSERT_EQ(m_archive.ExtractAll(m_out.File("missing").c_str(), RecordProgress, &m_recorder), SFX_ERR_WRITE_OUTPUT);
  EXPECT_EQ(m_recorder.Count(SFX_CB_FILE_BEGIN), 5);
  EXPECT_EQ(m_recorder.Count(SFX_CB_FILE_DONE), 0);
}

TEST_F(ExtractTest, AnOutputThatCannotBeCreatedFailsOnlyThatEntry) {
  UseArchive(&m_archive);
  // Only c.txt fails. a.txt, extracted last, proves the run continued past the failure.
  MakeFolder(m_out.File("c.txt"));  // a folder where the third file should go
  ASSERT_EQ(m_archive.ExtractAll(m_out.Path().c_str(), RecordProgress, &m_recorder), SFX_ERR_WRITE_OUTPUT);
  EXPECT_EQ(m_recorder.Count(SFX_CB_FILE_BEGIN), 5);
  EXPECT_EQ(m_recorder.Count(SFX_CB_FILE_DONE), 4);
  EXPECT_EQ(ReadWholeFile(m_out.File("a.txt")), Content(0));
  EXPECT_EQ(ReadWholeFile(m_out.File("e.txt")), Content(4));
}

// Extractions into one folder at once (sfxpack extract -j N) race for the
// same temporary names: a name in use when the open was tried, and renamed
// away by the time anyone looks, is still a name to pass over.
TEST_F(ExtractTest, ATemporaryNameTakenAndGoneAgainIsPassedOver) {
  struct TakenOnce : FaultyEnv {
    std::string m_strTaken;
    // Refuses only the first create-new open, as if the name existed, and records that path; every
    // later open goes on to FaultyEnv.
    Status OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) override {
      if ((flags & kCreateNew) != 0 && m_strTaken.empty()) {
        m_strTaken = path;
#if defined(_WIN32)
        return SystemErrorStatus(path, ERROR_FILE_EXISTS);
#else
        return SystemErrorStatus(path, EEXIST);
#endif
      }
      return FaultyEnv::OpenFile(path, flags, pFile);
    }
  } env;
  CSfxArchive archive(&env);
  UseArchive(&archive);
  ASSERT_EQ(archive.ExtractAll(m_out.Path().c_str(), RecordProgress, &m_recorder), SFX_OK);
  EXPECT_FALSE(env.m_strTaken.empty());
  // The refused name never became a file, and the folder ends with only the five entries, so
  // extraction moved on to another temporary name.
  EXPECT_FALSE(FileExists(env.m_strTaken));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadWholeFile(m_out.File(m_hand.m_entries[i].strName)), Content(i));
  EXPECT_EQ(ListFolder(m_out.Path()), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}));
}

TEST_F(ExtractTest, TheArchiveCannotBeReopened) {
  UseArchive(&m_archive);
  // The directory read opens the file once; the data open comes second.
  struct FailSecondOpen : FaultyEnv {
    int m_nOpens = 0;
    Status OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) override {
      // The second open is the data open. Failing it must stop ExtractAll with SFX_ERR_OPEN_INPUT
      // before any callback or file.
      if (++m_nOpens == 2) return InjectedFailure(path);
      return FaultyEnv::OpenFile(path, flags, pFile);
    }
  } failing;
  CSfxArchive reopening(&failing);
  reopening.SetArchivePath(m_strArchive.c_str());
  EXPECT_EQ(reopening.ExtractAll(m_out.Path().c_str(), RecordProgress, &m_recorder), SFX_ERR_OPEN_INPUT);
  EXPECT_TRUE(m_recorder.m_events.empty());
  EXPECT_FALSE(FileExists(m_out.File("a.txt")));
}

TEST_F(ExtractTest, AnArchiveUsedOpenIsReadFromThatFileWhateverHappensToItsName) {
  UseArchive(&m_archive);
  CFile held;
  ASSERT_TRUE(held.Open(m_strArchive.c_str(), CFile::modeRead | CFile::shareDenyWrite));
  // With a held file set, reads use that handle rather than opening the path again.
  m_archive.UseOpenArchive(&held);
  ASSERT_EQ(m_archive.ReadDirectory(m_archive.GetArchivePath()), SFX_OK);
  // Another program renames the file away and puts another archive under
  // its name; Windows refuses the rename of the held file, POSIX allows it.
  HandArchive other{"MZ-other-stub"};
  other.Add("a.txt", "another installer's file");
  const std::string renamed = m_strArchive + ".old";
  if (Env::Default()->RenameFile(m_strArchive.c_str(), renamed.c_str()).IsOk()) {
    PutFile(m_archiveDir, "setup.exe", other.Bytes());
  }
  // Every read goes to the held file: its five entries, its contents.
  ASSERT_EQ(m_archive.ExtractAll(m_out.Path().c_str(), RecordProgress, &m_recorder), SFX_OK);
  EXPECT_EQ(m_archive.GetEntryCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadWholeFile(m_out.File(m_hand.m_entries[i].strName)), Content(i));
  // The path reported is still the original name, whatever file now stands under it.
  EXPECT_STREQ(m_archive.GetArchivePath().GetString(), m_strArchive.c_str());
}

#if defined(_WIN32)
TEST_F(ExtractTest, AnArchiveHeldOpenCannotBeWrittenRenamedOrDeleted) {
  UseArchive(&m_archive);
  CFile held;
  ASSERT_TRUE(held.Open(m_strArchive.c_str(), CFile::modeRead | CFile::shareDenyWrite));
  CFile writer;
  // With deny-write sharing no writer can open the file, and rename and removal fail with a
  // sharing violation.
  EXPECT_FALSE(writer.Open(m_strArchive.c_str(), CFile::modeWrite | CFile::modeNoTruncate | CFile::modeCreate));
  EXPECT_EQ(Env::Default()->RenameFile(m_strArchive.c_str(), (m_strArchive + ".old").c_str()).GetSystemCode(),
            static_cast<long>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(Env::Default()->RemoveFile(m_strArchive.c_str()).GetSystemCode(), static_cast<long>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(ReadWholeFile(m_strArchive), m_hand.Bytes());
}
#endif

// Damage done to entry c.txt (index 2) of the five.
struct DamageCase {
  // The label names the test instance; damage edits the HandEntry before Layout and UseArchive
  // turn the entries into bytes.
  const char* label;
  void (*damage)(HandEntry* entry);
};

class DamagedEntryTest : public ExtractTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedEntryTest, IsNoSuccessAndLeavesNoFileWhileTheOthersAreExtracted) {
  GetParam().damage(&m_hand.m_entries[2]);
  // Layout runs after the damage so the written archive carries the changed stream and sizes.
  m_hand.Layout();
  UseArchive(&m_archive);
  // Four entries extract, while c.txt gets a begin with no done and leaves no file; the run's
  // result is SFX_ERR_DAMAGED.
  EXPECT_EQ(m_archive.ExtractAll(m_out.Path().c_str(), RecordProgress, &m_recorder), SFX_ERR_DAMAGED);
  EXPECT_EQ(m_recorder.Count(SFX_CB_FILE_BEGIN), 5);
  EXPECT_EQ(m_recorder.Count(SFX_CB_FILE_DONE), 4);
  for (const ProgressEvent& event : m_recorder.m_events) {
    EXPECT_FALSE(event.nCode == SFX_CB_FILE_DONE && event.strName == "c.txt");
  }
  EXPECT_FALSE(FileExists(m_out.File("c.txt")));
  for (int i : {0, 1, 3, 4}) EXPECT_EQ(ReadWholeFile(m_out.File(m_hand.m_entries[i].strName)), Content(i));
  // Extracting the damaged entry alone gives the same result and still leaves no file.
  EXPECT_EQ(m_archive.ExtractEntry(2, m_out.Path().c_str()), SFX_ERR_DAMAGED);
  EXPECT_FALSE(FileExists(m_out.File("c.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedEntryTest,
    ::testing::Values(
        DamageCase{"BrokenDeflateData", [](HandEntry* e) { e->strStream[e->strStream.size() / 2] ^= 0x55; }},
        DamageCase{"WrongAdler32", [](HandEntry* e) { e->strStream[e->strStream.size() - 1] ^= 0x01; }},
        DamageCase{"StreamCutShort",
                   [](HandEntry* e) {
                     // The recorded compressed size follows the cut, so the record and the stream
                     // agree and only the stream's content ends early.
                     e->strStream.resize(e->strStream.size() / 2);
                     e->nCompressedSize = static_cast<uint32_t>(e->strStream.size());
                   }},
        DamageCase{"SizeLargerThanTheData", [](HandEntry* e) { e->nSize += 1; }},
        DamageCase{"SizeSmallerThanTheData", [](HandEntry* e) { e->nSize -= 1; }},
        DamageCase{"NotAZlibStream", [](HandEntry* e) { e->strStream[0] = 0x12; }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.label); });

// Installers in the field may record compressed sizes smaller than their
// streams: the reader reads on to the stream's own end, so they still
// extract whole.
TEST_F(ExtractTest, RecordedCompressedSizesSmallerThanTheStreamsStillExtract) {
  for (HandEntry& entry : m_hand.m_entries) {
    ASSERT_GT(entry.strStream.size(), 2u);
    // Halving every recorded size, and setting the empty a.txt's to 1, must not stop any entry
    // from extracting whole.
    entry.nCompressedSize = static_cast<uint32_t>(entry.strStream.size() / 2);
  }
  m_hand.m_entries[0].nCompressedSize = 1;
  UseArchive(&m_archive);
  ASSERT_EQ(m_archive.ExtractAll(m_out.Path().c_str(), RecordProgress, &m_recorder), SFX_OK);
  EXPECT_EQ(m_recorder.Count(SFX_CB_FILE_DONE), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadWholeFile(m_out.File(m_hand.m_entries[i].strName)), Content(i));
}

TEST_F(ExtractTest, TheArchiveEndingInsideAStreamIsDamage) {
  // A stored block that claims 65535 bytes: inflate copies the directory and
  // the trailer as data and then meets the end of the file.
  m_hand = HandArchive("MZ");
  HandEntry& entry = m_hand.Add("cut.bin", "");
  entry.strStream = std::string("\x78\x01\x01\xff\xff\x00\x00", 7);
  entry.nCompressedSize = 7;
  // The size matches the block's claim, so the only fault is reaching the end of the file.
  entry.nSize = 65535;
  UseArchive(&m_archive);
  EXPECT_EQ(m_archive.ExtractAll(m_out.Path().c_str(), RecordProgress, &m_recorder), SFX_ERR_DAMAGED);
  EXPECT_EQ(m_recorder.Count(SFX_CB_FILE_DONE), 0);
  EXPECT_FALSE(FileExists(m_out.File("cut.bin")));
}

TEST_F(ExtractTest, AWriteFailureWinsOverDamage) {
  // b.txt's stream is damaged and a folder blocks d.txt, which is extracted first in reverse
  // order. The run meets both, and its result names the write failure.
  m_hand.m_entries[1].strStream[10] ^= 0x5A;
  UseArchive(&m_archive);
  MakeFolder(m_out.File("d.txt"));
  EXPECT_EQ(m_archive.ExtractAll(m_out.Path().c_str(), nullptr, nullptr), SFX_ERR_WRITE_OUTPUT);
}

TEST_F(ExtractTest, AFullDiskFailsThatEntryAndRemovesItsPartialFile) {
  m_hand = HandArchive("MZ");
  m_hand.Add("first.bin", MixedContent(50000, 1));
  m_hand.Add("second.bin", MixedContent(50000, 2));
  m_hand.Add("third.bin", MixedContent(50000, 3));
  FaultyEnv env;
  CSfxArchive archive(&env);
  UseArchive(&archive);
  // third.bin goes first; its output takes several 4096-byte writes. Fail
  // one in the middle of second.bin, whose older file must stay as it was.
  ASSERT_EQ(archive.ExtractAll(m_out.Path().c_str(), nullptr, nullptr), SFX_OK);
  // Three equal 50000-byte entries each take about a third of a clean run's writes. The failing
  // write counts from the next run: with 39 writes, 13 per entry, write 16 is second.bin's third.
  int nWritesPerEntry = env.GetWriteCount() / 3;
  ASSERT_GT(nWritesPerEntry, 4);
  WriteWholeFile(m_out.File("second.bin"), "the user's older second.bin");
  env.FailNthWrite(nWritesPerEntry + 3);
  EXPECT_EQ(archive.ExtractAll(m_out.Path().c_str(), RecordProgress, &m_recorder), SFX_ERR_WRITE_OUTPUT);
  EXPECT_EQ(m_recorder.Trace().front(), "B:third.bin");
  // third.bin finished before the failure and first.bin after it, so the run continued.
  EXPECT_EQ(m_recorder.Count(SFX_CB_FILE_DONE), 2);
  // The older file is untouched and no temporary is left, so a failed entry never replaces an
  // existing file.
  EXPECT_EQ(ReadWholeFile(m_out.File("second.bin")), "the user's older second.bin");
  EXPECT_EQ(ListFolder(m_out.Path()), (std::vector<std::string>{"first.bin", "second.bin", "third.bin"}))
      << "no temporary file is left behind";
  ASSERT_EQ(archive.GetFailures().size(), 1u);
  EXPECT_EQ(archive.GetFailures()[0].m_strEntry, "second.bin");
  // The reason says what failed and, in the system's words, why.
  EXPECT_NE(std::string(archive.GetFailures()[0].m_strReason).find("writing failed"), std::string::npos);
  EXPECT_NE(std::string(archive.GetFailures()[0].m_strReason).find(SystemMessage(FaultyEnv::kInjectedCode)),
            std::string::npos)
      << archive.GetFailures()[0].m_strReason;
  EXPECT_EQ(ReadWholeFile(m_out.File("first.bin")), MixedContent(50000, 1));
  EXPECT_EQ(ReadWholeFile(m_out.File("third.bin")), MixedContent(50000, 3));
}

TEST_F(ExtractTest, AFailingArchiveReadFailsThatEntryWithoutAnException) {
  FaultyEnv env;
  CSfxArchive archive(&env);
  UseArchive(&archive);
  // The first data read, right after the reads of the directory (the
  // trailer, 5 x 5 record fields, and the look for a certificate table).
  ASSERT_EQ(archive.ReadDirectory(m_strArchive.c_str()), SFX_OK);
  // One past the directory's read count is the first data read, which belongs to e.txt, extracted
  // first.
  env.FailNthRead(env.GetReadCount() + 1);
  int result = SFX_OK;
  // A failed archive read comes back as SFX_ERR_WRITE_OUTPUT rather than an exception, and the
  // other four entries still extract.
  EXPECT_NO_THROW(result = archive.ExtractAll(m_out.Path().c_str(), RecordProgress, &m_recorder));
  EXPECT_EQ(result, SFX_ERR_WRITE_OUTPUT);
  EXPECT_EQ(m_recorder.Count(SFX_CB_FILE_DONE), 4);
  EXPECT_FALSE(FileExists(m_out.File("e.txt")));
}

// Each entry's first read asks for no more than its stream: entries whose
// stream and content fit in one step take one read each, of exactly their
// compressed size, and never the next stream's bytes.
TEST(ExtractReadsTest, AnEntryReadsNoMoreThanItsStream) {
  HandArchive hand("MZ-hand-stub");
  uint64_t nStreams = 0;
  const int nEntries = 20;
  // Sizes are 0, 200, …, 3800 bytes; nStreams sums their compressed sizes for the byte check.
  for (int i = 0; i < nEntries; ++i) {
    nStreams += hand.Add("f" + std::to_string(i), MixedContent(static_cast<size_t>(i) * 200, i + 1)).nCompressedSize;
  }
  TempDir archiveDir, out;
  std::string path = PutFile(archiveDir, "setup.exe", hand.Bytes());
  FaultyEnv env;
  CSfxArchive archive(&env);
  archive.SetArchivePath(path.c_str());
  ASSERT_EQ(archive.ReadDirectory(path.c_str()), SFX_OK);
  const int nDirectoryReads = env.GetReadCount();
  const uint64_t nDirectoryBytes = env.GetBytesAskedToRead();
  ASSERT_EQ(archive.ExtractAll(out.Path().c_str(), nullptr, nullptr), SFX_OK);
  // ExtractAll reads the directory again with as many reads as ReadDirectory took, then one read
  // per entry.
  EXPECT_EQ(env.GetReadCount() - nDirectoryReads, nDirectoryReads + nEntries);
  // The bytes asked for are the directory again plus exactly each stream, so no read reaches into
  // the next stream.
  EXPECT_EQ(env.GetBytesAskedToRead() - nDirectoryBytes, nDirectoryBytes + nStreams);
  for (int i = 0; i < nEntries; ++i) {
    EXPECT_EQ(ReadWholeFile(out.File("f" + std::to_string(i))), MixedContent(static_cast<size_t>(i) * 200, i + 1));
  }
}

TEST_F(ExtractTest, ExtractEntryTransfersOneEntryAndRefusesAnIndexOutside) {
  UseArchive(&m_archive);
  EXPECT_EQ(m_archive.ExtractEntry(3, m_out.Path().c_str()), SFX_OK);
  EXPECT_EQ(ReadWholeFile(m_out.File("d.txt")), Content(3));
  EXPECT_FALSE(FileExists(m_out.File("c.txt")));
  TempDir untouched;
  // -1 is below range, 5 equals the count, and 256 and 100000 lie far beyond it. Each gives
  // SFX_ERR_BAD_INDEX and writes nothing.
  for (int index : {-1, 5, 256, 100000}) {
    EXPECT_EQ(m_archive.ExtractEntry(index, untouched.Path().c_str()), SFX_ERR_BAD_INDEX) << index;
  }
  for (const HandEntry& entry : m_hand.m_entries) EXPECT_FALSE(FileExists(untouched.File(entry.strName)));
}

TEST_F(ExtractTest, ExtractEntryReportsToTheCallbackRegisteredLast) {
  UseArchive(&m_archive);
  ASSERT_EQ(m_archive.ExtractAll(m_out.Path().c_str(), RecordProgress, &m_recorder), SFX_OK);
  // Clearing the events keeps the recorder registered. ExtractEntry takes no callback and reports
  // to the one ExtractAll set.
  m_recorder.m_events.clear();
  ASSERT_EQ(m_archive.ExtractEntry(1, m_out.Path().c_str()), SFX_OK);
  EXPECT_EQ(m_recorder.Trace(), (std::vector<std::string>{"B:b.txt", "D:b.txt"}));
}

// A callback that tries every operation on the archive it is called from.
struct Reentry {
  CSfxArchive* m_pArchive;
  std::string m_strFolder, m_strSource;
  std::vector<int> m_results;
  bool m_bAddFileRefused = true;
  int m_nCountSeen = -1;
};

void TryReentering(int code, void*, void* user) {
  Reentry* reentry = static_cast<Reentry*>(user);
  // Acts on the first begin only; once results hold anything, later begins return at once.
  if (code != SFX_CB_FILE_BEGIN || !reentry->m_results.empty()) return;
  CSfxArchive& archive = *reentry->m_pArchive;
  const char* folder = reentry->m_strFolder.c_str();
  reentry->m_results.push_back(archive.ExtractAll(folder, nullptr, nullptr));
  reentry->m_results.push_back(archive.ExtractEntry(0, folder));
  reentry->m_results.push_back(archive.ReadDirectory(archive.GetArchivePath()));
  std::string output = reentry->m_strFolder + PathSeparator() + "x.exe";
  reentry->m_results.push_back(archive.BuildFromStubFile(reentry->m_strSource.c_str(), output.c_str(), nullptr, nullptr));
  reentry->m_results.push_back(archive.BuildFromResource(kTestStubId, output.c_str(), nullptr, nullptr));
  reentry->m_bAddFileRefused = !archive.AddFile(reentry->m_strSource.c_str());
  // ResetEntries returns nothing, so its effect is read from the count right after it.
  archive.ResetEntries();
  reentry->m_nCountSeen = archive.GetEntryCount();
}

TEST_F(ExtractTest, ASecondOperationFromACallbackIsRefusedAndTouchesNothing) {
  UseArchive(&m_archive);
  TempDir other;
  // m_bAddFileRefused starts false and the count at -1, so the values after the run prove the
  // callback ran and AddFile was refused.
  Reentry reentry{&m_archive, other.Path(), PutFile(other, "source.txt", "src"), {}, false, -1};
  ASSERT_EQ(m_archive.ExtractAll(m_out.Path().c_str(), TryReentering, &reentry), SFX_OK);
  // All five calls return SFX_ERR_BUSY: ExtractAll, ExtractEntry, ReadDirectory and both builds.
  EXPECT_EQ(reentry.m_results, std::vector<int>(5, SFX_ERR_BUSY));
  EXPECT_TRUE(reentry.m_bAddFileRefused);
  EXPECT_EQ(reentry.m_nCountSeen, 5) << "ResetEntries did nothing while busy";
  // Nothing reached the other folder: no extracted entry and no x.exe.
  for (const HandEntry& entry : m_hand.m_entries) EXPECT_FALSE(FileExists(other.File(entry.strName)));
  EXPECT_FALSE(FileExists(other.File("x.exe")));
  // The guard ends with the operation.
  EXPECT_EQ(m_archive.ExtractEntry(0, m_out.Path().c_str()), SFX_OK);
}

}  // namespace
