// CodePageNamesEnv: an Env through which an archive sees file names as its
// directory holds them, in the code page of names (framework/name_codepage.h),
// while the files themselves keep the names of this machine.
//
// A source file's bare name is given in the code page, so that the builder
// stores it so; an entry's name joined to a folder is turned back into this
// machine's name, so that the extractor writes the file the publisher named.
// On Windows both are the names as they are. Callers check first that each
// name converts (EncodeName, DecodeName): one that does not passes unchanged.
#pragma once

#include "framework/env_wrapper.h"

class CodePageNamesEnv : public EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;

  CString GetBareName(const CString& path) override;
  CString JoinPath(const CString& folder, const CString& name) override;
};
