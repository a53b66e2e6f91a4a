#include "payload/self_removal.h"

#include <sddl.h>

#include <cstdio>
#include <vector>

#include "framework/ansi_path.h"
#include "framework/system_dlls.h"
#include "payload/patience.h"
#include "payload/uninstall_codes.h"

namespace {

const DWORD kOriginalEndTimeoutMs = 60 * 1000;
// How long a copy ended before it ran may take to be gone.
const DWORD kEndedCopyTimeoutMs = 10 * 1000;
// Private folders tried before giving up: a name taken already, or a copy
// tampered with, costs one.
const int kFolderAttempts = 16;
// Who may use the private folder of an elevated uninstaller: the system and
// the administrators, nobody else; the temporary folder's permissions are
// not inherited.
const char kElevatedFolderSecurity[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// What identifies one file on the system, whatever its name.
struct FileIdentity {
  DWORD nVolume = 0;
  DWORD nIndexHigh = 0;
  DWORD nIndexLow = 0;
  bool operator==(const FileIdentity& other) const {
    return nVolume == other.nVolume && nIndexHigh == other.nIndexHigh && nIndexLow == other.nIndexLow;
  }
};

bool GetIdentity(HANDLE hFile, FileIdentity* pIdentity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(hFile, &info)) return false;
  pIdentity->nVolume = info.dwVolumeSerialNumber;
  pIdentity->nIndexHigh = info.nFileIndexHigh;
  pIdentity->nIndexLow = info.nFileIndexLow;
  return true;
}

// Closes the handle it holds when it goes.
class CScopedHandle {
 public:
  explicit CScopedHandle(HANDLE hHandle = INVALID_HANDLE_VALUE) : m_hHandle(hHandle) {}
  ~CScopedHandle() { Reset(INVALID_HANDLE_VALUE); }
  CScopedHandle(const CScopedHandle&) = delete;
  CScopedHandle& operator=(const CScopedHandle&) = delete;
  void Reset(HANDLE hHandle) {
    if (IsValid()) CloseHandle(m_hHandle);
    m_hHandle = hHandle;
  }
  bool IsValid() const { return m_hHandle != INVALID_HANDLE_VALUE && m_hHandle != nullptr; }
  HANDLE Get() const { return m_hHandle; }

 private:
  HANDLE m_hHandle;
};

// Opens `path` as CreateFileA does with these arguments (no security
// attributes, no template), outwaiting brief holds of other programs.
HANDLE OpenPatiently(const std::string& path, DWORD nAccess, DWORD nShare, DWORD nDisposition, DWORD nFlags) {
  CPatience patience;
  HANDLE hFile = INVALID_HANDLE_VALUE;
  do {
    hFile = CreateFileA(path.c_str(), nAccess, nShare, nullptr, nDisposition, nFlags, nullptr);
  } while (hFile == INVALID_HANDLE_VALUE && patience.WaitAfter(GetLastError()));
  return hFile;
}

// The whole content of the file at `path`, read from one open handle; false
// when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<char>* pBytes) {
  CScopedHandle file(OpenPatiently(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
  LARGE_INTEGER size;
  if (!file.IsValid() || !GetFileSizeEx(file.Get(), &size) || size.QuadPart > 64 * 1024 * 1024) return false;
  pBytes->resize(static_cast<size_t>(size.QuadPart));
  DWORD nRead = 0;
  return ReadFile(file.Get(), pBytes->data(), static_cast<DWORD>(pBytes->size()), &nRead, nullptr) &&
         nRead == pBytes->size();
}

// True when the file of `hFile`, read from its start, holds exactly `bytes`.
bool HoldsExactly(HANDLE hFile, const std::vector<char>& bytes) {
  LARGE_INTEGER size;
  LARGE_INTEGER start = {};
  if (!GetFileSizeEx(hFile, &size) || size.QuadPart != static_cast<LONGLONG>(bytes.size()) ||
      !SetFilePointerEx(hFile, start, nullptr, FILE_BEGIN)) {
    return false;
  }
  std::vector<char> read(bytes.size());
  DWORD nRead = 0;
  return ReadFile(hFile, read.data(), static_cast<DWORD>(read.size()), &nRead, nullptr) && nRead == read.size() &&
         read == bytes;
}

// True when this process runs with an administrator's full rights.
bool IsElevated() {
  HANDLE hToken = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken)) return false;
  TOKEN_ELEVATION elevation = {};
  DWORD nSize = 0;
  BOOL bRead = GetTokenInformation(hToken, TokenElevation, &elevation, sizeof elevation, &nSize);
  CloseHandle(hToken);
  return bRead && elevation.TokenIsElevated != 0;
}

// Deletes the file or empty folder at `path` when it is still the item of
// `identity`, this run's own: opened for deletion by name, it is checked
// first, so that nothing another program put under that name is removed.
void DeleteIfStillOurs(const std::string& path, const FileIdentity& identity) {
  CScopedHandle item(OpenPatiently(path, DELETE | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
  FileIdentity found;
  if (!item.IsValid() || !GetIdentity(item.Get(), &found) || !(found == identity)) return;
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = TRUE;
  CPatience patience;
  while (!SetFileInformationByHandle(item.Get(), FileDispositionInfo, &disposition, sizeof disposition) &&
         patience.WaitAfter(GetLastError())) {
  }
}

// True when `folder` (with its trailing backslash) is a folder of its own,
// no link, as its attributes say: somewhere a private folder may be made.
bool IsFolderNoLink(const std::string& folder) {
  if (folder.empty()) return false;
  DWORD nAttributes = GetFileAttributesA(folder.c_str());
  return nAttributes != INVALID_FILE_ATTRIBUTES &&
         (nAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == FILE_ATTRIBUTE_DIRECTORY;
}

// "Bxuninstall-" and 16 random hexadecimal digits, then `suffix`; empty
// when the system gives no random numbers.
std::string MakeRandomName(const char* suffix) {
  unsigned char random[8];
  if (!GenerateSystemRandom(random, sizeof random)) return std::string();
  char name[48];
  snprintf(name, sizeof name, "Bxuninstall-%02x%02x%02x%02x%02x%02x%02x%02x%s", random[0], random[1], random[2],
           random[3], random[4], random[5], random[6], random[7], suffix);
  return name;
}

// One private folder and the copy in it, from their creation to the copy's
// start. Everything is held open by handle: the folder against renaming and
// deletion, the copy against writing, renaming and deletion. What this
// object made and did not start is deleted when it goes, when it is still
// what was made.
class CCleanupCopy {
 public:
  CCleanupCopy() = default;
  ~CCleanupCopy() {
    if (m_bStarted) return;
    m_copy.Reset(INVALID_HANDLE_VALUE);
    if (m_bCopyMade) DeleteIfStillOurs(m_strCopy, m_copyIdentity);
    m_folder.Reset(INVALID_HANDLE_VALUE);
    if (m_bFolderOurs) DeleteIfStillOurs(m_strFolder, m_folderIdentity);
  }
  CCleanupCopy(const CCleanupCopy&) = delete;
  CCleanupCopy& operator=(const CCleanupCopy&) = delete;

  // Makes a new folder of a random name in `tempFolder` (ending with a
  // backslash) and holds it. False when the name was taken or the folder
  // cannot be made or held; `*pbFatal` then says whether trying another
  // name is pointless (no random numbers, the temporary folder refused).
  bool MakeFolder(const std::string& tempFolder, SECURITY_ATTRIBUTES* pSecurity, bool* pbFatal) {
    *pbFatal = false;
    std::string name = MakeRandomName("");
    if (name.empty()) {
      *pbFatal = true;
      return false;
    }
    m_strFolder = tempFolder + name;
    CPatience patience;
    while (!CreateDirectoryA(m_strFolder.c_str(), pSecurity)) {
      if (patience.WaitAfter(GetLastError())) continue;
      *pbFatal = GetLastError() != ERROR_ALREADY_EXISTS;
      return false;
    }
    // Held without sharing deletion, so that it cannot be renamed away
    // and another folder put under its name; never through a link. (The
    // handle has no right to delete: the copy's start opens the folder as
    // its current folder, sharing no deletion.)
    m_folder.Reset(OpenPatiently(m_strFolder, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
    BY_HANDLE_FILE_INFORMATION info;
    if (!m_folder.IsValid() || !GetFileInformationByHandle(m_folder.Get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
            FILE_ATTRIBUTE_DIRECTORY ||
        !GetIdentity(m_folder.Get(), &m_folderIdentity)) {
      return false;
    }
    m_bFolderOurs = true;
    return true;
  }

  // Writes `bytes` into a new file "Bxuninstall-" + 16 random hexadecimal
  // digits + ".exe" in the folder (a name of its own, which nobody can
  // take ahead of it) and keeps it held, readable by others, writable,
  // renamable and deletable by nobody. False when the name is taken or the
  // file cannot be written.
  bool WriteCopy(const std::vector<char>& bytes) {
    std::string name = MakeRandomName(".exe");
    if (name.empty()) return false;
    m_strCopy = m_strFolder + "\\" + name;
    // From its creation the file is held by a handle that shares neither
    // writing nor deletion; a second handle that shares no deletion holds
    // it while the writing one is swapped for the final, read-only one.
    CScopedHandle writer(
        OpenPatiently(m_strCopy, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
    if (!writer.IsValid()) return false;
    m_bCopyMade = GetIdentity(writer.Get(), &m_copyIdentity);
    CScopedHandle bridge(OpenPatiently(m_strCopy, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL));
    DWORD nWritten = 0;
    if (!m_bCopyMade || !bridge.IsValid() ||
        !WriteFile(writer.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &nWritten, nullptr) ||
        nWritten != bytes.size()) {
      return false;
    }
    writer.Reset(INVALID_HANDLE_VALUE);
    // The process start needs the copy shared for reading and deletion and
    // nobody holding it writable.
    m_copy.Reset(OpenPatiently(m_strCopy, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    FileIdentity held;
    // Between the two opens the bridge kept the name on this file, but
    // another program could have written it: the bytes are checked.
    return m_copy.IsValid() && GetIdentity(m_copy.Get(), &held) && held == m_copyIdentity &&
           HoldsExactly(m_copy.Get(), bytes);
  }

  // Starts the copy suspended with `arguments` after its own quoted path,
  // checks that the image the system started is the held file, and lets it
  // run. False, with the process ended before it ran, when it is not or
  // the start fails.
  bool Start(const std::string& arguments) {
    std::string commandLine = "\"" + m_strCopy + "\" " + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    CPatience patience;
    while (!CreateProcessA(m_strCopy.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                           m_strFolder.c_str(), &si, &pi)) {
      if (!patience.WaitAfter(GetLastError())) return false;
    }
    if (!IsImageOf(pi.hProcess, m_copy.Get()) || ResumeThread(pi.hThread) == (DWORD)-1) {
      TerminateProcess(pi.hProcess, kUninstallNoCleanupCopy);
      WaitForSingleObject(pi.hProcess, kEndedCopyTimeoutMs);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
      return false;
    }
    m_bStarted = true;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
  }

 private:
  // True when the image file of the process `hProcess` is the file of
  // `hFile`.
  static bool IsImageOf(HANDLE hProcess, HANDLE hFile) {
    // The image's path in full, whatever the code page can write of it.
    std::vector<WCHAR> image(32768);
    DWORD nImage = static_cast<DWORD>(image.size());
    if (!QueryFullProcessImageNameW(hProcess, 0, image.data(), &nImage)) return false;
    const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    CScopedHandle started(
        CreateFileW(image.data(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    FileIdentity startedIdentity;
    FileIdentity heldIdentity;
    return started.IsValid() && GetIdentity(started.Get(), &startedIdentity) && GetIdentity(hFile, &heldIdentity) &&
           startedIdentity == heldIdentity;
  }

  std::string m_strFolder;
  std::string m_strCopy;
  CScopedHandle m_folder;
  CScopedHandle m_copy;
  FileIdentity m_folderIdentity;
  FileIdentity m_copyIdentity;
  bool m_bFolderOurs = false;
  bool m_bCopyMade = false;
  bool m_bStarted = false;
};

}  // namespace

std::string GetOwnPath() { return GetOwnFileAnsiPath().str(); }

std::vector<std::string> FindFoldersForCopy(const std::string& installFolder, CUninstallSystem* pSystem) {
  std::vector<std::string> candidates;
  candidates.push_back(pSystem->GetTemporaryFolder());
  char windows[MAX_PATH];
  UINT nWindows = GetSystemWindowsDirectoryA(windows, sizeof windows);
  if (nWindows > 0 && nWindows < sizeof windows) {
    std::string windowsFolder(windows, nWindows);
    if (windowsFolder.back() != '\\') windowsFolder += '\\';
    candidates.push_back(windowsFolder + "Temp\\");
  }
  std::string::size_type nSlash = installFolder.find_last_of('\\', installFolder.size() - 2);
  if (nSlash != std::string::npos) candidates.push_back(installFolder.substr(0, nSlash + 1));
  std::vector<std::string> folders;
  for (const std::string& candidate : candidates) {
    if (IsFolderNoLink(candidate)) folders.push_back(candidate);
  }
  return folders;
}

bool StartCleanupCopy(const std::string& installFolder, CUninstallSystem* pSystem) {
  std::string ownPath = GetOwnPath();
  std::vector<std::string> folders = FindFoldersForCopy(installFolder, pSystem);
  std::vector<char> ownBytes;
  if (ownPath.empty() || folders.empty() || !ReadWholeFile(ownPath, &ownBytes)) return false;

  SECURITY_ATTRIBUTES security = {};
  security.nLength = sizeof security;
  SECURITY_ATTRIBUTES* pSecurity = nullptr;
  if (IsElevated()) {
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kElevatedFolderSecurity, SDDL_REVISION_1,
                                                              &security.lpSecurityDescriptor, nullptr)) {
      return false;
    }
    pSecurity = &security;
  }
  HANDLE hSelf = nullptr;
  bool bStarted = false;
  if (DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &hSelf, SYNCHRONIZE, TRUE, 0)) {
    char handleText[32];
    snprintf(handleText, sizeof handleText, "%llu", (unsigned long long)(UINT_PTR)hSelf);
    std::string arguments = BX_UNINSTALL_CLEANUP_SWITCH " " + std::string(handleText) + " \"" + installFolder + "\"";
    for (const std::string& folder : folders) {
      for (int attempt = 0; attempt < kFolderAttempts && !bStarted; ++attempt) {
        CCleanupCopy copy;
        bool bFatal = false;
        if (!copy.MakeFolder(folder, pSecurity, &bFatal)) {
          if (bFatal) break;
          continue;
        }
        bStarted = copy.WriteCopy(ownBytes) && copy.Start(arguments);
      }
      if (bStarted) break;
    }
    CloseHandle(hSelf);
  }
  if (security.lpSecurityDescriptor != nullptr) LocalFree(security.lpSecurityDescriptor);
  return bStarted;
}

void WaitForOriginalToEnd(HANDLE hProcess) {
  if (hProcess == nullptr) return;
  WaitForSingleObject(hProcess, kOriginalEndTimeoutMs);
  CloseHandle(hProcess);
}

void RemoveCopyAtRestart(const std::string& copyPath, CUninstallSystem* pSystem, CUninstallReport* pReport) {
  std::string::size_type nSlash = copyPath.rfind('\\');
  if (nSlash == std::string::npos) {
    pReport->AddCopyLeft("the uninstaller's copy in its own folder (its path cannot be written in this system's code page)");
    return;
  }
  // The restart removes them in the order asked: the file, then its folder.
  if (!pSystem->ScheduleRemovalAtRestart(copyPath)) pReport->AddCopyLeft(copyPath);
  const std::string folder = copyPath.substr(0, nSlash);
  if (!pSystem->ScheduleRemovalAtRestart(folder)) pReport->AddCopyLeft(folder);
}
