// The folder part of a path, as sfxpack's commands need it: a build checks
// that OUTPUT's folder exists, an extraction creates DIR's missing parents.
#pragma once

#include "framework/env.h"
#include "framework/string.h"

// The folder part of `path`, without its last separator (as `env` knows
// separators); empty when the path names a file of the current folder.
CString FolderOf(Env* env, const CString& path);
