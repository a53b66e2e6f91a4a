#include "ui/output_path_limit.h"

#include <windows.h>

#include "framework/env.h"

namespace {

// `folder` as the system resolves it; as given when it cannot say.
CString FullPathOf(const CString& folder) {
  DWORD nNeeded = GetFullPathNameA(folder, 0, nullptr, nullptr);
  if (nNeeded == 0) return folder;
  CString full;
  DWORD nWritten = GetFullPathNameA(folder, nNeeded, full.GetBuffer(static_cast<int>(nNeeded)), nullptr);
  full.ReleaseBuffer();
  return nWritten == 0 || nWritten >= nNeeded ? folder : full;
}

}  // namespace

bool OutputPathsFit(const CSfxArchive& archive, const CString& folder) {
  CString full = FullPathOf(folder);
  for (int i = 0; i < archive.GetEntryCount(); ++i) {
    if (Env::Default()->JoinPath(full, archive.GetEntry(i).m_strName).GetLength() > kMaxOutputPathLength) {
      return false;
    }
  }
  return true;
}
