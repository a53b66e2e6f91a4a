// The engine's promise under hostile input and failing file systems: one
// small archive cut at every length and with every byte of its trailer and
// directory flipped, and an extraction and a build with each kind of file
// call failing at every position. Whatever happens: no exception escapes,
// success means every file is whole, no file under a final name is ever
// cut short, and the user's older files are either kept or replaced whole.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "sfx/sfx_archive.h"
#include "tests/sfx/hand_archive.h"
#include "tests/sfx/sfx_test_support.h"
#include "tests/support/faulty_env.h"

namespace {

const char* const kNames[] = {"alpha.txt", "beta.bin", "gamma.dat"};

// Entry i's content: sizes that take several transfer steps, for the fault
// injection; and smaller ones for the sweeps, which try every byte.
std::string Content(int i) { return MixedContent(static_cast<size_t>(i) * 7000 + 3, static_cast<unsigned>(i) + 40); }
std::string SweepContent(int i) { return MixedContent(static_cast<size_t>(i) * 300 + 3, static_cast<unsigned>(i) + 40); }

HandArchive SmallArchive(std::string (*content)(int) = Content) {
  HandArchive hand("MZ small stub");
  for (int i = 0; i < 3; ++i) hand.Add(kNames[i], content(i));
  return hand;
}

std::string OlderContent(const std::string& name) { return "the user's older " + name; }

// The outcome of one extraction into a folder that held the user's older
// file for every name, checked against the promise.
class Outcome {
 public:
  Outcome(const std::string& folder, const std::vector<std::string>& doneNames, std::string (*content)(int) = Content)
      : m_strFolder(folder), m_doneNames(doneNames.begin(), doneNames.end()), m_pfnContent(content) {}

  // `allowTemporary`: a temporary file may stay only where removing it was
  // the failing call.
  void Check(int result, bool bAllowTemporary, const std::string& label) const {
    std::vector<std::string> files = ListFolder(m_strFolder);
    for (const std::string& name : files) {
      std::string content = ReadWholeFile(m_strFolder + PathSeparator() + name);
      int index = IndexOf(name);
      if (index < 0) {
        EXPECT_TRUE(bAllowTemporary && name.rfind("~sfx", 0) == 0) << label << ": unexpected file " << name;
        continue;
      }
      if (m_doneNames.count(name) != 0) {
        EXPECT_EQ(content, m_pfnContent(index)) << label << ": " << name << " was reported done but is not whole";
      } else {
        EXPECT_EQ(content, OlderContent(name)) << label << ": " << name << " was changed without being done";
      }
    }
    if (result == SFX_OK) {
      EXPECT_EQ(m_doneNames.size(), 3u) << label << ": success without every entry";
    }
  }

 private:
  static int IndexOf(const std::string& name) {
    for (int i = 0; i < 3; ++i) {
      if (name == kNames[i]) return i;
    }
    return -1;
  }

  std::string m_strFolder;
  std::set<std::string> m_doneNames;
  std::string (*m_pfnContent)(int);
};

void PutOlderFiles(const TempDir& folder) {
  for (const char* name : kNames) WriteWholeFile(folder.File(name), OlderContent(name));
}

std::vector<std::string> DoneNames(const ProgressRecorder& recorder) {
  std::vector<std::string> names;
  for (const ProgressEvent& event : recorder.m_events) {
    if (event.nCode == SFX_CB_FILE_DONE) names.push_back(event.strName);
  }
  return names;
}

// Every length from 0 to one byte short of the whole file.
TEST(HostileArchiveTest, AnArchiveCutAtAnyLengthNeverExtractsACutFile) {
  const std::string whole = SmallArchive(SweepContent).Bytes();
  TempDir archiveDir, out;
  for (size_t nLength = 0; nLength < whole.size(); ++nLength) {
    std::string path = PutFile(archiveDir, "cut.exe", whole.substr(0, nLength));
    PutOlderFiles(out);
    CSfxArchive archive;
    archive.SetArchivePath(path.c_str());
    ProgressRecorder recorder;
    int result = archive.ExtractAll(out.Path().c_str(), RecordProgress, &recorder);
    EXPECT_NE(result, SFX_OK) << "cut at " << nLength;
    Outcome(out.Path(), DoneNames(recorder), SweepContent).Check(result, false, "cut at " + std::to_string(nLength));
  }
}

// Every byte of the directory and the trailer, flipped. A flipped name byte
// can give another valid name, which the format cannot detect; then the
// entry's content must still be whole under that other name.
TEST(HostileArchiveTest, AnyFlippedByteOfTheDirectoryOrTrailerNeverGivesWrongContent) {
  const HandArchive hand = SmallArchive(SweepContent);
  const std::string whole = hand.Bytes();
  size_t nStreamsEnd = hand.m_entries.back().nOffset + hand.m_entries.back().strStream.size();
  TempDir archiveDir;
  int nSucceeded = 0;
  for (size_t nAt = nStreamsEnd; nAt < whole.size(); ++nAt) {
    std::string bytes = whole;
    bytes[nAt] = static_cast<char>(bytes[nAt] ^ 0xFF);
    std::string path = PutFile(archiveDir, "flipped.exe", bytes);
    TempDir out;
    CSfxArchive archive;
    archive.SetArchivePath(path.c_str());
    ProgressRecorder recorder;
    int result = archive.ExtractAll(out.Path().c_str(), RecordProgress, &recorder);
    // Whatever the directory now says, each entry reported done holds the
    // content of the entry at its index, under the name now recorded.
    const std::string label = "byte " + std::to_string(nAt) + " flipped";
    std::vector<std::string> done = DoneNames(recorder);
    for (const std::string& name : done) {
      int index = -1;
      for (int i = 0; i < archive.GetEntryCount(); ++i) {
        if (archive.GetEntry(i).m_strName == name.c_str()) index = i;
      }
      ASSERT_GE(index, 0) << label;
      EXPECT_EQ(ReadWholeFile(out.File(name)), SweepContent(index)) << label << ": " << name;
    }
    EXPECT_EQ(ListFolder(out.Path()).size(), done.size()) << label << ": only entries reported done are there";
    if (result == SFX_OK) ++nSucceeded;
  }
  EXPECT_GT(nSucceeded, 0) << "some flips (inside names) leave a valid archive";
}

struct FaultCase {
  FaultyEnv::Operation operation;
  const char* label;
};

class FaultInjectionTest : public ::testing::TestWithParam<FaultCase> {};

// The calls of a clean run are counted first; then each of them fails in
// turn (and one past the last, which no call reaches).
TEST_P(FaultInjectionTest, AnExtractionWithAnyCallFailingKeepsThePromise) {
  TempDir archiveDir;
  std::string path = PutFile(archiveDir, "setup.exe", SmallArchive().Bytes());
  int nCalls = 0;
  {
    TempDir out;
    PutOlderFiles(out);
    FaultyEnv env;
    CSfxArchive archive(&env);
    archive.SetArchivePath(path.c_str());
    ASSERT_EQ(archive.ExtractAll(out.Path().c_str(), nullptr, nullptr), SFX_OK);
    nCalls = env.GetCount(GetParam().operation);
  }
  for (int n = 1; n <= nCalls + 1; ++n) {
    TempDir out;
    PutOlderFiles(out);
    FaultyEnv env;
    CSfxArchive archive(&env);
    archive.SetArchivePath(path.c_str());
    env.FailNth(GetParam().operation, n);
    ProgressRecorder recorder;
    int result = SFX_OK;
    const std::string label = std::string(GetParam().label) + " #" + std::to_string(n);
    EXPECT_NO_THROW(result = archive.ExtractAll(out.Path().c_str(), RecordProgress, &recorder)) << label;
    if (n <= nCalls) {
      EXPECT_NE(result, SFX_OK) << label << ": a failed call must not end in success";
      EXPECT_FALSE(archive.GetFailures().empty()) << label;
    } else {
      EXPECT_EQ(result, SFX_OK) << label;
    }
    Outcome(out.Path(), DoneNames(recorder)).Check(result, GetParam().operation == FaultyEnv::kRemove, label);
  }
}

// Whenever the injected failure fired (the double counted the n-th call),
// the build must fail: every call of this build matters. It writes no
// temporary file and removes and renames nothing, so there is no cleanup
// whose failure could be excused; the remove and rename rows show that no
// such call is made and the build succeeds. Whenever it did not fire, the
// build must succeed, and the installer must read back whole.
TEST_P(FaultInjectionTest, ABuildWithAnyCallFailingFailsAndOtherwiseIsWhole) {
  TempDir sources, outDir;
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) paths.push_back(PutFile(sources, kNames[i], Content(i)));
  std::string output = outDir.File("built.exe");
  auto build = [&](FaultyEnv* env, int* pnResult) {
    CSfxArchive archive(env);
    for (const std::string& source : paths) {
      if (!archive.AddFile(source.c_str())) return false;
    }
    *pnResult = archive.BuildFromResource(kTestStubId, output.c_str(), nullptr, nullptr);
    if (*pnResult != SFX_OK) {
      EXPECT_FALSE(archive.GetFailures().empty());
    }
    return true;
  };
  int nCalls = 0;
  {
    FaultyEnv env;
    int result = 0;
    ASSERT_TRUE(build(&env, &result));
    ASSERT_EQ(result, SFX_OK);
    nCalls = env.GetCount(GetParam().operation);
  }
  for (int n = 1; n <= nCalls + 1; ++n) {
    const std::string label = std::string(GetParam().label) + " #" + std::to_string(n);
    FaultyEnv env;
    env.FailNth(GetParam().operation, n);
    int result = 0;
    bool bAdded = false;
    EXPECT_NO_THROW(bAdded = build(&env, &result)) << label;
    bool bFired = env.GetCount(GetParam().operation) >= n;
    EXPECT_EQ(bFired, n <= nCalls) << label << ": a clean build's calls reach the n-th, and no further";
    if (bFired) {
      EXPECT_TRUE(!bAdded || result != SFX_OK) << label << ": a failed call must fail the build";
      continue;
    }
    ASSERT_TRUE(bAdded) << label << ": no call failed";
    ASSERT_EQ(result, SFX_OK) << label << ": no call failed";
    CSfxArchive reader;
    reader.SetArchivePath(output.c_str());
    TempDir out;
    ASSERT_EQ(reader.ExtractAll(out.Path().c_str(), nullptr, nullptr), SFX_OK) << label;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadWholeFile(out.File(kNames[i])), Content(i)) << label;
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, FaultInjectionTest,
                         ::testing::Values(FaultCase{FaultyEnv::kOpen, "open"}, FaultCase{FaultyEnv::kRead, "read"},
                                           FaultCase{FaultyEnv::kWrite, "write"}, FaultCase{FaultyEnv::kSeek, "seek"},
                                           FaultCase{FaultyEnv::kClose, "close"},
                                           FaultCase{FaultyEnv::kRemove, "remove"},
                                           FaultCase{FaultyEnv::kRename, "rename"}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.label); });

// Cancel, asked from the callback, stops at once: the running entry's
// temporary file is gone, its older file untouched, entries done before stay.
TEST(CancelTest, CancelFromTheCallbackStopsAfterTheCurrentStep) {
  HandArchive hand("MZ");
  hand.Add("first.bin", MixedContent(100000, 1));
  hand.Add("second.bin", MixedContent(100000, 2));
  TempDir archiveDir, out;
  std::string path = PutFile(archiveDir, "setup.exe", hand.Bytes());
  WriteWholeFile(out.File("first.bin"), "older first");
  struct State {
    CSfxArchive* pArchive = nullptr;
    std::string strCurrent;
    int nProgressOfCurrent = 0;
    bool bCancelled = false;
    int nCallsAfterCancel = 0;
  };
  CSfxArchive archive;
  archive.SetArchivePath(path.c_str());
  State state;
  state.pArchive = &archive;
  // second.bin goes first and completes; first.bin is cancelled at its
  // second progress step.
  auto callback = [](int code, void* data, void* user) {
    State* s = static_cast<State*>(user);
    if (s->bCancelled) ++s->nCallsAfterCancel;
    if (code == SFX_CB_FILE_BEGIN) {
      s->strCurrent = static_cast<SfxEntry*>(data)->m_strName.GetString();
      s->nProgressOfCurrent = 0;
    } else if (code == SFX_CB_PROGRESS && s->strCurrent == "first.bin" && ++s->nProgressOfCurrent == 2) {
      s->pArchive->RequestCancel();
      s->bCancelled = true;
    }
  };
  EXPECT_EQ(archive.ExtractAll(out.Path().c_str(), callback, &state), SFX_ERR_CANCELLED);
  EXPECT_EQ(state.nCallsAfterCancel, 0) << "no callback after the cancel";
  EXPECT_EQ(ReadWholeFile(out.File("second.bin")), MixedContent(100000, 2));
  EXPECT_EQ(ReadWholeFile(out.File("first.bin")), "older first");
  EXPECT_EQ(ListFolder(out.Path()), (std::vector<std::string>{"first.bin", "second.bin"}));
  // Outside an operation a cancel request does nothing: the next run is whole.
  archive.RequestCancel();
  EXPECT_EQ(archive.ExtractAll(out.Path().c_str(), nullptr, nullptr), SFX_OK);
  EXPECT_EQ(ReadWholeFile(out.File("first.bin")), MixedContent(100000, 1));
}

// An entry whose stream inflates to far more than its recorded size is cut
// off at once: extraction stops within one step past the recorded size
// instead of filling the disk.
TEST(HostileArchiveTest, AStreamLargerThanItsRecordedSizeStopsEarly) {
  HandArchive hand("MZ");
  HandEntry& bomb = hand.Add("bomb.bin", std::string(64 << 20, '\0'));
  bomb.nSize = 10;
  TempDir archiveDir, out;
  std::string path = PutFile(archiveDir, "setup.exe", hand.Bytes());
  FaultyEnv env;
  CSfxArchive archive(&env);
  archive.SetArchivePath(path.c_str());
  EXPECT_EQ(archive.ExtractAll(out.Path().c_str(), nullptr, nullptr), SFX_ERR_DAMAGED);
  EXPECT_LE(env.GetWriteCount(), 2) << "at most one 4096-byte step past the recorded size is written";
  EXPECT_TRUE(ListFolder(out.Path()).empty());
}

}  // namespace
