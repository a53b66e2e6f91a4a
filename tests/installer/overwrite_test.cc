// Installing over an installation keeps it whole: a run that fails, is
// cancelled or meets a file it cannot replace leaves the folder byte for
// byte and attribute for attribute as it was; a run that succeeds leaves the
// new installation complete; a run that was killed is taken back whole by
// the next run, from the record it kept; files that merely have names like
// the installer's are never touched.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "payload/uninstall_codes.h"
#include "res/resource.h"
#include "tests/installer/custom_installer.h"
#include "tests/installer/extraction_watch.h"
#include "tests/installer/folder_scanner.h"
#include "tests/installer/installer_fixture.h"
#include "tests/installer/installer_paths.h"
#include "tests/installer/installer_run.h"
#include "tests/support/driver/driven_process.h"
#include "tests/support/driver/message_box.h"
#include "tests/support/driver/poll.h"
#include "tests/support/driver/window_input.h"
#include "tests/support/driver/window_search.h"
#include "tests/support/installed_items.h"
#include "tests/support/temp_dir.h"

namespace {

const char kKitFolder[] = "C:\\bx-kit";
const char kDestination[] = "C:\\bx-dest";

// One file of a folder as the user has it: its bytes and its attributes.
struct FileState {
  std::string strContent;
  DWORD dwAttributes;
  bool operator==(const FileState& other) const {
    return strContent == other.strContent && dwAttributes == other.dwAttributes;
  }
};

void PrintTo(const FileState& value, std::ostream* os) {
  *os << value.strContent.size() << " bytes, attributes 0x" << std::hex << value.dwAttributes;
}

using FolderState = std::map<std::string, FileState>;

FolderState ReadFolderState(const std::string& folder) {
  FolderState state;
  for (const std::string& name : ListFolder(folder)) {
    const std::string path = folder + "\\" + name;
    state[name] = FileState{IsFolder(path) ? std::string("<folder>") : ReadWholeFile(path),
                            GetFileAttributesA(path.c_str())};
  }
  return state;
}

std::string Path(const std::string& name) { return std::string(kDestination) + "\\" + name; }

// The destination holding an earlier installation of `entries` (each file
// with other bytes than the entry's) and a file of the user's own.
void MakeEarlierInstallation(const std::vector<CustomEntry>& entries) {
  ASSERT_TRUE(CreateDirectoryA(kDestination, nullptr));
  for (const CustomEntry& entry : entries) {
    ASSERT_TRUE(WriteWholeFile(Path(entry.strName), "the earlier " + entry.strName + ", edited by the user"));
  }
  ASSERT_TRUE(WriteWholeFile(Path("user.txt"), "the user's own"));
}

class OverwriteTest : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    AddScratchPath(kKitFolder);
    AddScratchPath(kDestination);
  }

  // Starts `installer`, types the destination, presses Next and says Yes to
  // the overwrite question. Returns the Setup page, or nullptr.
  // Runs `installer` over the destination and kills it (kill -9, as
  // TerminateProcess) once an early one of `entries` is being extracted.
  void KillDuringOverwrite(const std::string& installer, const std::vector<CustomEntry>& entries) {
    CInstallerRun killed(installer);
    HWND hSetup = StartOverwrite(killed);
    ASSERT_NE(hSetup, nullptr);
    ASSERT_TRUE(WaitForAnEarlyEntry(killed, hSetup, entries));
    HANDLE hProcess = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, killed.GetId());
    ASSERT_NE(hProcess, nullptr);
    ASSERT_TRUE(TerminateProcess(hProcess, 9));
    EXPECT_EQ(WaitForSingleObject(hProcess, kDriverTimeoutMs), WAIT_OBJECT_0);
    CloseHandle(hProcess);
  }

  HWND StartOverwrite(CInstallerRun& run) {
    HWND hSetup = run.StartAndOpenSetup();
    if (hSetup == nullptr) return nullptr;
    EXPECT_TRUE(TypeText(FindControl(hSetup, IDC_DEST_DIR), kDestination));
    EXPECT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
    EXPECT_EQ(run.AnswerBox(IDYES), kOverwriteQuestion);
    return hSetup;
  }
};

// A file that cannot be replaced, found before anything is touched.
struct Unreplaceable {
  const char* what;
  const char* name;
  // Makes the file unreplaceable; returns what undoes that at the end.
  HANDLE (*hold)(const std::string& path);
};

void PrintTo(const Unreplaceable& value, std::ostream* os) { *os << value.what; }

class UnreplaceableFileTest : public OverwriteTest, public ::testing::WithParamInterface<Unreplaceable> {};

TEST_P(UnreplaceableFileTest, IsNamedAndTheEarlierInstallationStaysAsItWas) {
  const Unreplaceable& param = GetParam();
  // Extracted last first: Help.txt and Readme.txt come out before it.
  const std::vector<CustomEntry> entries = {
      {param.name, "the new one"}, {"Readme.txt", "the new readme"}, {"Help.txt", "the new help"}};
  const std::string installer = BuildCustomInstaller(kKitFolder, entries);
  ASSERT_FALSE(installer.empty());
  MakeEarlierInstallation(entries);
  HANDLE hHeld = param.hold(Path(param.name));
  const FolderState before = ReadFolderState(kDestination);

  CInstallerRun run(installer);
  ASSERT_NE(StartOverwrite(run), nullptr);
  HWND hBox = run.WaitForBox();
  ASSERT_NE(hBox, nullptr);
  const std::string detail = OutputFileDetail(ReadMessageBoxText(hBox));
  EXPECT_EQ(detail.compare(0, Path(param.name).size() + 1, Path(param.name) + " "), 0) << detail;
  // While the message shows, and after it, nothing has changed.
  EXPECT_EQ(ReadFolderState(kDestination), before) << param.what;
  ASSERT_TRUE(AnswerMessageBox(hBox, IDOK));
  EXPECT_TRUE(run.WaitForExit());
  if (hHeld != nullptr) CloseHandle(hHeld);
  EXPECT_EQ(ReadFolderState(kDestination), before) << param.what;
  SetFileAttributesA(Path(param.name).c_str(), FILE_ATTRIBUTE_NORMAL);
  ExpectNoIntegration();
}

HANDLE MakeReadOnly(const std::string& path) {
  EXPECT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  return nullptr;
}

// Open as an editor or a running program's data file holds it: others may
// read, not write, rename or delete it.
HANDLE HoldOpen(const std::string& path) {
  HANDLE hFile = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(hFile, INVALID_HANDLE_VALUE) << path;
  return hFile == INVALID_HANDLE_VALUE ? nullptr : hFile;
}

INSTANTIATE_TEST_SUITE_P(Files, UnreplaceableFileTest,
                         ::testing::Values(Unreplaceable{"a read-only file", "Settings.ini", MakeReadOnly},
                                           Unreplaceable{"a file held open", "Library.dat", HoldOpen}));

TEST_F(OverwriteTest, AProgramInUseIsReplacedOrRefusedAndNothingIsLost) {
  // The earlier installation's program runs from the destination while the
  // new installer replaces it.
  const std::vector<CustomEntry> entries = {
      {"Brindlewax.exe", "the new program"}, {"Readme.txt", "the new readme"}, {"Settings.ini", "new settings"}};
  const std::string installer = BuildCustomInstaller(kKitFolder, entries);
  ASSERT_FALSE(installer.empty());
  MakeEarlierInstallation(entries);
  std::string builtProgram;
  for (const std::string& file : GetPayloadFiles()) {
    if (BareName(file) == "Brindlewax.exe") builtProgram = file;
  }
  ASSERT_TRUE(CopyFileA(builtProgram.c_str(), Path("Brindlewax.exe").c_str(), FALSE));
  CDrivenProcess program;
  ASSERT_TRUE(program.StartGui("\"" + Path("Brindlewax.exe") + "\"", kDestination));
  const FolderState before = ReadFolderState(kDestination);

  CInstallerRun run(installer);
  ASSERT_NE(StartOverwrite(run), nullptr);
  const std::string outcome = run.AnswerBox(IDOK);
  EXPECT_TRUE(run.WaitForExit());
  FolderState after = ReadFolderState(kDestination);
  if (outcome == kInstallSuccess) {
    HWND hGroupWindow = WaitForGroupWindow();
    if (hGroupWindow != nullptr) CloseWithCloseBox(hGroupWindow);
    // The new installation, complete; the running program's older file may
    // wait under its backup name for the next restart.
    for (const CustomEntry& entry : entries) EXPECT_EQ(after[entry.strName].strContent, entry.strContent);
    EXPECT_EQ(after["user.txt"].strContent, "the user's own");
    for (const auto& file : after) {
      bool bKnown = file.first == "user.txt" || file.first == "Brindlewax.exe.~sfx0.backup";
      for (const CustomEntry& entry : entries) bKnown = bKnown || file.first == entry.strName;
      EXPECT_TRUE(bKnown) << file.first << " is left in the folder";
    }
  } else {
    // Refused, naming the program; the earlier installation as it was.
    const std::string detail = OutputFileDetail(outcome);
    EXPECT_EQ(detail.compare(0, Path("Brindlewax.exe").size(), Path("Brindlewax.exe")), 0) << detail;
    EXPECT_EQ(after, before);
  }
}

// What stops an overwrite while it extracts, and how the user or the data
// stops it.
struct StoppedOverwrite {
  const char* what;
  bool (*stop)(HWND hSetup);  // null: the data stops it (a damaged entry)
};

void PrintTo(const StoppedOverwrite& value, std::ostream* os) { *os << value.what; }

class StoppedOverwriteTest : public OverwriteTest, public ::testing::WithParamInterface<StoppedOverwrite> {};

TEST_P(StoppedOverwriteTest, PutsBackEveryFileItReplaced) {
  const StoppedOverwrite& param = GetParam();
  const std::vector<CustomEntry> entries = MakeNumberedEntries(10, kWatchableEntrySize);
  const std::string installer = BuildCustomInstaller(kKitFolder, entries);
  ASSERT_FALSE(installer.empty());
  // Damaged, the first entry fails last, after nine were put in place.
  if (param.stop == nullptr) {
    ASSERT_TRUE(DamageEntryStream(installer, 0));
  }
  MakeEarlierInstallation(entries);
  ASSERT_TRUE(SetFileAttributesA(Path(entries[4].strName).c_str(), FILE_ATTRIBUTE_HIDDEN));
  const FolderState before = ReadFolderState(kDestination);

  CInstallerRun run(installer);
  HWND hSetup = StartOverwrite(run);
  ASSERT_NE(hSetup, nullptr);
  if (param.stop != nullptr) {
    ASSERT_TRUE(WaitForAnEarlyEntry(run, hSetup, entries));
    ASSERT_NE(ReadWholeFile(Path(entries.back().strName)), before.at(entries.back().strName).strContent)
        << "the first entry has replaced its earlier file before the stop";
    ASSERT_TRUE(param.stop(hSetup)) << param.what;
    // The run ends by itself, without an outcome message.
    ASSERT_TRUE(PollUntil([&run] { return !run.IsRunning() || run.CurrentBox() != nullptr; }));
    EXPECT_EQ(run.CurrentBox(), nullptr) << param.what << " ended with a message";
  } else {
    EXPECT_EQ(run.AnswerBox(IDOK), kInternalError);
  }
  if (run.CurrentBox() != nullptr) AnswerMessageBox(run.CurrentBox(), IDOK);
  EXPECT_TRUE(run.WaitForExit());
  EXPECT_EQ(ReadFolderState(kDestination), before) << param.what;
  ExpectNoIntegration();
}

bool PressCancel(HWND hSetup) { return ClickButton(FindControl(hSetup, IDCANCEL)); }

INSTANTIATE_TEST_SUITE_P(Ways, StoppedOverwriteTest,
                         ::testing::Values(StoppedOverwrite{"Cancel", PressCancel},
                                           StoppedOverwrite{"Esc", PressEscape},
                                           StoppedOverwrite{"the close box", CloseWithCloseBox},
                                           StoppedOverwrite{"a damaged entry", nullptr}));

TEST_F(OverwriteTest, AKilledRunIsTakenBackByTheNextRunAndFilesThatOnlyLookLikeItsAreLeftAlone) {
  const std::vector<CustomEntry> entries = MakeNumberedEntries(10, kWatchableEntrySize);
  const std::string installer = BuildCustomInstaller(kKitFolder, entries);
  ASSERT_FALSE(installer.empty());
  ASSERT_TRUE(CreateDirectoryA(kDestination, nullptr));
  for (const CustomEntry& entry : entries) ASSERT_TRUE(WriteWholeFile(Path(entry.strName), "earlier"));
  KillDuringOverwrite(installer, entries);
  // Killed in the middle: a replaced file at least waits under another name.
  bool bReplaced = false;
  for (const CustomEntry& entry : entries) bReplaced = bReplaced || ReadWholeFile(Path(entry.strName)) != "earlier";
  ASSERT_TRUE(bReplaced) << "the killed run replaced nothing";

  // The user's own files under names like the installer's, beside files
  // they seem to belong to: no run of the installer made them.
  const std::map<std::string, std::string> planted = {
      {"notes.txt", "the user's notes"},
      {"notes.txt.~sfx1.backup", "the user's older notes"},
      {"~sfx7.partial", "the user's half file"},
      {"version.dll.~sfx0.backup", "not a program of the installer's"},
  };
  for (const auto& file : planted) ASSERT_TRUE(WriteWholeFile(Path(file.first), file.second));
  // Each file read back as the user has it: bytes and attributes.
  FolderState plantedState;
  for (const auto& file : planted) plantedState[file.first] = ReadFolderState(kDestination)[file.first];

  // The next installation into the folder, the demo payload, takes the
  // killed run back whole and leaves the look-alikes as they were.
  CInstallerRun next(GetBuiltInstaller());
  ASSERT_NE(StartOverwrite(next), nullptr);
  ASSERT_EQ(next.AnswerBox(IDOK), kInstallSuccess);
  ASSERT_TRUE(next.WaitForExit());
  HWND hGroupWindow = WaitForGroupWindow();
  if (hGroupWindow != nullptr) CloseWithCloseBox(hGroupWindow);
  ExpectPayloadInstalledIn(kDestination);
  for (const CustomEntry& entry : entries) {
    EXPECT_EQ(ReadWholeFile(Path(entry.strName)), "earlier") << entry.strName << " is the earlier file again";
  }
  std::vector<std::string> expected;
  for (const std::string& file : GetPayloadFiles()) expected.push_back(BareName(file));
  for (const CustomEntry& entry : entries) expected.push_back(entry.strName);
  for (const auto& file : planted) expected.push_back(file.first);
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> names = ListFolder(kDestination);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected) << "nothing of the killed run is left, nothing of the user's is gone";
  FolderState after = ReadFolderState(kDestination);
  for (const auto& file : plantedState) EXPECT_EQ(after[file.first], file.second) << file.first;

  // The uninstaller leaves them alone too, and keeps the folder for them.
  for (const CustomEntry& entry : entries) DeleteFileA(Path(entry.strName).c_str());
  CDrivenProcess uninstaller;
  ASSERT_TRUE(uninstaller.StartGui("\"" + Path("Bxuninstall.exe") + "\"", kDestination));
  HWND hConfirm = FindMessageBox(uninstaller.GetId(), BX_UNINSTALL_CAPTION);
  ASSERT_NE(hConfirm, nullptr);
  ASSERT_TRUE(AnswerMessageBox(hConfirm, IDYES));
  ASSERT_TRUE(uninstaller.WaitForExit());
  HWND hReport = FindMessageBox(0, BX_UNINSTALL_CAPTION);
  ASSERT_NE(hReport, nullptr);
  CDrivenProcess cleanup;
  EXPECT_TRUE(cleanup.Attach(GetWindowProcess(hReport)));
  EXPECT_EQ(ReadMessageBoxText(hReport), std::string("Brindlewax was removed from this computer.\n\n"
                                                     "These folders were kept because they hold other files:\n") +
                                             kDestination);
  ASSERT_TRUE(AnswerMessageBox(hReport, IDOK));
  EXPECT_TRUE(cleanup.WaitForExit());
  EXPECT_EQ(ReadFolderState(kDestination), plantedState);
}

// A scanner that opens each new or changed file in the folder and on the
// desktop for a moment, sharing nothing, as on-access antivirus does on
// Windows: a fresh installation and an overwrite both outwait it and
// complete, write the desktop shortcut, and leave nothing of theirs beside
// the entries.
TEST_F(OverwriteTest, AScannerHoldingEachNewFileIsOutwaitedByAFreshInstallationAndAnOverwrite) {
  const std::vector<CustomEntry> entries = MakeNumberedEntries(4, 64 * 1024);
  const std::string installer = BuildCustomInstaller(kKitFolder, entries);
  ASSERT_FALSE(installer.empty());
  CFolderScanner scanner(kDestination);
  ASSERT_TRUE(scanner.Start());
  // The desktop too, where the shortcut is written and replaced.
  CFolderScanner desktopScanner(GetShellFolder(0x0000 /* CSIDL_DESKTOP */));
  ASSERT_TRUE(desktopScanner.Start());
  for (bool bOverwrite : {false, true}) {
    CInstallerRun run(installer);
    if (bOverwrite) {
      ASSERT_NE(StartOverwrite(run), nullptr);
    } else {
      HWND hSetup = run.StartAndOpenSetup();
      ASSERT_NE(hSetup, nullptr);
      EXPECT_TRUE(TypeText(FindControl(hSetup, IDC_DEST_DIR), kDestination));
      EXPECT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
    }
    ASSERT_EQ(run.AnswerBox(IDOK), kInstallSuccess) << (bOverwrite ? "overwrite" : "fresh");
    ASSERT_TRUE(run.WaitForExit());
    HWND hGroupWindow = WaitForGroupWindow();
    if (hGroupWindow != nullptr) CloseWithCloseBox(hGroupWindow);
    // The next run makes the program group anew.
    RemoveTree(GetGroupFolder());
    std::vector<std::string> expected;
    for (const CustomEntry& entry : entries) expected.push_back(entry.strName);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> names = ListFolder(kDestination);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected) << (bOverwrite ? "overwrite" : "fresh");
  }
  scanner.Stop();
  desktopScanner.Stop();
  EXPECT_GT(scanner.GetHoldCount(), 0) << "the scanner never held a file";
  EXPECT_FALSE(ReadShortcut(GetDesktopShortcut()).strTarget.empty()) << "the desktop shortcut was written";
  for (const std::string& name : ListFolder(GetShellFolder(0x0000 /* CSIDL_DESKTOP */))) {
    EXPECT_NE(name.rfind("~bxlnk", 0), 0u) << name << " is left on the desktop";
  }
  // Read once the scanner has let go, as it holds the test's reads too.
  for (const CustomEntry& entry : entries) {
    EXPECT_TRUE(ReadWholeFile(Path(entry.strName)) == entry.strContent) << entry.strName << " is the entry's";
  }
}

// A run killed in the middle of an overwrite, then one that is cancelled:
// the second takes the first back from its record before it starts, and
// its cancel puts back what it changed, so the folder is the earlier
// installation exactly, never the killed run's mix of old and new files.
TEST_F(OverwriteTest, AKilledRunThenACancelledOneLeaveTheEarlierInstallationExactly) {
  const std::vector<CustomEntry> entries = MakeNumberedEntries(10, kWatchableEntrySize);
  const std::string installer = BuildCustomInstaller(kKitFolder, entries);
  ASSERT_FALSE(installer.empty());
  MakeEarlierInstallation(entries);
  const FolderState before = ReadFolderState(kDestination);
  KillDuringOverwrite(installer, entries);
  ASSERT_NE(ReadFolderState(kDestination), before) << "the killed run changed nothing";

  CInstallerRun cancelled(installer);
  HWND hSetup = StartOverwrite(cancelled);
  ASSERT_NE(hSetup, nullptr);
  ASSERT_TRUE(WaitForAnEarlyEntry(cancelled, hSetup, entries));
  ASSERT_TRUE(ClickButton(FindControl(hSetup, IDCANCEL)));
  ASSERT_TRUE(PollUntil([&cancelled] { return !cancelled.IsRunning() || cancelled.CurrentBox() != nullptr; }));
  EXPECT_EQ(cancelled.CurrentBox(), nullptr) << "the cancelled run ended with a message";
  if (cancelled.CurrentBox() != nullptr) AnswerMessageBox(cancelled.CurrentBox(), IDOK);
  EXPECT_TRUE(cancelled.WaitForExit());
  EXPECT_EQ(ReadFolderState(kDestination), before);
  ExpectNoIntegration();
}

}  // namespace
