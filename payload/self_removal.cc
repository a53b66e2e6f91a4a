#include "payload/self_removal.h"

#include <ntsecapi.h>

#include <cstdio>

#include "framework/ansi_path.h"
#include "payload/uninstall_codes.h"
#include "shell/special_folder.h"

namespace {

const DWORD kOriginalEndTimeoutMs = 60 * 1000;
// Names tried for the private folder before giving up; another one taken
// already is all but impossible with 64 random bits.
const int kFolderAttempts = 16;

// A new folder in `tempFolder` (which ends with a backslash) named
// "Bxuninstall-" and 16 random hexadecimal digits, created by this call, so
// that nothing in it was put there by anyone else. Empty when none can be
// made.
std::string CreatePrivateFolder(const std::string& tempFolder) {
  for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
    unsigned char random[8];
    if (!RtlGenRandom(random, sizeof random)) return std::string();
    char name[40];
    snprintf(name, sizeof name, "Bxuninstall-%02x%02x%02x%02x%02x%02x%02x%02x", random[0], random[1], random[2],
             random[3], random[4], random[5], random[6], random[7]);
    std::string folder = tempFolder + name;
    if (CreateDirectoryA(folder.c_str(), nullptr)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::string();
  }
  return std::string();
}

// Asks Windows to delete `path` (a file, or a folder empty by then) at the
// next restart. False when the request could not be recorded.
bool ScheduleRemovalAtRestart(const std::string& path) {
  return MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

}  // namespace

std::string GetOwnPath() { return GetOwnFileAnsiPath().str(); }

bool StartCleanupCopy(const std::string& installFolder) {
  std::string ownPath = GetOwnPath();
  std::string tempFolder = GetTemporaryFolderPath().str();
  if (ownPath.empty() || tempFolder.empty()) return false;

  std::string privateFolder = CreatePrivateFolder(tempFolder);
  if (privateFolder.empty()) return false;
  std::string copyPath = privateFolder + "\\Bxuninstall.exe";
  HANDLE hSelf = nullptr;
  // The copy never replaces a file: the folder is new and only this program
  // writes into it.
  if (!CopyFileA(ownPath.c_str(), copyPath.c_str(), TRUE) ||
      !DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &hSelf, SYNCHRONIZE, TRUE,
                       0)) {
    DeleteFileA(copyPath.c_str());
    RemoveDirectoryA(privateFolder.c_str());
    return false;
  }
  char handleText[32];
  snprintf(handleText, sizeof handleText, "%llu", (unsigned long long)(UINT_PTR)hSelf);
  std::string commandLine = "\"" + copyPath + "\" " BX_UNINSTALL_CLEANUP_SWITCH " " + handleText + " \"" +
                            installFolder + "\"";

  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  BOOL bStarted = CreateProcessA(copyPath.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                 privateFolder.c_str(), &si, &pi);
  CloseHandle(hSelf);
  if (!bStarted) {
    DeleteFileA(copyPath.c_str());
    RemoveDirectoryA(privateFolder.c_str());
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

void WaitForOriginalToEnd(HANDLE hProcess) {
  if (hProcess == nullptr) return;
  WaitForSingleObject(hProcess, kOriginalEndTimeoutMs);
  CloseHandle(hProcess);
}

bool RemoveOwnCopyAtRestart() {
  std::string ownPath = GetOwnPath();
  std::string::size_type nSlash = ownPath.rfind('\\');
  if (nSlash == std::string::npos) return false;
  // The restart removes them in the order asked: the file, then its folder.
  bool bFile = ScheduleRemovalAtRestart(ownPath);
  return ScheduleRemovalAtRestart(ownPath.substr(0, nSlash)) && bFile;
}
