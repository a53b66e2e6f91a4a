// Bxuninstall.exe under Wine, on installations that the test makes for real
// (files, shell link files, registry key): Yes removes every item the
// installer made and the uninstaller itself, and nothing else; No changes
// nothing; what cannot be removed is reported, folders that hold other files
// are kept and named.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <set>
#include <string>
#include <vector>

#include "payload/uninstall_codes.h"
#include "payload_files.h"
#include "tests/payload/test_installation.h"
#include "tests/support/driver/driven_process.h"
#include "tests/support/driver/message_box.h"
#include "tests/support/driver/window_search.h"
#include "tests/support/installed_items.h"
#include "tests/support/scoped_dll_overrides.h"
#include "tests/support/temp_dir.h"

namespace {

const char kConfirmText[] = "Do you want to remove Brindlewax and all of its components from this computer?";
const char kRemovedText[] = "Brindlewax was removed from this computer.";
const char kIncompleteText[] = "Brindlewax could not be removed completely. These items could not be removed:";
const char kKeptText[] = "These folders were kept because they hold other files:";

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

// True when Windows is asked to delete `path` at the next restart.
bool IsScheduledForRemovalAtRestart(const std::string& path) {
  DWORD nSize = 0;
  const char* key = "System\\CurrentControlSet\\Control\\Session Manager";
  if (RegGetValueA(HKEY_LOCAL_MACHINE, key, "PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr, nullptr,
                   &nSize) != ERROR_SUCCESS) {
    return false;
  }
  std::vector<char> buffer(nSize + 2, '\0');
  if (RegGetValueA(HKEY_LOCAL_MACHINE, key, "PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr,
                   buffer.data(), &nSize) != ERROR_SUCCESS) {
    return false;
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
    if (destination.empty() && lstrcmpiA(source.c_str(), path.c_str()) == 0) return true;
  }
  return false;
}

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
  // confirmation and answers it; returns once that first process has ended.
  void RunAndAnswer(int nAnswer) {
    ASSERT_TRUE(m_uninstaller.Start("\"" + m_installation.GetUninstaller() + "\"",
                                    m_installation.GetInstallFolder()));
    HWND hBox = FindMessageBox(m_uninstaller.GetId(), BX_UNINSTALL_CAPTION);
    ASSERT_NE(hBox, nullptr) << "no confirmation";
    EXPECT_EQ(ReadMessageBoxText(hBox), kConfirmText);
    EXPECT_TRUE(HasMessageBoxButton(hBox, IDYES));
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
  EXPECT_EQ(lstrcmpiA(m_strCopyPath.c_str(), (privateFolder + "\\Bxuninstall.exe").c_str()), 0) << m_strCopyPath;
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

TEST_F(UninstallTest, AFileInUseIsReportedAndTheRestRemoved) {
  std::string busy = m_installation.GetInstalledFile("Samples.dat");
  HANDLE hBusy = CreateFileA(busy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(hBusy, INVALID_HANDLE_VALUE);

  RunAndAnswer(IDYES);
  std::string expected = std::string(kIncompleteText) + "\n" + busy + "\n\n" + kKeptText + "\n" +
                         m_installation.GetInstallFolder();
  EXPECT_EQ(FinishReport(), expected);
  EXPECT_EQ(m_cleanupCopy.GetExitCode(), (DWORD)kUninstallIncomplete);
  CloseHandle(hBusy);

  EXPECT_TRUE(PathExists(busy));
  for (size_t i = 0; i < kPayloadFileCount; ++i) {
    if (std::string(kPayloadFileNames[i]) == "Samples.dat") continue;
    EXPECT_FALSE(PathExists(m_installation.GetInstalledFile(kPayloadFileNames[i]))) << kPayloadFileNames[i];
  }
  ExpectShellItemsAndKeyGone();
  EXPECT_FALSE(PathExists(GetGroupFolder()));
}

}  // namespace
