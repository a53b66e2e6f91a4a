// DiscardEnv: an Env that reads through to a real one but throws away
// everything written. Files opened for writing exist only as counters of
// their length and position; removing or renaming one succeeds, and no
// path names anything written (GetPathIdentity: kNotFound). sfxpack's
// `verify` extracts through it, so an archive is checked by the real
// extractor without a byte reaching the disk. As safe for threads as the
// Env below.
#pragma once

#include "framework/env_wrapper.h"

class DiscardEnv : public EnvWrapper {
 public:
  // The folder an extraction through this Env is told to write into: any
  // name serves, as nothing reaches it; the archive's own folder is never
  // touched.
  static constexpr const char* kDiscardFolder = "verify";

  explicit DiscardEnv(Env* base = Env::Default()) : EnvWrapper(base) {}

  Status OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) override;
  Status DuplicateFile(const char*, const char*) override { return Status::OK(); }
  bool FolderExists(const char*) override { return true; }
  Status CreateFolder(const char*) override { return Status::OK(); }
  Status GetPathIdentity(const char* path, FileIdentity*) override;
  Status GetPathStamp(const char* path, FileStamp*) override;
  Status RemoveFile(const char*) override { return Status::OK(); }
  Status RenameFile(const char*, const char*) override { return Status::OK(); }
};
