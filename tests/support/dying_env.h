// DyingEnv: a test double for a program that is killed. It passes every call
// on to a real Env until the n-th change it was asked to let through has
// been made; from then on every call that would change a file or folder
// (opening for writing or creating, writing, renaming, removing, creating
// or removing a folder, removal at restart) fails and changes nothing, as
// if the process had ended there. Reads still work, so the code under test
// may go on running without making a difference. One thread at a time.
#pragma once

#include "framework/env_wrapper.h"

class DyingEnv : public EnvWrapper {
 public:
  // Dies once `nChanges` changes have been made (0: never; counts them).
  explicit DyingEnv(int nChanges, Env* base = Env::Default()) : EnvWrapper(base), m_nLeft(nChanges) {}

  // Changes made so far.
  int GetChangeCount() const { return m_nMade; }
  bool IsDead() const { return m_bDead; }

  Status OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) override;
  Status DuplicateFile(const char* from, const char* to) override;
  Status CreateFolder(const char* path) override;
  Status RemoveFile(const char* path) override;
  Status RenameFile(const char* from, const char* to) override;
  Status RemoveFolder(const char* path) override;
  Status RemoveFileAtRestart(const char* path) override;

 private:
  friend class DyingFile;
  // Whether one more change about `file` may be made; false once dead.
  bool MayChange();
  Status Dead(const CString& file) const;

  int m_nLeft;
  int m_nMade = 0;
  bool m_bDead = false;
};
