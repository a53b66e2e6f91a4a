#include "ui/output_path_limit.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "framework/env.h"
#include "sfx/replacement_journal.h"

namespace {

// `folder` as the system resolves it; as given when it cannot say.
CString FullPathOf(const CString& folder) {
  // Asked with no buffer, the call returns the size needed, counting the terminating zero. A
  // successful second call returns the length without it, so any result of nNeeded or more is not
  // taken.
  DWORD nNeeded = GetFullPathNameA(folder, 0, nullptr, nullptr);
  if (nNeeded == 0) return folder;
  CString full;
  DWORD nWritten = GetFullPathNameA(folder, nNeeded, full.GetBuffer(static_cast<int>(nNeeded)), nullptr);
  full.ReleaseBuffer();
  return nWritten == 0 || nWritten >= nNeeded ? folder : full;
}

}  // namespace

bool OutputPathsFit(const CSfxArchive& archive, const CString& folder, SfxFailure* pTooLong) {
  Env* env = Env::Default();
  CString full = FullPathOf(folder);
  // Only the temporary name's length matters here, so a run of 'x' characters that long gives the
  // same joined length.
  CString temporary = CString(std::string(static_cast<size_t>(CSfxArchive::GetTemporaryNameLength()), 'x').c_str());
  for (int i = 0; i < archive.GetEntryCount(); ++i) {
    const CString& name = archive.GetEntry(i).m_strName;
    CString path = env->JoinPath(full, name);
    // Each entry is written under a temporary name first, and a file it
    // replaces waits under a backup name.
    int nLongest = std::max(path.GetLength(), env->JoinPath(full, temporary).GetLength());
    // A backup name is used only for a file that already exists, so only then is its path counted.
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
      // The backup path swaps the entry's name for a backup name of the given length. If that
      // length were 25 for a 5-character name, a 40-character path would need 60.
      nLongest = std::max(nLongest, path.GetLength() - name.GetLength() +
                                        CReplacementJournal::GetBackupNameLength(name.GetLength()));
    }
    // The comparison is strict, so a path of exactly 259 characters still fits. Checking stops at
    // the first entry that does not.
    if (nLongest > kMaxOutputPathLength) {
      pTooLong->m_strEntry = name;
      pTooLong->m_strPath = path;
      pTooLong->m_strReason.Format("is too long: the files written for it need paths of %d characters, more than "
                                   "the system's limit of %d",
                                   nLongest, kMaxOutputPathLength);
      return false;
    }
  }
  return true;
}
