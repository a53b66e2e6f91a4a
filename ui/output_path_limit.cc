#include "ui/output_path_limit.h"

#include <windows.h>

#include <algorithm>
#include <string>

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
  if (archive.GetEntryCount() == 0) return true;
  CString full = FullPathOf(folder);
  // Each entry is written under a temporary name first.
  int nLongestName = CSfxArchive::GetTemporaryNameLength();
  for (int i = 0; i < archive.GetEntryCount(); ++i) {
    nLongestName = std::max(nLongestName, archive.GetEntry(i).m_strName.GetLength());
  }
  return Env::Default()->JoinPath(full, CString(std::string(static_cast<size_t>(nLongestName), 'x'))).GetLength() <=
         kMaxOutputPathLength;
}
