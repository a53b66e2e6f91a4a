// RerootedEnv: a test double that serves a made-up folder from a real one.
// Every path that starts with the made-up folder and a separator is passed
// on to the real Env with the real folder in its place; other paths pass as
// they are. The made-up folder does not exist, so a file operation that
// reaches the system without passing through this Env finds nothing there:
// a test can show that a piece of code does all its file work through the
// Env it is given.
#pragma once

#include <memory>
#include <string>

#include "framework/env_wrapper.h"

class RerootedEnv : public EnvWrapper {
 public:
  // `base` must outlive the object.
  RerootedEnv(const std::string& madeUp, const std::string& real, Env* base = Env::Default())
      : EnvWrapper(base), m_strMadeUp(madeUp), m_strReal(real) {}

  Status OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) override {
    return target()->OpenFile(Real(path).c_str(), flags, pFile);
  }
  Status DuplicateFile(const char* from, const char* to) override {
    return target()->DuplicateFile(Real(from).c_str(), Real(to).c_str());
  }
  bool FolderExists(const char* path) override { return target()->FolderExists(Real(path).c_str()); }
  Status CreateFolder(const char* path) override { return target()->CreateFolder(Real(path).c_str()); }
  Status GetPathIdentity(const char* path, FileIdentity* pIdentity) override {
    return target()->GetPathIdentity(Real(path).c_str(), pIdentity);
  }
  Status RemoveFile(const char* path) override { return target()->RemoveFile(Real(path).c_str()); }
  Status RenameFile(const char* from, const char* to) override {
    return target()->RenameFile(Real(from).c_str(), Real(to).c_str());
  }

 private:
  // `path` as the real Env knows it.
  std::string Real(const std::string& path) const;

  std::string m_strMadeUp;
  std::string m_strReal;
};
