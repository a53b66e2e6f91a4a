/*
 * Converts names where they cross the wrapped Env: bare names go out in the code page of names,
 * and joined names come back as local names.
 */
#include "tools/codepage_names_env.h"

#include "framework/name_codepage.h"

CString CodePageNamesEnv::GetBareName(const CString& path) {
  CString name = EnvWrapper::GetBareName(path);
  CString encoded;
  return EncodeName(name, &encoded) ? encoded : name;
}

CString CodePageNamesEnv::JoinPath(const CString& folder, const CString& name) {
  CString local;
  return EnvWrapper::JoinPath(folder, DecodeName(name, &local) ? local : name);
}
