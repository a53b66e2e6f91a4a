// sfxpack's build (BuildInstaller) under failing file systems and
// interrupts, in-process. Each kind of file call fails in turn at every
// position a clean build reaches, and one past it, with one job and with
// two, over three sources one of which is empty. Whatever fails: nothing is
// thrown; a failed call that matters fails the build with a line naming the
// file and the system's reason; OUTPUT is either the complete installer
// the format describes or exactly the older one; no temporary file stays;
// the user's file beside OUTPUT and the sources are left as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <tuple>
#include <string>
#include <vector>

#include "framework/env_wrapper.h"
#include "tests/sfx/hand_archive.h"
#include "tests/support/faulty_env.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/rerooted_env.h"
#include "tests/tools/serial_env.h"
#include "tests/tools/test_stub.h"
#include "tools/installer_writer.h"

namespace {

const char kOlderInstaller[] = "the older installer, kept until a build is complete";
const char kUsersFile[] = "a file of the user's, named as a build's temporary file would be";

struct SourceFile {
  const char* name;
  size_t nSize;
  unsigned nSeed;
};

// Sizes that take several steps of SFX_BUFFER_SIZE (4096 bytes), and an
// empty file.
const SourceFile kSources[] = {{"alpha.txt", 20000, 1}, {"empty.dat", 0, 2}, {"gamma.bin", 9000, 3}};

std::string StubBytes() { return MinimalStub("installer writer test stub " + MixedContent(5000, 9)); }
std::string Content(const SourceFile& source) { return MixedContent(source.nSize, source.nSeed); }

// The installer of the stub and the sources as the format describes it,
// made without the builder: stub, zlib streams at level 6, zero bytes up to
// the format's alignment of 8 so that the file ends on a multiple of it,
// directory, trailer.
std::string FormatInstaller() {
  HandArchive hand(StubBytes());
  for (const SourceFile& source : kSources) hand.Add(source.name, Content(source));
  size_t nUnpadded = hand.Bytes().size();
  hand.m_strGap = std::string((8 - nUnpadded % 8) % 8, '\0');
  return hand.Bytes();
}

// The system's words for the failure FaultyEnv injects, as a reason ends.
std::string InjectedReason() {
  return "(" + std::string(FaultyEnv::InjectedFailure("").GetReason().GetString()) + ")";
}

// The outcome's line, for a failure message.
std::string Lines(const Status& status) { return "\n  " + std::string(status.ToString().GetString()); }

// True when the line that tells the failure holds `text`.
bool AnyLineHolds(const Status& status, const std::string& text) {
  return !status.IsOk() && std::string(status.ToString().GetString()).find(text) != std::string::npos;
}

// A build that failed: neither built nor interrupted.
bool Failed(const Status& status) { return !status.IsOk() && !status.Is(Status::kInterrupted); }

// One build's surroundings, made afresh for each build: the stub and the
// sources in a folder of their own; in OUTPUT's folder the older installer
// and a file of the user's named as the first temporary file would be.
class Scene {
 public:
  Scene() {
    WriteWholeFile(StubPath(), StubBytes());
    for (const SourceFile& source : kSources) WriteWholeFile(m_sources.File(source.name), Content(source));
    WriteWholeFile(Output(), kOlderInstaller);
    WriteWholeFile(UsersFile(), kUsersFile);
  }

  const std::string& SourcesFolder() const { return m_sources.Path(); }
  const std::string& OutputFolder() const { return m_outputFolder.Path(); }
  std::string StubPath() const { return m_sources.File("stub.exe"); }
  std::string Output() const { return m_outputFolder.File("setup.exe"); }
  std::string UsersFile() const { return Output() + ".~0.partial"; }

  InstallerRequest Request(int nJobs) const { return RequestIn(nJobs, SourcesFolder(), OutputFolder()); }
  // The request with the sources and OUTPUT named in the folders given.
  static InstallerRequest RequestIn(int nJobs, const std::string& sourcesFolder, const std::string& outputFolder) {
    InstallerRequest request;
    request.m_strOutput = (outputFolder + PathSeparator() + "setup.exe").c_str();
    request.m_strStub = (sourcesFolder + PathSeparator() + "stub.exe").c_str();
    for (const SourceFile& source : kSources) {
      request.m_files.push_back((sourcesFolder + PathSeparator() + source.name).c_str());
    }
    request.m_nJobs = nJobs;
    return request;
  }

  // The name of `path` inside OUTPUT's folder; the whole path when it lies
  // elsewhere.
  std::string NameBesideOutput(const std::string& path) const {
    std::string folder = m_outputFolder.Path() + PathSeparator();
    return path.compare(0, folder.size(), folder) == 0 ? path.substr(folder.size()) : path;
  }

  // What every build must leave: the sources and the user's file as they
  // were, and beside OUTPUT nothing but the user's file and `leftover` (a
  // name in OUTPUT's folder; empty for none).
  void CheckSurroundings(const std::string& leftover, const std::string& label) const {
    std::vector<std::string> expected = {"setup.exe", "setup.exe.~0.partial"};
    if (!leftover.empty()) expected.push_back(leftover);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListFolder(m_outputFolder.Path()), expected) << label;
    EXPECT_EQ(ReadWholeFile(UsersFile()), kUsersFile) << label;
    EXPECT_EQ(ReadWholeFile(StubPath()), StubBytes()) << label;
    for (const SourceFile& source : kSources) {
      EXPECT_EQ(ReadWholeFile(m_sources.File(source.name)), Content(source)) << label << ": " << source.name;
    }
  }

 private:
  TempDir m_sources, m_outputFolder;
};

// Whether a build may succeed although `call` failed, as it then must:
// - a remove only cleans up: failing, it leaves that one file behind and
//   nothing else wrong;
// - an exclusive create at a name already taken fails whatever the reason,
//   and the next name is tried;
// - OUTPUT is opened to read only to learn whether it is a pipe or a
//   device: failing for another reason, it leaves nothing to refuse.
bool IsHarmless(const SerialEnv::Call& call, const std::string& output) {
  if (call.operation == FaultyEnv::kRemove) return true;
  if (call.operation != FaultyEnv::kOpen) return false;
  if ((call.nFlags & Env::kCreateNew) != 0 && call.bTaken) return true;
  return call.strPath == output && (call.nFlags & Env::kWrite) == 0;
}

struct FaultCase {
  FaultyEnv::Operation operation;
  const char* label;
  int nJobs;
};

std::vector<FaultCase> AllFaultCases() {
  const FaultCase kOperations[] = {{FaultyEnv::kOpen, "open", 0},     {FaultyEnv::kRead, "read", 0},
                                   {FaultyEnv::kWrite, "write", 0},   {FaultyEnv::kSeek, "seek", 0},
                                   {FaultyEnv::kClose, "close", 0},   {FaultyEnv::kRemove, "remove", 0},
                                   {FaultyEnv::kRename, "rename", 0}};
  std::vector<FaultCase> cases;
  for (int nJobs : {1, 2}) {
    for (FaultCase fault : kOperations) {
      fault.nJobs = nJobs;
      cases.push_back(fault);
    }
  }
  return cases;
}

class BuildFaultTest : public ::testing::TestWithParam<FaultCase> {};

// The calls of a clean build are counted first, with the same doubles;
// then each of them fails in turn, and one past the last, which no call
// reaches.
TEST_P(BuildFaultTest, ABuildWithAnyCallFailingKeepsThePromise) {
  const FaultCase& fault = GetParam();
  const std::string expected = FormatInstaller();
  int nCalls = 0;
  std::string temporaryName;  // the installer's own temporary file, which lines call OUTPUT
  {
    Scene scene;
    FaultyEnv faulty;
    SerialEnv env(&faulty);
    Status outcome = BuildInstaller(&env, scene.Request(fault.nJobs));
    ASSERT_TRUE(outcome.IsOk()) << Lines(outcome);
    ASSERT_EQ(ReadWholeFile(scene.Output()), expected) << "the clean build is the installer the format describes";
    scene.CheckSurroundings("", "the clean build");
    nCalls = faulty.GetCount(fault.operation);
    std::optional<SerialEnv::Call> rename = env.FindCall(FaultyEnv::kRename, 1);
    ASSERT_TRUE(rename.has_value()) << "the clean build renames its temporary file over OUTPUT";
    temporaryName = scene.NameBesideOutput(rename->strPath);
  }
  for (int n = 1; n <= nCalls + 1; ++n) {
    const std::string label =
        std::string(fault.label) + " #" + std::to_string(n) + ", -j " + std::to_string(fault.nJobs);
    Scene scene;
    FaultyEnv faulty;
    SerialEnv env(&faulty);
    faulty.FailNth(fault.operation, n);
    Status outcome;
    EXPECT_NO_THROW(outcome = BuildInstaller(&env, scene.Request(fault.nJobs))) << label;
    std::optional<SerialEnv::Call> failed;
    if (faulty.GetCount(fault.operation) >= n) failed = env.FindCall(fault.operation, n);
    EXPECT_EQ(failed.has_value(), n <= nCalls) << label << ": a clean build's calls reach the n-th, and no further";

    std::string leftover;
    if (!failed || IsHarmless(*failed, scene.Output())) {
      EXPECT_TRUE(outcome.IsOk()) << label << Lines(outcome);
      EXPECT_EQ(ReadWholeFile(scene.Output()), expected) << label;
      // A failed remove leaves the very file it was to remove, and no other.
      if (failed && failed->operation == FaultyEnv::kRemove) leftover = scene.NameBesideOutput(failed->strPath);
    } else {
      EXPECT_TRUE(Failed(outcome)) << label << ": a failed call must fail the build";
      EXPECT_EQ(ReadWholeFile(scene.Output()), kOlderInstaller) << label;
      const std::string file =
          scene.NameBesideOutput(failed->strPath) == temporaryName ? scene.Output() : failed->strPath;
      EXPECT_TRUE(AnyLineHolds(outcome, file)) << label << ": no line names " << file << Lines(outcome);
      EXPECT_TRUE(AnyLineHolds(outcome, InjectedReason())) << label << ": no line gives the system's reason"
                                                           << Lines(outcome);
    }
    scene.CheckSurroundings(leftover, label);
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, BuildFaultTest, ::testing::ValuesIn(AllFaultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.label) + "_j" + std::to_string(info.param.nJobs);
                         });

// The stub is closed by a call of its own, found in a clean build; when the
// system reports that closing failed, the build fails naming the stub and
// the system's reason, and throws nothing.
TEST(InstallerWriterTest, AStubThatFailsToCloseFailsTheBuildNamingTheStub) {
  int nStubClose = 0;
  {
    Scene scene;
    FaultyEnv faulty;
    SerialEnv env(&faulty);
    ASSERT_TRUE(BuildInstaller(&env, scene.Request(1)).IsOk());
    for (int n = 1; std::optional<SerialEnv::Call> call = env.FindCall(FaultyEnv::kClose, n); ++n) {
      if (call->strPath == scene.StubPath()) {
        nStubClose = n;
        break;
      }
    }
  }
  ASSERT_GT(nStubClose, 0) << "the stub is closed by a call of its own";
  Scene scene;
  FaultyEnv faulty;
  SerialEnv env(&faulty);
  faulty.FailNth(FaultyEnv::kClose, nStubClose);
  Status outcome;
  EXPECT_NO_THROW(outcome = BuildInstaller(&env, scene.Request(1)));
  EXPECT_TRUE(Failed(outcome)) << Lines(outcome);
  EXPECT_EQ(std::string(outcome.GetFile().GetString()), scene.StubPath());
  EXPECT_EQ(std::string(outcome.GetReason().GetString()), "closing failed " + InjectedReason());
  EXPECT_EQ(ReadWholeFile(scene.Output()), kOlderInstaller);
  scene.CheckSurroundings("", "stub close failed");
}

class BuildJobsTest : public ::testing::TestWithParam<int> {};

// Every file the build works on is reached through the Env it is given:
// named in made-up folders that only that Env serves, the build is whole.
TEST_P(BuildJobsTest, EveryFileOperationGoesThroughTheEnvGiven) {
  Scene scene;
  const std::string madeUpSources = scene.SourcesFolder() + "-made-up";
  const std::string madeUpOutputs = scene.OutputFolder() + "-made-up";
  ASSERT_FALSE(Env::Default()->FolderExists(madeUpSources.c_str()));
  ASSERT_FALSE(Env::Default()->FolderExists(madeUpOutputs.c_str()));
  RerootedEnv sources(madeUpSources, scene.SourcesFolder());
  RerootedEnv env(madeUpOutputs, scene.OutputFolder(), &sources);
  Status outcome;
  EXPECT_NO_THROW(outcome = BuildInstaller(&env, Scene::RequestIn(GetParam(), madeUpSources, madeUpOutputs)));
  ASSERT_TRUE(outcome.IsOk()) << Lines(outcome);
  EXPECT_EQ(ReadWholeFile(scene.Output()), FormatInstaller());
  scene.CheckSurroundings("", "built through made-up folders");
}


// The build asks whether it was interrupted at each step; the questions of
// a clean build are counted, then the answer turns to yes (and stays so)
// at each of them in turn: the build ends interrupted, OUTPUT as it was and
// no temporary file left.
TEST_P(BuildJobsTest, AnInterruptAtAnyStepLeavesOutputAsItWas) {
  const int nJobs = GetParam();
  int nQuestions = 0;
  {
    Scene scene;
    std::atomic<int> nAsked{0};
    InstallerRequest request = scene.Request(nJobs);
    request.m_isInterrupted = [&] {
      ++nAsked;
      return false;
    };
    ASSERT_TRUE(BuildInstaller(Env::Default(), request).IsOk());
    nQuestions = nAsked;
  }
  ASSERT_GT(nQuestions, 0) << "the build asks whether it was interrupted";
  const std::string expected = FormatInstaller();
  for (int k = 1; k <= nQuestions + 1; ++k) {
    const std::string label = "interrupted at question " + std::to_string(k) + ", -j " + std::to_string(nJobs);
    Scene scene;
    std::atomic<int> nAsked{0};
    InstallerRequest request = scene.Request(nJobs);
    request.m_isInterrupted = [&] { return ++nAsked >= k; };
    Status outcome;
    EXPECT_NO_THROW(outcome = BuildInstaller(Env::Default(), request)) << label;
    if (k <= nQuestions) {
      EXPECT_TRUE(outcome.Is(Status::kInterrupted)) << label << Lines(outcome);
      EXPECT_EQ(ReadWholeFile(scene.Output()), kOlderInstaller) << label;
    } else {
      EXPECT_TRUE(outcome.IsOk()) << label << Lines(outcome);
      EXPECT_EQ(ReadWholeFile(scene.Output()), expected) << label;
    }
    scene.CheckSurroundings("", label);
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, BuildJobsTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "j" + std::to_string(info.param); });

// The limit on compressed data: every stream must start within it, so the
// build stops as soon as the stub and the compressed data in front of the
// last stream pass it, without compressing the rest, and says which limit
// it met. Compressed data of the last entry beyond it is no fault. The limit
// is lowered so that a few hundred KiB of data that does not compress meet
// it, as 2 GiB would.
// `size` pseudo-random bytes, which zlib cannot make smaller.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

struct LimitCase {
  const char* label;
  std::vector<size_t> sizes;  // of files that do not compress
  bool bBuilds;
  int nBegunWithOneJob;  // the entries a build with one job begins: up to the one that passes the limit
};

class BuildLimitTest : public ::testing::TestWithParam<std::tuple<LimitCase, int>> {};

TEST_P(BuildLimitTest, StopsAsSoonAsTheCompressedDataPassesTheLimit) {
  const LimitCase& c = std::get<0>(GetParam());
  const int nJobs = std::get<1>(GetParam());
  TempDir dir;
  const std::string stub = MinimalStub("limit test stub");
  WriteWholeFile(dir.File("stub.exe"), stub);
  InstallerRequest request;
  request.m_strOutput = dir.File("setup.exe").c_str();
  request.m_strStub = dir.File("stub.exe").c_str();
  for (size_t i = 0; i < c.sizes.size(); ++i) {
    std::string name = "input" + std::to_string(i) + ".bin";
    WriteWholeFile(dir.File(name), RandomBytes(c.sizes[i], static_cast<unsigned>(i + 1)));
    request.m_files.push_back(dir.File(name).c_str());
  }
  request.m_nJobs = nJobs;
  request.m_nMaxStreamOffset = stub.size() + 200000;
  std::atomic<int> nBegun{0};
  request.m_pfnProgress = [](int code, void*, void* user) {
    if (code == SFX_CB_FILE_BEGIN) ++*static_cast<std::atomic<int>*>(user);
  };
  request.m_pProgressUser = &nBegun;
  Status outcome = BuildInstaller(Env::Default(), request);
  if (c.bBuilds) {
    EXPECT_TRUE(outcome.IsOk()) << c.label << Lines(outcome);
    return;
  }
  EXPECT_TRUE(Failed(outcome)) << c.label << Lines(outcome);
  EXPECT_EQ(std::string(outcome.GetFile().GetString()), dir.File("setup.exe"));
  EXPECT_EQ(std::string(outcome.GetReason().GetString()),
            "the compressed data in front of the last stream passed 2 GiB: a stream of an installer must start "
            "below 2 GiB (the last one may run on past it); the build stopped there and OUTPUT is as it was");
  if (nJobs == 1) {
    EXPECT_EQ(nBegun.load(), c.nBegunWithOneJob) << c.label;
  }
  EXPECT_LT(nBegun.load(), static_cast<int>(c.sizes.size())) << c.label << ": the last entries were never begun";
  EXPECT_EQ(ListFolder(dir.Path()).size(), c.sizes.size() + 1) << "no installer and no temporary file";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildLimitTest,
    ::testing::Combine(::testing::Values(LimitCase{"the first passes it", {300000, 1000, 300000, 300000}, false, 1},
                                         LimitCase{"only the last reaches beyond", {1000, 1000, 300000}, true, 3},
                                         LimitCase{"the first two together", {120000, 120000, 300000, 300000}, false, 2}),
                       ::testing::Values(1, 2)),
    [](const ::testing::TestParamInfo<std::tuple<LimitCase, int>>& info) {
      std::string label = std::get<0>(info.param).label;
      std::replace(label.begin(), label.end(), ' ', '_');
      return label + "_j" + std::to_string(std::get<1>(info.param));
    });

// A source that changes while the build reads it fails the build, naming
// the source, as tar's "file changed as we read it" does, and OUTPUT stays
// the older installer. The change is made in the file system itself, after
// the build's first read of the source, through a double that passes every
// call on to the real Env.
class ChangingEnv : public EnvWrapper {
 public:
  ChangingEnv(const std::string& path, std::function<void()> change)
      : EnvWrapper(Env::Default()), m_strPath(path), m_change(std::move(change)) {}

  Status OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) override {
    Status status = EnvWrapper::OpenFile(path, flags, pFile);
    if (status.IsOk() && m_strPath == path && (flags & Env::kWrite) == 0) {
      *pFile = std::make_unique<ChangingFile>(std::move(*pFile), this);
    }
    return status;
  }

 private:
  // Passes every call on; after the first read, makes the change once.
  class ChangingFile : public EnvFile {
   public:
    ChangingFile(std::unique_ptr<EnvFile> base, ChangingEnv* env) : m_pBase(std::move(base)), m_pEnv(env) {}
    Status Read(void* buffer, size_t count, size_t* pnRead) override {
      Status status = m_pBase->Read(buffer, count, pnRead);
      if (!m_pEnv->m_bChanged) {
        m_pEnv->m_bChanged = true;
        m_pEnv->m_change();
      }
      return status;
    }
    Status Write(const void* data, size_t count) override { return m_pBase->Write(data, count); }
    Status Seek(int64_t offset, SeekOrigin origin, uint64_t* pnPosition) override {
      return m_pBase->Seek(offset, origin, pnPosition);
    }
    Status GetLength(uint64_t* pnLength) override { return m_pBase->GetLength(pnLength); }
    Status GetPosition(uint64_t* pnPosition) override { return m_pBase->GetPosition(pnPosition); }
    Status GetIdentity(FileIdentity* pIdentity) override { return m_pBase->GetIdentity(pIdentity); }
    Status GetModificationTime(uint64_t* pnTime) override { return m_pBase->GetModificationTime(pnTime); }
    Status Close() override { return m_pBase->Close(); }

   private:
    std::unique_ptr<EnvFile> m_pBase;
    ChangingEnv* m_pEnv;
  };

  std::string m_strPath;
  std::function<void()> m_change;
  bool m_bChanged = false;
};

struct ChangeCase {
  const char* label;
  void (*change)(const std::string& path);  // done to alpha.txt (20000 bytes) after the first read
  const char* reason;                       // the failure's reason
};

const char kChangedReason[] =
    "changed as it was read: its size or modification time is not what it was when it was opened; build again once "
    "it stays as it is";

void Shrink(const std::string& path) { std::filesystem::resize_file(path, 1000); }
void Grow(const std::string& path) { WriteWholeFile(path, Content(kSources[0]) + std::string(5000, 'g')); }
// The same length, other bytes, and a modification time a minute later (a
// system may record times coarsely).
void Rewrite(const std::string& path) {
  std::string bytes = Content(kSources[0]);
  std::reverse(bytes.begin(), bytes.end());
  std::filesystem::file_time_type before = std::filesystem::last_write_time(path);
  WriteWholeFile(path, bytes);
  std::filesystem::last_write_time(path, before + std::chrono::minutes(1));
}

class BuildChangingSourceTest : public ::testing::TestWithParam<std::tuple<ChangeCase, int>> {};

TEST_P(BuildChangingSourceTest, ASourceThatChangesAsItIsReadFailsTheBuild) {
  const ChangeCase& c = std::get<0>(GetParam());
  Scene scene;
  const std::string source = scene.SourcesFolder() + PathSeparator() + kSources[0].name;
  ChangingEnv env(source, [&] { c.change(source); });
  InstallerRequest request = scene.Request(std::get<1>(GetParam()));
  Status outcome = BuildInstaller(&env, request);
  EXPECT_TRUE(Failed(outcome)) << c.label << Lines(outcome);
  EXPECT_EQ(std::string(outcome.GetFile().GetString()), scene.Output() + ": " + source) << c.label;
  EXPECT_EQ(std::string(outcome.GetReason().GetString()), c.reason) << c.label;
  EXPECT_EQ(ReadWholeFile(scene.Output()), kOlderInstaller) << c.label;
  EXPECT_EQ(ListFolder(scene.OutputFolder()), (std::vector<std::string>{"setup.exe", "setup.exe.~0.partial"}))
      << c.label << ": no temporary file stays";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, BuildChangingSourceTest,
    ::testing::Combine(
        ::testing::Values(
            ChangeCase{"shrinks", Shrink,
                       "ended before its size: it was 20000 bytes when it was opened and 4096 could be read; build "
                       "again once it stays as it is"},
            ChangeCase{"grows", Grow, kChangedReason}, ChangeCase{"is_rewritten", Rewrite, kChangedReason}),
        ::testing::Values(1, 2)),
    [](const ::testing::TestParamInfo<std::tuple<ChangeCase, int>>& info) {
      return std::string(std::get<0>(info.param).label) + "_j" + std::to_string(std::get<1>(info.param));
    });

}  // namespace
