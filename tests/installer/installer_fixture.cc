#include "tests/installer/installer_fixture.h"

#include <objbase.h>
#include <tlhelp32.h>

#include <cstdio>

#include "tests/installer/installer_paths.h"
#include "tests/support/driver/poll.h"
#include "tests/support/driver/window_search.h"
#include "tests/support/installed_items.h"
#include "tests/support/temp_dir.h"

std::string FolderWindowCaption(const std::string& folder) { return BareName(folder); }

namespace {

// Ends every installer process still running (one an earlier scenario left
// behind would make the next installer refuse to start, as one installation
// at a time is the rule) and waits, bounded, until each has gone. Returns
// how many there were.
int EndLeftoverInstallers() {
  HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (hSnapshot == INVALID_HANDLE_VALUE) return 0;
  int nEnded = 0;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL bMore = Process32First(hSnapshot, &entry); bMore; bMore = Process32Next(hSnapshot, &entry)) {
    if (lstrcmpiA(entry.szExeFile, "BxSetup.exe") != 0) continue;
    HANDLE hProcess = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID);
    if (hProcess == nullptr) continue;
    TerminateProcess(hProcess, 1);
    WaitForSingleObject(hProcess, kDriverTimeoutMs);
    CloseHandle(hProcess);
    ++nEnded;
  }
  CloseHandle(hSnapshot);
  return nEnded;
}

}  // namespace

void InstallerTest::SetUp() {
  CoInitialize(nullptr);
  if (int nLeft = EndLeftoverInstallers()) {
    std::fprintf(stderr, "fixture: %d installer(s) of an earlier scenario still ran; ended them\n", nLeft);
  }
  ASSERT_FALSE(GetShellFolder(0x0026 /* CSIDL_PROGRAM_FILES */).empty());
  CleanUp();
}

void InstallerTest::TearDown() {
  CleanUp();
  CoUninitialize();
}

void InstallerTest::AddScratchPath(const std::string& path) {
  m_scratchPaths.push_back(path);
  RemoveTree(path);
}

HWND InstallerTest::WaitForGroupWindow() {
  HWND hFound = nullptr;
  PollUntil([&hFound] {
    std::vector<HWND> windows = FindWindowsCaptioned(FolderWindowCaption(GetGroupFolder()));
    if (!windows.empty()) hFound = windows.front();
    return hFound != nullptr;
  });
  return hFound;
}

void InstallerTest::CleanUp() {
  for (HWND hWnd : FindWindowsCaptioned(FolderWindowCaption(GetGroupFolder()))) {
    PostMessageA(hWnd, WM_CLOSE, 0, 0);
    WaitForWindowGone(hWnd);
  }
  // The folder window's process started in the destination (the installer's
  // current folder then) and holds it until it has ended.
  std::vector<std::string> folders = m_scratchPaths;
  folders.push_back(GetDefaultFolder());
  for (const std::string& folder : folders) {
    PollUntil([&folder] {
      RemoveTree(folder);
      return !PathExists(folder);
    });
  }
  DeleteFileA(GetDesktopShortcut().c_str());
  RemoveTree(GetGroupFolder());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kExpectedUninstallKey);
}

void InstallerTest::ExpectNoIntegration() {
  EXPECT_FALSE(PathExists(GetDesktopShortcut()));
  EXPECT_FALSE(PathExists(GetGroupFolder()));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kExpectedUninstallKey));
}

void InstallerTest::ExpectPayloadInstalledIn(const std::string& folder) {
  for (const std::string& source : GetPayloadFiles()) {
    const std::string built = ReadWholeFile(source);
    ASSERT_FALSE(built.empty()) << source << ": every built payload file has content";
    EXPECT_TRUE(ReadWholeFile(folder + "\\" + BareName(source)) == built)
        << BareName(source) << " differs from the built file";
  }
}
