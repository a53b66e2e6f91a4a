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

#include "framework/env.h"

class RerootedEnv : public Env {
 public:
  // `base` must outlive the object.
  RerootedEnv(const std::string& madeUp, const std::string& real, Env* base = Env::Default())
      : m_strMadeUp(madeUp), m_strReal(real), m_pBase(base) {}

  OsError OpenFile(const char* path, unsigned flags, std::unique_ptr<EnvFile>* pFile) override {
    return m_pBase->OpenFile(Real(path).c_str(), flags, pFile);
  }
  CString GetModulePath() override { return m_pBase->GetModulePath(); }
  OsError DuplicateFile(const char* from, const char* to) override {
    return m_pBase->DuplicateFile(Real(from).c_str(), Real(to).c_str());
  }
  bool FolderExists(const char* path) override { return m_pBase->FolderExists(Real(path).c_str()); }
  OsError CreateFolder(const char* path) override { return m_pBase->CreateFolder(Real(path).c_str()); }
  OsError GetPathIdentity(const char* path, FileIdentity* pIdentity) override {
    return m_pBase->GetPathIdentity(Real(path).c_str(), pIdentity);
  }
  OsError RemoveFile(const char* path) override { return m_pBase->RemoveFile(Real(path).c_str()); }
  OsError RenameFile(const char* from, const char* to) override {
    return m_pBase->RenameFile(Real(from).c_str(), Real(to).c_str());
  }
  CString JoinPath(const CString& folder, const CString& name) override { return m_pBase->JoinPath(folder, name); }
  CString GetBareName(const CString& path) override { return m_pBase->GetBareName(path); }
  bool FindLinkedResource(const char* type, unsigned short id, const void** pData, size_t* pnSize) override {
    return m_pBase->FindLinkedResource(type, id, pData, pnSize);
  }
  CString DescribeError(OsError error) override { return m_pBase->DescribeError(error); }

 private:
  // `path` as the real Env knows it.
  std::string Real(const std::string& path) const;

  std::string m_strMadeUp;
  std::string m_strReal;
  Env* m_pBase;
};
