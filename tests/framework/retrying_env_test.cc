// The Env that outwaits brief holds: a call that another program's hold
// fails the first few times succeeds, one held for good fails after the
// patience with the system's answer, and other failures are not repeated.
// The holds are answered by a double as Windows answers them (sharing
// violation, access denied), and time passes on the double's clock, not
// the machine's.
#include "framework/retrying_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// Answers the first `nHeld` calls of each kind that a hold can fail with
// `held`, as the system does while another program holds the file, then
// passes them on; its pauses only advance its clock.
class HeldEnv : public EnvWrapper {
 public:
  HeldEnv(int nHeld, Status::Kind held) : EnvWrapper(Env::Default()), m_nHeld(nHeld), m_held(held) {}

  Status OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) override {
    return Held(path) ? Answer(path) : EnvWrapper::OpenFile(path, flags, pFile);
  }
  Status RemoveFile(const char* path) override { return Held(path) ? Answer(path) : EnvWrapper::RemoveFile(path); }
  Status RenameFile(const char* from, const char* to) override {
    return Held(from) ? Answer(from) : EnvWrapper::RenameFile(from, to);
  }
  Status RemoveFolder(const char* path) override {
    return Held(path) ? Answer(path) : EnvWrapper::RemoveFolder(path);
  }
  Status CheckRenamable(const char* path) override {
    return Held(path) ? Answer(path) : EnvWrapper::CheckRenamable(path);
  }
  void SleepForMilliseconds(int nMilliseconds) override { m_nClockMs += nMilliseconds; }

  int m_nCalls = 0;
  int m_nClockMs = 0;

 private:
  bool Held(const char*) { return ++m_nCalls <= m_nHeld || m_nHeld < 0; }
  Status Answer(const char* path) const { return Status(m_held, path, "held by another program"); }

  int m_nHeld;
  Status::Kind m_held;
};

struct HeldCall {
  const char* label;
  std::function<Status(Env*, const std::string& folder)> call;
};

void PrintTo(const HeldCall& value, std::ostream* os) { *os << value.label; }

class RetryingEnvTest : public ::testing::TestWithParam<HeldCall> {
 protected:
  void SetUp() override {
    m_strFolder = m_dir.File("folder");
    MakeFolder(m_strFolder);
    WriteWholeFile(m_strFolder + PathSeparator() + "a.txt", "a");
    MakeFolder(m_strFolder + PathSeparator() + "empty");
  }
  TempDir m_dir;
  std::string m_strFolder;
};

TEST_P(RetryingEnvTest, ABriefHoldIsOutwaited) {
  for (Status::Kind kind : {Status::kInUse, Status::kAccessDenied}) {
    SetUp();
    HeldEnv held(3, kind);
    RetryingEnv env(&held);
    EXPECT_TRUE(GetParam().call(&env, m_strFolder).IsOk());
    EXPECT_EQ(held.m_nCalls, 4);
    EXPECT_EQ(held.m_nClockMs, 10 + 20 + 40) << "backing off from the first pause, doubling";
  }
}

TEST_P(RetryingEnvTest, AHoldThatLastsFailsAfterThePatienceWithTheSystemsAnswer) {
  HeldEnv held(-1, Status::kInUse);
  RetryingEnv env(&held);
  Status status = GetParam().call(&env, m_strFolder);
  EXPECT_TRUE(status.Is(Status::kInUse));
  EXPECT_EQ(held.m_nClockMs, RetryingEnv::kPatienceMs);
  EXPECT_LT(held.m_nCalls, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, RetryingEnvTest,
    ::testing::Values(
        HeldCall{"open", [](Env* env, const std::string& folder) {
                   std::unique_ptr<EnvFile> file;
                   return env->OpenFile((folder + PathSeparator() + "a.txt").c_str(), Env::kRead, &file);
                 }},
        HeldCall{"remove", [](Env* env, const std::string& folder) {
                   return env->RemoveFile((folder + PathSeparator() + "a.txt").c_str());
                 }},
        HeldCall{"rename", [](Env* env, const std::string& folder) {
                   return env->RenameFile((folder + PathSeparator() + "a.txt").c_str(),
                                          (folder + PathSeparator() + "b.txt").c_str());
                 }},
        HeldCall{"remove folder", [](Env* env, const std::string& folder) {
                   return env->RemoveFolder((folder + PathSeparator() + "empty").c_str());
                 }},
        HeldCall{"check renamable", [](Env* env, const std::string& folder) {
                   return env->CheckRenamable((folder + PathSeparator() + "a.txt").c_str());
                 }}));

TEST(RetryingEnvOtherFailures, AreAnsweredAtOnce) {
  HeldEnv held(0, Status::kInUse);
  RetryingEnv env(&held);
  TempDir dir;
  EXPECT_TRUE(env.RemoveFile(dir.File("missing").c_str()).Is(Status::kNotFound));
  EXPECT_EQ(held.m_nCalls, 1);
  EXPECT_EQ(held.m_nClockMs, 0);
}

}  // namespace
