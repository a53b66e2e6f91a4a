// Status: success and failure, and the kinds the platform's Env reports for
// what the file system does.
#include <gtest/gtest.h>

#include <functional>

#include "framework/env.h"
#include "framework/status.h"
#include "tests/support/temp_dir.h"

namespace {

// A default-constructed Status is the success value.
TEST(StatusTest, SuccessHasNoKindFileOrReason) {
  Status ok;
  EXPECT_TRUE(ok.IsOk());
  EXPECT_TRUE(ok.Is(Status::kOk));
  EXPECT_TRUE(ok.GetFile().IsEmpty());
  EXPECT_EQ(ok.ToString(), "OK");
  EXPECT_TRUE(ok.Explain("reading failed").IsOk()) << "success stays success";
}

TEST(StatusTest, AFailureIsToldOfItsFileAndExplainedKeepingItsKind) {
  // The arguments are kind, file, reason and system code.
  Status failure(Status::kNoSpace, "out.bin", "No space left", 28);
  EXPECT_FALSE(failure.IsOk());
  EXPECT_EQ(failure.ToString(), "out.bin: No space left");
  // Explain puts the new words first and the old reason in parentheses. It keeps the kind and the
  // system code.
  Status explained = failure.Explain("writing failed");
  EXPECT_EQ(explained.ToString(), "out.bin: writing failed (No space left)");
  EXPECT_TRUE(explained.Is(Status::kNoSpace));
  EXPECT_EQ(explained.GetSystemCode(), 28);
  // About replaces the file named at the front and leaves everything else.
  Status moved = explained.About("setup.exe");
  EXPECT_EQ(moved.ToString(), "setup.exe: writing failed (No space left)");
  EXPECT_TRUE(moved.Is(Status::kNoSpace));
  // With an empty file the text is the reason alone, with no "file: " prefix.
  EXPECT_EQ(Status(Status::kIoError, "", "no file").ToString(), "no file");
}

struct KindCase {
  const char* label;
  // Makes the platform fail inside `dir`; returns the path it failed on.
  std::function<Status(const TempDir& dir, std::string* pPath)> fail;
  Status::Kind kind;
};

class EnvKindTest : public ::testing::TestWithParam<KindCase> {};

// What the file system does decides the kind; the failure names the path
// and carries the system's own words and number.
TEST_P(EnvKindTest, TheFailureHasTheKindOfWhatHappened) {
  TempDir dir;
  std::string path;
  Status status = GetParam().fail(dir, &path);
  EXPECT_EQ(status.GetKind(), GetParam().kind) << GetParam().label << ": " << status.ToString().GetString();
  // The failure must name exactly the path the lambda recorded.
  EXPECT_EQ(status.GetFile(), path.c_str()) << GetParam().label;
  EXPECT_FALSE(status.GetReason().IsEmpty()) << GetParam().label;
  // A zero code would mean the system's own error number was lost.
  EXPECT_NE(status.GetSystemCode(), 0) << GetParam().label;
}

// The opened file, if any, is dropped when the helper returns; only the status matters.
Status OpenAt(const std::string& path, unsigned flags) {
  std::unique_ptr<EnvFile> file;
  return Env::Default()->OpenFile(path.c_str(), flags, &file);
}

// The last argument names each generated test after its label instead of its index.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvKindTest,
    ::testing::Values(
        KindCase{"OpeningAMissingFile",
                 [](const TempDir& dir, std::string* p) { return OpenAt(*p = dir.File("missing"), Env::kRead); },
                 Status::kNotFound},
        KindCase{"CreatingNewWhereAFileIs",
                 [](const TempDir& dir, std::string* p) {
                   // The assignment inside the argument stores the path in *p before the file is
                   // written, and the open below reuses it.
                   WriteWholeFile(*p = dir.File("taken"), "x");
                   return OpenAt(*p, Env::kWrite | Env::kCreateNew);
                 },
                 Status::kExists},
        KindCase{"CreatingAFolderThatExists",
                 [](const TempDir& dir, std::string* p) { return Env::Default()->CreateFolder((*p = dir.Path()).c_str()); },
                 Status::kExists},
        KindCase{"RemovingAMissingFile",
                 [](const TempDir& dir, std::string* p) { return Env::Default()->RemoveFile((*p = dir.File("gone")).c_str()); },
                 Status::kNotFound},
        KindCase{"OpeningAFolderAsAFile",
                 [](const TempDir& dir, std::string* p) { return OpenAt(*p = dir.Path(), Env::kRead); },
#if defined(_WIN32)
                 Status::kAccessDenied
#else
                 Status::kIsFolder
#endif
        }),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.label); });

}  // namespace
