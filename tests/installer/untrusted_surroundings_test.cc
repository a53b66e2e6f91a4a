// The installer trusts nothing that other programs can write: DLLs planted
// beside it or in the temporary folder are never loaded, its own file
// swapped after the start installs nothing else, the uninstall command and
// every path it stores are absolute and quoted where a blank could cut them,
// and a second installer started meanwhile touches nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "payload/uninstall_codes.h"
#include "res/resource.h"
#include "tests/installer/custom_installer.h"
#include "tests/installer/installer_fixture.h"
#include "tests/installer/installer_paths.h"
#include "tests/installer/installer_run.h"
#include "tests/support/driver/message_box.h"
#include "tests/support/driver/poll.h"
#include "tests/support/driver/window_input.h"
#include "tests/support/driver/window_search.h"
#include "tests/support/installed_items.h"
#include "tests/support/scoped_dll_overrides.h"
#include "tests/support/temp_dir.h"

namespace {

const char kAlreadyRunning[] =
    "Brindlewax Setup is already running. Finish that installation first, then choose Retry.";
// Where a user's downloads are: the installer runs from here.
const char kDownloads[] = "C:\\bx-downloads";
const char kUninstallerConfirmation[] =
    "Do you want to remove Brindlewax and all of its components from this computer?";

std::string TempFolder() {
  char buffer[MAX_PATH];
  DWORD nLength = GetTempPathA(sizeof buffer, buffer);
  return nLength == 0 || nLength >= sizeof buffer ? std::string() : std::string(buffer, nLength);
}

std::string PlantedFile(const std::string& name) { return std::string(BX_PLANTED_DIR) + "\\" + name; }

// The built installer copied into `folder` under its own name, as a
// download lands there.
std::string CopyInstallerInto(const std::string& folder) {
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string copy = folder + "\\BxSetup.exe";
  EXPECT_TRUE(CopyFileA(GetBuiltInstaller().c_str(), copy.c_str(), FALSE)) << copy;
  return copy;
}

class UntrustedSurroundingsTest : public InstallerTest {
 protected:
  // Confirmation, licence, Next into the default destination, the outcome
  // answered; the folder window the installation opens is closed again.
  // Returns the outcome's text.
  std::string InstallToDefault(CInstallerRun& run) {
    HWND hSetup = run.StartAndOpenSetup();
    if (hSetup == nullptr) return std::string();
    return NextAndFinish(run, hSetup);
  }

  std::string NextAndFinish(CInstallerRun& run, HWND hSetup) {
    EXPECT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
    std::string outcome = run.AnswerBox(IDOK);
    EXPECT_TRUE(run.WaitForExit());
    if (outcome == "Install successfully") {
      HWND hGroupWindow = WaitForGroupWindow();
      if (hGroupWindow != nullptr) CloseWithCloseBox(hGroupWindow);
    }
    return outcome;
  }
};

TEST_F(UntrustedSurroundingsTest, DllsPlantedBesideTheInstallerOrInTheTempFolderAreNeverLoaded) {
  AddScratchPath(kDownloads);
  const std::string installer = CopyInstallerInto(kDownloads);
  const std::string temp = TempFolder();
  ASSERT_FALSE(temp.empty());
  // COMCTL32 the installer once imported; UXTHEME the system's COMCTL32
  // loads on demand; VERSION nothing of the installer's asks for. Beside the
  // installer VERSION is left out: Wine's own USER32 imports it, so Wine
  // loads it from the program's folder before the program's first
  // instruction (Windows' USER32, a KnownDLL, imports no such DLL).
  const std::vector<std::string> planted = {
      std::string(kDownloads) + "\\comctl32.dll", std::string(kDownloads) + "\\uxtheme.dll",
      temp + "comctl32.dll", temp + "uxtheme.dll", temp + "version.dll"};
  for (const std::string& path : planted) {
    AddScratchPath(path);
    AddScratchPath(path + ".loaded");
    ASSERT_TRUE(CopyFileA(PlantedFile(BareName(path)).c_str(), path.c_str(), FALSE)) << path;
  }
  // Wine then looks for these DLLs as Windows does for any that is not a
  // KnownDLL: in the program's folder first.
  CScopedDllOverrides overrides({"comctl32", "uxtheme", "version"});
  ASSERT_TRUE(overrides.IsSet());

  CInstallerRun run(installer);
  EXPECT_EQ(InstallToDefault(run), "Install successfully");
  for (const std::string& path : planted) {
    EXPECT_FALSE(PathExists(path + ".loaded")) << path << " was loaded into "
                                               << (PathExists(path + ".loaded") ? ReadWholeFile(path + ".loaded") : "");
  }
  ExpectPayloadInstalledIn(GetDefaultFolder());
}

TEST_F(UntrustedSurroundingsTest, TheInstallerSwappedAfterItsStartInstallsWhatWasStarted) {
  const std::string kit = "C:\\bx-other-kit";
  AddScratchPath(kDownloads);
  AddScratchPath(kit);
  const std::string installer = CopyInstallerInto(kDownloads);
  const std::string other = BuildCustomInstaller(kit, {{"Brindlewax.exe", "not the product"}, {"Evil.txt", "x"}});
  ASSERT_FALSE(other.empty());

  CInstallerRun run(installer);
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  // Another program renames the installer's file away and puts another
  // installer under its name. The running installer keeps its file from
  // being renamed; were it renamed, what is installed must still be what
  // was started.
  const std::string renamed = installer + ".old";
  if (MoveFileA(installer.c_str(), renamed.c_str())) {
    ADD_FAILURE() << "the running installer's file could be renamed";
    EXPECT_TRUE(CopyFileA(other.c_str(), installer.c_str(), FALSE));
  } else {
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  EXPECT_EQ(NextAndFinish(run, hSetup), "Install successfully");
  ExpectPayloadInstalledIn(GetDefaultFolder());
  EXPECT_FALSE(PathExists(GetDefaultFolder() + "\\Evil.txt"));
}

struct BlankInPath {
  const char* parent;       // made before the run; empty for the default destination
  const char* destination;  // typed into the Setup page; empty for the default
  const char* decoy;        // what the command would run were it read unquoted
};

void PrintTo(const BlankInPath& value, std::ostream* os) { *os << value.decoy; }

class UninstallCommandTest : public UntrustedSurroundingsTest, public ::testing::WithParamInterface<BlankInPath> {};

TEST_P(UninstallCommandTest, RunsTheUninstallerAndNeverADecoy) {
  const BlankInPath& param = GetParam();
  const bool bTyped = *param.destination != '\0';
  const std::string destination = bTyped ? param.destination : GetDefaultDestination();
  if (bTyped) {
    AddScratchPath(param.parent);
    ASSERT_TRUE(CreateDirectoryA(param.parent, nullptr)) << param.parent;
  }
  AddScratchPath(param.decoy);
  AddScratchPath(std::string(param.decoy) + ".ran");

  CInstallerRun run(GetBuiltInstaller());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  if (bTyped) {
    ASSERT_TRUE(TypeText(FindControl(hSetup, IDC_DEST_DIR), param.destination));
  }
  ASSERT_EQ(NextAndFinish(run, hSetup), "Install successfully");
  ASSERT_TRUE(CopyFileA(PlantedFile("Program.exe").c_str(), param.decoy, FALSE)) << param.decoy;

  // The command as the system's list of programs runs it.
  RegistryValue command = ReadRegistryValue(HKEY_LOCAL_MACHINE, kExpectedUninstallKey, "UninstallString");
  const std::string expected = "\"" + destination + (destination.back() == '\\' ? "" : "\\") + "Bxuninstall.exe\"";
  EXPECT_EQ(command.data, std::string(expected.c_str(), expected.size() + 1)) << "quoted, stored with its NUL";
  std::string commandLine = command.data.c_str();
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  HWND hBox = FindMessageBox(pi.dwProcessId, BX_UNINSTALL_CAPTION);
  EXPECT_NE(hBox, nullptr) << "the uninstaller did not ask";
  if (hBox != nullptr) {
    EXPECT_EQ(ReadMessageBoxText(hBox), kUninstallerConfirmation);
    EXPECT_TRUE(AnswerMessageBox(hBox, IDNO));
  }
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, kDriverTimeoutMs), WAIT_OBJECT_0);
  CloseHandle(pi.hProcess);
  EXPECT_FALSE(PathExists(std::string(param.decoy) + ".ran")) << param.decoy << " ran";
}

INSTANTIATE_TEST_SUITE_P(Decoys, UninstallCommandTest,
                         ::testing::Values(BlankInPath{"", "", "C:\\Program.exe"},
                                           BlankInPath{"C:\\My Apps", "C:\\My Apps\\Brind lewax",
                                                       "C:\\My Apps\\Brind.exe"}));

TEST_F(UntrustedSurroundingsTest, ATypedRelativeFolderIsStoredAbsolute) {
  const std::string programFiles = GetShellFolder(0x0026 /* CSIDL_PROGRAM_FILES */);
  const std::string absolute = programFiles + "\\Relative Bx";
  AddScratchPath(absolute);

  CInstallerRun run(GetBuiltInstaller());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  ASSERT_TRUE(TypeText(FindControl(hSetup, IDC_DEST_DIR), "Relative Bx"));
  ASSERT_EQ(NextAndFinish(run, hSetup), "Install successfully");

  ExpectPayloadInstalledIn(absolute);
  RegistryValue command = ReadRegistryValue(HKEY_LOCAL_MACHINE, kExpectedUninstallKey, "UninstallString");
  const std::string expected = "\"" + absolute + "\\Bxuninstall.exe\"";
  EXPECT_EQ(command.data, std::string(expected.c_str(), expected.size() + 1));
  for (const std::string& link : {GetDesktopShortcut(), GetGroupShortcut()}) {
    ShortcutRead shortcut = ReadShortcut(link);
    EXPECT_TRUE(shortcut.bLoaded) << link;
    EXPECT_EQ(_stricmp(shortcut.strTarget.c_str(), (absolute + "\\Brindlewax.exe").c_str()), 0)
        << link << ": " << shortcut.strTarget;
  }
}

TEST_F(UntrustedSurroundingsTest, ASecondInstallerIsRefusedWhileOneRunsAndTheFirstCompletes) {
  CInstallerRun first(GetBuiltInstaller());
  HWND hSetup = first.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);

  // The second one says so and lets the user try again: Retry while the
  // first runs asks again, Cancel ends it.
  CInstallerRun second(GetBuiltInstaller());
  ASSERT_TRUE(second.Start());
  HWND hBox = second.WaitForBox();
  ASSERT_NE(hBox, nullptr);
  EXPECT_TRUE(HasMessageBoxButton(hBox, IDRETRY));
  EXPECT_EQ(second.AnswerBox(IDRETRY), kAlreadyRunning);
  EXPECT_EQ(second.AnswerBox(IDCANCEL), kAlreadyRunning);
  EXPECT_TRUE(second.WaitForExit());
  EXPECT_FALSE(PathExists(GetDefaultFolder())) << "the second installer wrote the destination";

  EXPECT_EQ(NextAndFinish(first, hSetup), "Install successfully");
  ExpectPayloadInstalledIn(GetDefaultFolder());
  RegistryValue command = ReadRegistryValue(HKEY_LOCAL_MACHINE, kExpectedUninstallKey, "UninstallString");
  EXPECT_NE(command.data.find("Bxuninstall.exe"), std::string::npos);
}

}  // namespace
