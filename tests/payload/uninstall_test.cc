// Bxuninstall.exe under Wine, on installations that the test makes for real
// (files, shell link files, registry key): Yes removes every item the
// installer made and the uninstaller itself, and nothing else; No changes
// nothing; what cannot be removed is reported, folders that hold other files
// are kept and named; another program of the user racing the copy in the
// temporary folder never gets its own program run, and a program group
// that was made a link is never gone through. Scanners that hold each file
// for a moment are outwaited; a file held open for the whole run is left
// to the next restart. What Wine cannot show (a restart that refuses a
// removal, as Windows does for a standard user or on a removable drive; a
// folder without a short name) runs the uninstaller's steps in this
// process with a CUninstallSystem double answering as Windows does.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "payload/self_removal.h"
#include "payload/uninstall_codes.h"
#include "payload/uninstall_report.h"
#include "payload/uninstall_steps.h"
#include "payload/uninstall_system.h"
#include "payload_files.h"
#include "tests/payload/file_scanners.h"
#include "tests/payload/test_installation.h"
#include "tests/support/driver/driven_process.h"
#include "tests/support/driver/host_path.h"
#include "tests/support/driver/message_box.h"
#include "tests/support/driver/poll.h"
#include "tests/support/driver/window_search.h"
#include "tests/support/installed_items.h"
#include "tests/support/scoped_dll_overrides.h"
#include "tests/support/temp_dir.h"

namespace {

const char kConfirmText[] = "Do you want to remove Brindlewax and all of its components from this computer?";
const char kRemovedText[] = "Brindlewax was removed from this computer.";
const char kIncompleteText[] = "Brindlewax could not be removed completely. These items could not be removed:";
const char kKeptText[] = "These folders were kept because they hold other files:";
const char kAtRestartText[] =
    "Brindlewax was removed from this computer, but for items in use, which Windows removes when it restarts.";
const char kScheduledText[] = "These items are in use and are scheduled for removal at the next restart:";
const char kKeptUninstallerText[] =
    "The uninstaller and its entry in the list of installed programs were kept, so that it can be run again to "
    "remove what is left:";
const char kCopyLeftText[] =
    "The uninstaller's temporary copy could not be scheduled for removal at the next restart; these stay until they "
    "are deleted:";

std::string GetTempFolder() {
  char buffer[MAX_PATH];
  GetTempPathA(sizeof buffer, buffer);
  char longPath[MAX_PATH];
  if (GetLongPathNameA(buffer, longPath, sizeof longPath) == 0) return buffer;
  return longPath;
}

// The private folders of the uninstaller's copies in the temporary folder,
// by name.
std::set<std::string> ListTempCopies() {
  std::set<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE hFind = FindFirstFileA((GetTempFolder() + "Bxuninstall-*").c_str(), &data);
  if (hFind == INVALID_HANDLE_VALUE) return names;
  do {
    names.insert(data.cFileName);
  } while (FindNextFileA(hFind, &data));
  FindClose(hFind);
  return names;
}

bool KeyExists(const std::string& path) {
  HKEY hKey = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
  RegCloseKey(hKey);
  return true;
}

std::string ReadStringValue(const std::string& keyPath, const char* name) {
  char buffer[1024] = {};
  DWORD nSize = sizeof buffer - 1;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, keyPath.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &nSize) !=
      ERROR_SUCCESS) {
    return "<missing>";
  }
  return buffer;
}

// The paths Windows is asked to delete at the next restart, in the order
// asked.
std::vector<std::string> ListRemovalsAtRestart() {
  std::vector<std::string> removals;
  DWORD nSize = 0;
  const char* key = "System\\CurrentControlSet\\Control\\Session Manager";
  if (RegGetValueA(HKEY_LOCAL_MACHINE, key, "PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr, nullptr,
                   &nSize) != ERROR_SUCCESS) {
    return removals;
  }
  std::vector<char> buffer(nSize + 2, '\0');
  if (RegGetValueA(HKEY_LOCAL_MACHINE, key, "PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr,
                   buffer.data(), &nSize) != ERROR_SUCCESS) {
    return removals;
  }
  // Pairs of (source, destination); an empty destination means "delete".
  const char* p = buffer.data();
  const char* pEnd = buffer.data() + nSize;
  while (p < pEnd && *p != '\0') {
    std::string source = p;
    p += source.size() + 1;
    std::string destination = p < pEnd ? p : "";
    p += destination.size() + 1;
    if (source.compare(0, 4, "\\??\\") == 0) source.erase(0, 4);
    if (destination.empty()) removals.push_back(source);
  }
  return removals;
}

// Where `path` is among the removals at the next restart, the last time it
// was asked for; -1 when it is not.
int FindRemovalAtRestart(const std::string& path) {
  std::vector<std::string> removals = ListRemovalsAtRestart();
  for (size_t i = removals.size(); i-- > 0;) {
    if (lstrcmpiA(removals[i].c_str(), path.c_str()) == 0) return static_cast<int>(i);
  }
  return -1;
}

// True when Windows is asked to delete `path` at the next restart.
bool IsScheduledForRemovalAtRestart(const std::string& path) { return FindRemovalAtRestart(path) >= 0; }

// The system as Windows answers where Wine cannot: a removal at the next
// restart refused (as for a standard user, or on a removable or network
// drive: Wine runs every program as an administrator, on fixed drives), and
// a shell folder or the temporary folder without an ANSI form (a user name
// outside the code page on a volume without short names: Wine always makes
// short names). Everything else is the system's own answer.
class CWindowsAnswers : public CUninstallSystem {
 public:
  bool bRefuseRestart = false;
  bool bNoDesktopName = false;
  bool bNoTempName = false;
  std::vector<std::string> asked;

  std::string GetSpecialFolder(int csidl, bool* pbNoAnsiForm) override {
    if (bNoDesktopName && csidl == CSIDL_DESKTOP) {
      *pbNoAnsiForm = true;
      return std::string();
    }
    return CUninstallSystem::GetSpecialFolder(csidl, pbNoAnsiForm);
  }
  std::string GetTemporaryFolder() override {
    return bNoTempName ? std::string() : CUninstallSystem::GetTemporaryFolder();
  }
  bool ScheduleRemovalAtRestart(const std::string& path) override {
    asked.push_back(path);
    if (!bRefuseRestart) return CUninstallSystem::ScheduleRemovalAtRestart(path);
    // What MoveFileEx answers a program without administrator rights.
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
};

// Deletes the private folders of the uninstaller copies that appear in the
// temporary folder while it lives, once their processes have ended (declare
// it before them).
class CTempCopySweeper {
 public:
  CTempCopySweeper() : m_before(ListTempCopies()) {}
  ~CTempCopySweeper() {
    for (const std::string& name : GetNewCopies()) RemoveTree(GetTempFolder() + name);
  }
  std::set<std::string> GetNewCopies() const {
    std::set<std::string> added;
    for (const std::string& name : ListTempCopies()) {
      if (!m_before.count(name)) added.insert(name);
    }
    return added;
  }

 private:
  std::set<std::string> m_before;
};

// What the log file at `path`, written by another process line by line,
// holds now; empty while it is not there yet.
std::string ReadLog(const std::string& path) {
  HANDLE hLog = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hLog == INVALID_HANDLE_VALUE) return std::string();
  std::string text;
  char buffer[4096];
  DWORD nRead = 0;
  while (ReadFile(hLog, buffer, sizeof buffer, &nRead, nullptr) && nRead > 0) text.append(buffer, nRead);
  CloseHandle(hLog);
  return text;
}

// True for "Bxuninstall-", 16 lower-case hexadecimal digits, ".exe".
bool IsCopyName(const std::string& name) {
  const std::string prefix = "Bxuninstall-";
  return name.size() == prefix.size() + 16 + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
         name.find_first_not_of("0123456789abcdef", prefix.size()) == prefix.size() + 16 &&
         name.compare(prefix.size() + 16, 4, ".exe") == 0;
}

// The names of the files directly in `folder`.
std::vector<std::string> ListFiles(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE hFind = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (hFind == INVALID_HANDLE_VALUE) return names;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(data.cFileName);
  } while (FindNextFileA(hFind, &data));
  FindClose(hFind);
  return names;
}

// The host's path of the Windows path `path`, from Wine itself
// (wine_get_unix_file_name); empty when it cannot tell.
std::string HostPathOf(const std::string& path) {
  using UnixFileNameFn = char*(CDECL*)(const WCHAR*);
  auto unixFileName = reinterpret_cast<UnixFileNameFn>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  WCHAR widePath[MAX_PATH];
  if (unixFileName == nullptr || MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath, MAX_PATH) == 0) {
    return std::string();
  }
  char* hostPath = unixFileName(widePath);
  if (hostPath == nullptr) return std::string();
  std::string result = hostPath;
  HeapFree(GetProcessHeap(), 0, hostPath);
  return result;
}

// Starts the host's program `commandLine` (Wine runs it as it runs a
// Windows program, but cannot tell when it ends). False when it cannot be
// started.
bool RunHostProgram(std::string commandLine) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

// A symbolic link to a folder, made from the host's side (/bin/ln): Wine's
// CreateSymbolicLink makes nothing, and Wine reports such a link as a
// reparse point, as Windows does a junction or a directory symbolic link.
// The link itself is removed when the object goes (Wine's RemoveDirectory
// does not remove it).
class CFolderLink {
 public:
  CFolderLink(const std::string& target, const std::string& link) : m_strHostLink(HostPathOf(link)) {
    std::string hostTarget = HostPathOf(target);
    if (hostTarget.empty() || m_strHostLink.empty()) return;
    // Wine cannot wait for a host program: the link is polled for.
    if (!RunHostProgram("/bin/ln -s \"" + hostTarget + "\" \"" + m_strHostLink + "\"")) return;
    m_bMade = PollUntil([&link] {
      DWORD nAttributes = GetFileAttributesA(link.c_str());
      return nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    });
    m_strLink = link;
  }
  ~CFolderLink() {
    if (m_bMade && RunHostProgram("/bin/rm -f \"" + m_strHostLink + "\"")) {
      const std::string link = m_strLink;
      PollUntil([&link] { return GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
    }
  }
  CFolderLink(const CFolderLink&) = delete;
  CFolderLink& operator=(const CFolderLink&) = delete;
  bool IsMade() const { return m_bMade; }

 private:
  std::string m_strHostLink;
  std::string m_strLink;
  bool m_bMade = false;
};

class UninstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    ASSERT_FALSE(KeyExists(std::string(kExpectedUninstallKey))) << "left over from another run";
    ASSERT_TRUE(m_installation.Create()) << m_installation.GetError();
  }

  void TearDown() override {
    for (const std::string& path : m_unrelatedPaths) RemoveTree(path);
    for (const std::string& key : m_unrelatedKeys) RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
    CoUninitialize();
  }

  // Runs the uninstaller from its folder, as the user would, checks its
  // confirmation, calls `beforeAnswer` (when given) and answers it; returns
  // once that first process has ended.
  void RunAndAnswer(int nAnswer, const std::function<void()>& beforeAnswer = nullptr) {
    ASSERT_TRUE(m_uninstaller.Start("\"" + m_installation.GetUninstaller() + "\"",
                                    m_installation.GetInstallFolder()));
    HWND hBox = FindMessageBox(m_uninstaller.GetId(), BX_UNINSTALL_CAPTION);
    ASSERT_NE(hBox, nullptr) << "no confirmation";
    EXPECT_EQ(ReadMessageBoxText(hBox), kConfirmText);
    EXPECT_TRUE(HasMessageBoxButton(hBox, IDYES));
    if (beforeAnswer) beforeAnswer();
    ASSERT_TRUE(AnswerMessageBox(hBox, nAnswer));
    ASSERT_TRUE(m_uninstaller.WaitForExit());
  }

  // Reads the closing report of the clean-up copy, answers OK and waits for
  // the copy to end. Returns the report's text.
  std::string FinishReport() {
    HWND hBox = FindMessageBox(0, BX_UNINSTALL_CAPTION);
    if (hBox == nullptr) {
      ADD_FAILURE() << "no closing report";
      return std::string();
    }
    EXPECT_NE(GetWindowProcess(hBox), m_uninstaller.GetId()) << "the report comes from the original";
    EXPECT_TRUE(m_cleanupCopy.Attach(GetWindowProcess(hBox)));
    m_strCopyPath = m_cleanupCopy.GetImagePath();
    std::string text = ReadMessageBoxText(hBox);
    EXPECT_TRUE(HasMessageBoxButton(hBox, IDOK));
    EXPECT_TRUE(AnswerMessageBox(hBox, IDOK));
    EXPECT_TRUE(m_cleanupCopy.WaitForExit());
    return text;
  }

  void AddUnrelatedFile(const std::string& path) {
    ASSERT_FALSE(PathExists(path)) << path << " is there already";
    ASSERT_TRUE(WriteWholeFile(path, "keep me"));
    m_unrelatedPaths.push_back(path);
  }

  void ExpectPayloadFilesGone() {
    for (size_t i = 0; i < kPayloadFileCount; ++i) {
      EXPECT_FALSE(PathExists(m_installation.GetInstalledFile(kPayloadFileNames[i]))) << kPayloadFileNames[i];
    }
  }

  void ExpectShellItemsAndKeyGone() {
    EXPECT_FALSE(PathExists(GetDesktopShortcut()));
    EXPECT_FALSE(PathExists(GetGroupShortcut()));
    EXPECT_FALSE(KeyExists(std::string(kExpectedUninstallKey)));
  }

  // Declared in this order so that the processes end first, then their
  // copies are deleted, then the installation is cleared away.
  CTestInstallation m_installation;
  CTempCopySweeper m_sweeper;
  CDrivenProcess m_uninstaller;
  CDrivenProcess m_cleanupCopy;
  std::string m_strCopyPath;
  std::vector<std::string> m_unrelatedPaths;
  std::vector<std::string> m_unrelatedKeys;
};

TEST_F(UninstallTest, YesRemovesEveryItemAndItselfAndNothingElse) {
  // Things a user or another program keeps next to the installation.
  AddUnrelatedFile(m_installation.GetRootFolder() + "\\Unrelated.txt");
  std::string otherLink = GetShellFolder(CSIDL_DESKTOP) + "\\Brindlewax Notes.lnk";
  ASSERT_TRUE(WriteShortcut("C:\\windows\\notepad.exe", otherLink, "Notes"));
  m_unrelatedPaths.push_back(otherLink);
  std::string otherGroup = GetShellFolder(CSIDL_PROGRAMS) + "\\Brindlewax Extras";
  ASSERT_TRUE(CreateDirectoryA(otherGroup.c_str(), nullptr));
  m_unrelatedPaths.push_back(otherGroup);
  AddUnrelatedFile(otherGroup + "\\Brindlewax.lnk");
  std::string otherKey = std::string(kExpectedUninstallKey) + "Tools";
  HKEY hKey = nullptr;
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, otherKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
      ERROR_SUCCESS);
  RegSetValueExA(hKey, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>("Tools"), 6);
  RegCloseKey(hKey);
  m_unrelatedKeys.push_back(otherKey);
  // An installed file that became read-only is still the installer's.
  ASSERT_TRUE(SetFileAttributesA(m_installation.GetInstalledFile("Library.dat").c_str(), FILE_ATTRIBUTE_READONLY));

  RunAndAnswer(IDYES);
  EXPECT_EQ(m_uninstaller.GetExitCode(), (DWORD)kUninstallDone);
  EXPECT_EQ(FinishReport(), kRemovedText);
  EXPECT_EQ(m_cleanupCopy.GetExitCode(), (DWORD)kUninstallDone);

  ExpectPayloadFilesGone();
  EXPECT_FALSE(PathExists(m_installation.GetInstallFolder()));
  ExpectShellItemsAndKeyGone();
  EXPECT_FALSE(PathExists(GetGroupFolder()));

  EXPECT_TRUE(PathExists(m_installation.GetRootFolder() + "\\Unrelated.txt"));
  EXPECT_TRUE(PathExists(otherLink));
  EXPECT_TRUE(PathExists(otherGroup + "\\Brindlewax.lnk"));
  EXPECT_EQ(ReadStringValue(otherKey, "DisplayName"), "Tools");

  // The copy that did the work ran from a new folder of its own in the
  // temporary folder; both are to be deleted at the next restart.
  std::set<std::string> copyFolders = m_sweeper.GetNewCopies();
  ASSERT_EQ(copyFolders.size(), 1u) << "one private folder";
  const std::string folderName = *copyFolders.begin();
  EXPECT_EQ(folderName.size(), std::string("Bxuninstall-").size() + 16) << folderName;
  EXPECT_EQ(folderName.find_first_not_of("0123456789abcdef", 12), std::string::npos) << folderName;
  const std::string privateFolder = GetTempFolder() + folderName;
  // The copy's own name is drawn anew, of the same form: "Bxuninstall-",
  // 16 hexadecimal digits, ".exe".
  const std::string copyName = m_strCopyPath.substr(m_strCopyPath.rfind('\\') + 1);
  EXPECT_EQ(lstrcmpiA(m_strCopyPath.c_str(), (privateFolder + "\\" + copyName).c_str()), 0) << m_strCopyPath;
  EXPECT_TRUE(IsCopyName(copyName)) << copyName;
  EXPECT_TRUE(IsScheduledForRemovalAtRestart(m_strCopyPath)) << m_strCopyPath;
  EXPECT_TRUE(IsScheduledForRemovalAtRestart(privateFolder)) << privateFolder;
}

TEST_F(UninstallTest, DllsPlantedInTheTemporaryFolderAreNeverLoadedIntoTheCopy) {
  std::vector<std::string> planted;
  for (const char* name : {"comctl32.dll", "uxtheme.dll", "version.dll"}) {
    const std::string path = GetTempFolder() + name;
    ASSERT_FALSE(PathExists(path)) << path << " is there already";
    ASSERT_TRUE(CopyFileA((std::string(BX_PLANTED_DIR) + "\\" + name).c_str(), path.c_str(), TRUE)) << path;
    m_unrelatedPaths.push_back(path);
    m_unrelatedPaths.push_back(path + ".loaded");
    planted.push_back(path);
  }
  // Wine then looks for these DLLs as Windows does for any that is not a
  // KnownDLL: in the program's folder first.
  CScopedDllOverrides overrides({"comctl32", "uxtheme", "version"});
  ASSERT_TRUE(overrides.IsSet());
  RunAndAnswer(IDYES);
  EXPECT_EQ(FinishReport(), kRemovedText);
  for (const std::string& path : planted) {
    EXPECT_FALSE(PathExists(path + ".loaded")) << path << " was loaded";
  }
  ExpectPayloadFilesGone();
}

TEST_F(UninstallTest, NoChangesNothing) {
  RunAndAnswer(IDNO);
  EXPECT_EQ(m_uninstaller.GetExitCode(), (DWORD)kUninstallDeclined);

  for (size_t i = 0; i < kPayloadFileCount; ++i) {
    EXPECT_TRUE(PathExists(m_installation.GetInstalledFile(kPayloadFileNames[i]))) << kPayloadFileNames[i];
  }
  EXPECT_TRUE(PathExists(GetDesktopShortcut()));
  EXPECT_TRUE(PathExists(GetGroupShortcut()));
  std::string key = std::string(kExpectedUninstallKey);
  EXPECT_EQ(ReadStringValue(key, "DisplayName"), "Brindlewax");
  EXPECT_EQ(ReadStringValue(key, "UninstallString"), "\"" + m_installation.GetUninstaller() + "\"");
  EXPECT_TRUE(m_sweeper.GetNewCopies().empty()) << "a clean-up copy was made";
}

TEST_F(UninstallTest, FoldersThatHoldOtherFilesAreKeptAndNamed) {
  AddUnrelatedFile(m_installation.GetInstallFolder() + "\\My recipes.txt");
  AddUnrelatedFile(GetGroupFolder() + "\\Recipes.url");

  RunAndAnswer(IDYES);
  std::string expected = std::string(kRemovedText) + "\n\n" + kKeptText + "\n" +
                         GetGroupFolder() + "\n" + m_installation.GetInstallFolder();
  EXPECT_EQ(FinishReport(), expected);
  EXPECT_EQ(m_cleanupCopy.GetExitCode(), (DWORD)kUninstallDone);

  ExpectPayloadFilesGone();
  ExpectShellItemsAndKeyGone();
  EXPECT_TRUE(PathExists(m_installation.GetInstallFolder() + "\\My recipes.txt"));
  EXPECT_TRUE(PathExists(GetGroupFolder() + "\\Recipes.url"));
}

// A file held open by another program for the whole run, sharing no
// deletion, cannot be removed now: Windows is asked to remove it at the
// next restart, then the installation folder that holds nothing else, and
// the report says so; everything else goes, the uninstaller and its entry
// with it (Wine records the request as Windows does, in
// PendingFileRenameOperations).
TEST_F(UninstallTest, AFileHeldOpenIsLeftToTheNextRestartAndTheRestRemoved) {
  const std::string held = m_installation.GetInstalledFile("Library.dat");
  HANDLE hHeld = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);

  RunAndAnswer(IDYES);
  std::string expected = std::string(kAtRestartText) + "\n\n" + kScheduledText + "\n" + held + "\n" +
                         m_installation.GetInstallFolder();
  EXPECT_EQ(FinishReport(), expected);
  EXPECT_EQ(m_cleanupCopy.GetExitCode(), (DWORD)kUninstallAtRestart);
  CloseHandle(hHeld);

  EXPECT_TRUE(PathExists(held));
  const int nFile = FindRemovalAtRestart(held);
  const int nFolder = FindRemovalAtRestart(m_installation.GetInstallFolder());
  EXPECT_GE(nFile, 0) << held << " is not to be removed at the next restart";
  EXPECT_GT(nFolder, nFile) << "the folder is to be removed after the file it holds";
  for (size_t i = 0; i < kPayloadFileCount; ++i) {
    if (std::string(kPayloadFileNames[i]) == "Library.dat") continue;
    EXPECT_FALSE(PathExists(m_installation.GetInstalledFile(kPayloadFileNames[i]))) << kPayloadFileNames[i];
  }
  ExpectShellItemsAndKeyGone();
  EXPECT_FALSE(PathExists(GetGroupFolder()));
}

// Scanners (on-access antivirus, the indexer, backup tools) open each file
// of the installation, the desktop shortcut and the program group's
// shortcut for a moment, sharing nothing, from the confirmation to the
// end: the uninstallation outwaits them and succeeds.
TEST_F(UninstallTest, SucceedsWhileScannersHoldEachFileForAMoment) {
  std::vector<std::string> scanned = {GetDesktopShortcut(), GetGroupShortcut()};
  for (size_t i = 0; i < kPayloadFileCount; ++i) scanned.push_back(m_installation.GetInstalledFile(kPayloadFileNames[i]));
  std::unique_ptr<CFileScanners> scanners;
  RunAndAnswer(IDYES, [&] { scanners = std::make_unique<CFileScanners>(scanned, 4); });
  EXPECT_EQ(m_uninstaller.GetExitCode(), (DWORD)kUninstallDone);
  EXPECT_EQ(FinishReport(), kRemovedText);
  EXPECT_EQ(m_cleanupCopy.GetExitCode(), (DWORD)kUninstallDone);
  ASSERT_TRUE(scanners != nullptr);
  const int nHolds = scanners->Stop();
  EXPECT_GT(nHolds, 0) << "the scanners held nothing";
  std::cout << "files held by the scanners: " << nHolds << "\n";

  ExpectPayloadFilesGone();
  EXPECT_FALSE(PathExists(m_installation.GetInstallFolder()));
  ExpectShellItemsAndKeyGone();
  EXPECT_FALSE(PathExists(GetGroupFolder()));
}

// Where Windows refuses to remove a held file at the next restart, the
// uninstaller keeps itself and its uninstall entry, so that it can be run
// again, and says so; it removes the rest. A refused removal of its own
// copy at the next restart is told, naming what stays. (The steps run in
// this process, with the system's answers as Windows gives them to a
// standard user.)
TEST_F(UninstallTest, WhatTheRestartCannotRemoveKeepsTheUninstallerAndItsEntryAndIsTold) {
  const std::string held = m_installation.GetInstalledFile("Library.dat");
  HANDLE hHeld = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
  CWindowsAnswers system;
  system.bRefuseRestart = true;
  CUninstallReport report;
  RemoveInstallation(m_installation.GetInstallFolder(), &system, &report);
  const std::string copyFolder = GetTempFolder() + "Bxuninstall-0123456789abcdef";
  const std::string copy = copyFolder + "\\Bxuninstall-fedcba9876543210.exe";
  RemoveCopyAtRestart(copy, &system, &report);
  CloseHandle(hHeld);

  EXPECT_EQ(report.ComposeText(), std::string(kIncompleteText) + "\n" + held + "\n\n" + kKeptUninstallerText + "\n" +
                                      m_installation.GetUninstaller() + "\n\n" + kCopyLeftText + "\n" + copy +
                                      "\n" + copyFolder);
  EXPECT_TRUE(PathExists(held));
  EXPECT_TRUE(PathExists(m_installation.GetUninstaller()));
  const std::string key = std::string(kExpectedUninstallKey);
  EXPECT_EQ(ReadStringValue(key, "DisplayName"), "Brindlewax");
  EXPECT_EQ(ReadStringValue(key, "UninstallString"), "\"" + m_installation.GetUninstaller() + "\"");
  for (size_t i = 0; i < kPayloadFileCount; ++i) {
    const std::string name = kPayloadFileNames[i];
    if (name == "Library.dat" || name == "Bxuninstall.exe") continue;
    EXPECT_FALSE(PathExists(m_installation.GetInstalledFile(name))) << name;
  }
  EXPECT_FALSE(PathExists(GetDesktopShortcut()));
  EXPECT_FALSE(PathExists(GetGroupFolder()));
  EXPECT_FALSE(IsScheduledForRemovalAtRestart(held));
}

// A user whose desktop and temporary folder have paths outside the code
// page, on a volume without short names: the uninstaller reports the
// desktop shortcut it cannot name and removes everything else, itself and
// its entry too (a later run could not name the desktop either); its copy
// goes into a folder it can name, the Windows folder's Temp, else the
// folder that holds the installation. (The system's answers as Windows
// gives them there; the steps run in this process.)
TEST_F(UninstallTest, FoldersWithoutANameInTheCodePageAreReportedOrDoneWithout) {
  CWindowsAnswers system;
  system.bNoDesktopName = true;
  system.bNoTempName = true;
  char windows[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableA("SystemRoot", windows, sizeof windows), 0u);
  const std::vector<std::string> folders = FindFoldersForCopy(m_installation.GetInstallFolder(), &system);
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(lstrcmpiA(folders[0].c_str(), (std::string(windows) + "\\Temp\\").c_str()), 0) << folders[0];
  EXPECT_EQ(folders[1], m_installation.GetRootFolder() + "\\");

  CUninstallReport report;
  RemoveInstallation(m_installation.GetInstallFolder(), &system, &report);
  EXPECT_EQ(report.ComposeText(), std::string(kIncompleteText) +
                                      "\nBrindlewax.lnk in the desktop folder (its path cannot be written in this "
                                      "system's code page)");
  EXPECT_TRUE(PathExists(GetDesktopShortcut()));
  ExpectPayloadFilesGone();
  EXPECT_FALSE(PathExists(m_installation.GetInstallFolder()));
  EXPECT_FALSE(PathExists(GetGroupFolder()));
  EXPECT_FALSE(KeyExists(std::string(kExpectedUninstallKey)));
}

// Another program of the same user polls the temporary folder for the
// copy's new folder and tries to put a program of its own in the copy's
// place (CopyWatcher: before the copy is written, or renaming the copy away
// after). Its program leaves "<its path>.ran" when it runs. Each round is
// one uninstallation against a watcher of its own: the race is one of
// timing, and every round must end the same way.
class UninstallRaceTest : public UninstallTest, public ::testing::WithParamInterface<int> {};

TEST_P(UninstallRaceTest, AProgramRacingTheCopyNeverRunsAndTheUninstallationSucceeds) {
  const std::string log = GetTempFolder() + "bx-copy-watcher.log";
  ASSERT_FALSE(PathExists(log)) << log << " is there already";
  m_unrelatedPaths.push_back(log);
  CDrivenProcess watcher;
  ASSERT_TRUE(watcher.Start("\"" + HostPathToWindows(BX_COPY_WATCHER) + "\" \"" +
                            HostPathToWindows(BX_PLANTED_DIR) + "\\Program.exe\" \"" + log + "\""));
  m_unrelatedPaths.push_back(GetTempFolder() + "bx-copy-watcher-" + std::to_string(watcher.GetId()));
  ASSERT_TRUE(PollUntil([&log] { return ReadLog(log).find("ready") != std::string::npos; }))
      << "the watcher did not start";

  RunAndAnswer(IDYES);
  EXPECT_EQ(m_uninstaller.GetExitCode(), (DWORD)kUninstallDone);
  EXPECT_EQ(FinishReport(), kRemovedText);
  EXPECT_EQ(m_cleanupCopy.GetExitCode(), (DWORD)kUninstallDone);
  ExpectPayloadFilesGone();
  ExpectShellItemsAndKeyGone();

  std::set<std::string> copyFolders = m_sweeper.GetNewCopies();
  ASSERT_TRUE(PollUntil([&log, &copyFolders] {
    const std::string text = ReadLog(log);
    for (const std::string& name : copyFolders) {
      if (text.find(name) == std::string::npos) return false;
    }
    return true;
  })) << "the watcher did not race every folder:\n" << ReadLog(log);
  for (const std::string& name : copyFolders) {
    for (const std::string& file : ListFiles(GetTempFolder() + name)) {
      EXPECT_EQ(file.find(".ran"), std::string::npos) << "the watcher's program ran in " << name;
    }
  }
  EXPECT_TRUE(IsCopyName(m_strCopyPath.substr(m_strCopyPath.rfind('\\') + 1))) << m_strCopyPath;
  std::cout << "watcher:\n" << ReadLog(log);
}

INSTANTIATE_TEST_SUITE_P(Rounds, UninstallRaceTest, ::testing::Range(1, 5));

// A folder the uninstaller removes from, replaced by a link to another
// folder (on Windows a junction, which a standard user may make in the Start
// menu or in a folder of theirs): the elevated uninstaller removes nothing
// there, not even the link, which is not its own, and says so. The other
// folder holds what the replaced one held.
enum class LinkedFolder { kProgramGroup, kInstallation };

class UninstallLinkTest : public UninstallTest, public ::testing::WithParamInterface<LinkedFolder> {};

TEST_P(UninstallLinkTest, AFolderThatIsALinkIsNeverGoneThrough) {
  const bool bGroup = GetParam() == LinkedFolder::kProgramGroup;
  const std::string linked = bGroup ? GetGroupFolder() : m_installation.GetInstallFolder();
  const std::string elsewhere = m_installation.GetRootFolder() + "\\Elsewhere";
  // What the other folder holds: a file of the user's under the name the
  // uninstaller removes from the linked folder.
  const std::string kept = elsewhere + (bGroup ? "\\Brindlewax.lnk" : "\\Readme.txt");
  if (bGroup) {
    ASSERT_TRUE(CreateDirectoryA(elsewhere.c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(kept, "keep me"));
    RemoveTree(linked);
  } else {
    ASSERT_TRUE(MoveFileA(linked.c_str(), elsewhere.c_str()));
    ASSERT_TRUE(DeleteFileA(kept.c_str()));
    ASSERT_TRUE(WriteWholeFile(kept, "keep me"));
  }
  ASSERT_FALSE(PathExists(linked));
  CFolderLink link(elsewhere, linked);
  ASSERT_TRUE(link.IsMade()) << "cannot make " << linked << " a link";

  RunAndAnswer(IDYES);
  EXPECT_EQ(FinishReport(),
            std::string(kIncompleteText) + "\n" + linked + " (a link to another folder; nothing in it was removed)");
  EXPECT_EQ(m_cleanupCopy.GetExitCode(), (DWORD)kUninstallIncomplete);

  EXPECT_EQ(ReadWholeFile(kept), "keep me");
  DWORD nAttributes = GetFileAttributesA(linked.c_str());
  EXPECT_TRUE(nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      << "the link itself was not the uninstaller's to remove";
  EXPECT_FALSE(PathExists(GetDesktopShortcut()));
  EXPECT_FALSE(KeyExists(std::string(kExpectedUninstallKey)));
  if (bGroup) {
    ExpectPayloadFilesGone();
    EXPECT_FALSE(PathExists(m_installation.GetInstallFolder()));
  } else {
    for (size_t i = 0; i < kPayloadFileCount; ++i) {
      EXPECT_TRUE(PathExists(elsewhere + "\\" + kPayloadFileNames[i])) << kPayloadFileNames[i];
    }
    EXPECT_FALSE(PathExists(GetGroupFolder()));
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, UninstallLinkTest,
                         ::testing::Values(LinkedFolder::kProgramGroup, LinkedFolder::kInstallation),
                         [](const ::testing::TestParamInfo<LinkedFolder>& info) {
                           return info.param == LinkedFolder::kProgramGroup ? "ProgramGroup" : "Installation";
                         });

}  // namespace
