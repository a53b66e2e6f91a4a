// DiscardEnv: an Env that reads through to a real one but throws away
// everything written. Files opened for writing exist only as counters of
// their length and position; removing one succeeds. sfxpack's `verify`
// extracts through it, so an archive is checked by the real extractor
// without a byte reaching the disk.
#pragma once

#include "framework/env_wrapper.h"

class DiscardEnv : public EnvWrapper {
 public:
  // What GetPathIdentity reports: any nonzero number reports a failure.
  static constexpr OsError kNothingThere = 2;

  explicit DiscardEnv(Env* base = Env::Default()) : EnvWrapper(base) {}

  OsError OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) override;
  OsError DuplicateFile(const char*, const char*) override { return 0; }
  bool FolderExists(const char*) override { return true; }
  OsError CreateFolder(const char*) override { return 0; }
  // Nothing written exists, so no path names a file.
  OsError GetPathIdentity(const char*, FileIdentity*) override { return kNothingThere; }
  OsError RemoveFile(const char*) override { return 0; }
  OsError RenameFile(const char*, const char*) override { return 0; }
};
