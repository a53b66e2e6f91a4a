// The installer as a user meets it: the real BxSetup.exe (and installers
// made from its stub) in its own process under Wine, driven through its
// pages; what it leaves on disk, in the shell and in the registry is read
// back afterwards.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "payload/uninstall_codes.h"
#include "res/resource.h"
#include "tests/installer/folder_browser.h"
#include "tests/installer/installer_fixture.h"
#include "tests/installer/installer_paths.h"
#include "tests/installer/installer_run.h"
#include "tests/installer/window_snapshot.h"
#include "tests/support/driver/message_box.h"
#include "tests/support/driver/poll.h"
#include "tests/support/driver/window_input.h"
#include "tests/support/driver/window_search.h"
#include "tests/support/driver/window_state.h"
#include "tests/support/installed_items.h"
#include "tests/support/temp_dir.h"

namespace {

// Compared character for character with the Setup page's instructions, so the wording, the double
// blank included, must match what the installer shows.
const char kChangeHint[] =
    "Click on Change to select a different directory or type in a new directory.  Click on Next when your "
    "are ready.";
// Instructions expected when the running file carries no archive at all, as with the bare stub run
// as is.
const char kNoDataHint[] = "This archive contains no data. Make sure that you downloaded it correctly.";
// Outcome text expected when an archive is found but holds no entries; compared exactly, so it
// must stay worded as the installer writes it.
const char kNoDataMessage[] = "Archive contins no data. Extraction cannot continue.";
// Box text when the typed destination cannot be made; every case of UncreatableDestinationTest
// ends with it.
const char kCannotCreate[] = "Unable to create directory";
// Box answered with OK after the success message on a second installation, when the program group
// already exists.
const char kGroupExists[] = "Unable to program group directory";

// A copy of the stub with `tail` appended, as BxSetup.exe in `folder`.
std::string MakeInstallerFromStub(const std::string& folder, const std::string& tail) {
  // The stub is read whole and `tail` is concatenated after its last byte, so the result is the
  // stub unchanged followed by exactly `tail`.
  const std::string stub = ReadWholeFile(GetBareStub());
  // Its result is not checked, so a folder left from an earlier run does not stop the copy.
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string path = folder + "\\BxSetup.exe";
  WriteWholeFile(path, stub + tail);
  return path;
}

// An archive trailer with no entries.
std::string EmptyArchiveTrailer() { return std::string(4, '\0') + "1.10" + "!QORT_SFX!"; }

// Adds two helpers to InstallerTest: one for the Next-then-outcome step, and one that performs a
// full default installation for tests that start from an installed state.
class InstallerScenarioTest : public InstallerTest {
 protected:
  // Next on the Setup page, then the outcome's message box answered with OK.
  // Returns its text.
  std::string NextAndReadOutcome(CInstallerRun& run, HWND hSetup) {
    // EXPECT rather than ASSERT: gtest's ASSERT macros can only be used in functions returning
    // void, and this one returns the box text.
    EXPECT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
    // Waits for the box the posted Next leads to, answers it with OK, and hands its text to the
    // caller to compare with the outcome it expects.
    return run.AnswerBox(IDOK);
  }

  // A whole installation into the default destination; the folder window it
  // opens is closed again.
  void InstallToDefault() {
    CInstallerRun run(GetBuiltInstaller());
    HWND hSetup = run.StartAndOpenSetup();
    ASSERT_NE(hSetup, nullptr);
    // A failed ASSERT here ends only this helper, not the calling test, which carries on unless it
    // checks for a fatal failure.
    ASSERT_EQ(NextAndReadOutcome(run, hSetup), "Install successfully");
    ASSERT_TRUE(run.WaitForExit());
    // A successful run ends by opening the program group in a folder window; it is closed so it
    // does not linger into the calling test's own checks.
    HWND hGroupWindow = WaitForGroupWindow();
    ASSERT_NE(hGroupWindow, nullptr);
    CloseWithCloseBox(hGroupWindow);
  }
};

// No at the first box ends the process before the licence page, and leaves neither the default
// folder nor anything ExpectNoIntegration looks for.
TEST_F(InstallerScenarioTest, NoAtTheConfirmationShowsNoPageAndWritesNothing) {
  CInstallerRun run(GetBuiltInstaller());
  ASSERT_TRUE(run.Start());
  EXPECT_EQ(run.AnswerBox(IDNO), kConfirmationText);
  EXPECT_TRUE(run.WaitForExit());
  // Looked up by this run's process id after exit, so a licence window found would mean the page
  // was created anyway.
  EXPECT_EQ(FindTopLevelWindow(run.GetId(), kLicenceCaption, nullptr, 0), nullptr);
  EXPECT_FALSE(PathExists(GetDefaultFolder()));
  ExpectNoIntegration();
}

TEST_F(InstallerScenarioTest, LicenceOpensDeclinedAndNextDoesNothingUntilAccepted) {
  CInstallerRun run(GetBuiltInstaller());
  ASSERT_TRUE(run.Start());
  HWND hLicence = run.ConfirmAndWaitForLicence();
  ASSERT_NE(hLicence, nullptr);
  EXPECT_EQ(ReadCheckState(FindControl(hLicence, IDC_DECLINE)), BST_CHECKED);
  EXPECT_EQ(ReadCheckState(FindControl(hLicence, IDC_ACCEPT)), BST_UNCHECKED);
  // Next stays enabled while declined; what it does in that state is checked below.
  EXPECT_TRUE(IsEnabled(FindControl(hLicence, IDC_LICENCE_NEXT)));

  // Next while declined, then "I accept": the page handles the two clicks in
  // that order, so once "I accept" shows checked, Next has been handled.
  HWND hAccept = FindControl(hLicence, IDC_ACCEPT);
  ASSERT_TRUE(ClickButton(FindControl(hLicence, IDC_LICENCE_NEXT)));
  ASSERT_TRUE(ClickButton(hAccept));
  // The poll also stops once the licence window is gone, so a Next that wrongly closes the page
  // fails at the EXPECT below instead of timing out here.
  ASSERT_TRUE(PollUntil([&] { return ReadCheckState(hAccept) == BST_CHECKED || !IsWindow(hLicence); }));
  EXPECT_TRUE(IsWindow(hLicence) && IsShown(hLicence)) << "Next while declined ended the page";
  // No Setup page of this process appeared either.
  EXPECT_EQ(FindTopLevelWindow(run.GetId(), kSetupCaption, nullptr, 0), nullptr);
  EXPECT_EQ(run.CurrentBox(), nullptr) << "Next while declined shows no message";

  // Accepted, Next opens the Setup page.
  ASSERT_TRUE(ClickButton(FindControl(hLicence, IDC_LICENCE_NEXT)));
  EXPECT_NE(run.WaitForSetup(hLicence), nullptr);
}

// One way of ending the licence page: a label for failure messages, and a function that performs
// it on the page's window and returns whether the input was delivered.
struct LicenceEnding {
  const char* what;
  bool (*end)(HWND hLicence);
};

// EndsTheRunWithoutSetup runs once for each LicenceEnding value listed in the instantiation below.
class LicenceEndingTest : public InstallerScenarioTest, public ::testing::WithParamInterface<LicenceEnding> {};

TEST_P(LicenceEndingTest, EndsTheRunWithoutSetup) {
  CInstallerRun run(GetBuiltInstaller());
  ASSERT_TRUE(run.Start());
  HWND hLicence = run.ConfirmAndWaitForLicence();
  ASSERT_NE(hLicence, nullptr);
  // Only delivery of the input is asserted; the exit and the absence of a Setup page are the
  // checks that matter.
  ASSERT_TRUE(GetParam().end(hLicence)) << GetParam().what;
  EXPECT_TRUE(run.WaitForExit()) << GetParam().what;
  EXPECT_EQ(FindTopLevelWindow(run.GetId(), kSetupCaption, nullptr, 0), nullptr);
  // Ending at the licence page leaves nothing that ExpectNoIntegration looks for.
  ExpectNoIntegration();
}

// Three values give three instances, named Ways/LicenceEndingTest.EndsTheRunWithoutSetup/0 to /2,
// one per way of ending the page.
INSTANTIATE_TEST_SUITE_P(
    Ways, LicenceEndingTest,
    ::testing::Values(LicenceEnding{"Cancel", [](HWND h) { return ClickButton(FindControl(h, IDCANCEL)); }},
                      LicenceEnding{"Esc", [](HWND h) { return PressEscape(h); }},
                      LicenceEnding{"close box", [](HWND h) { return CloseWithCloseBox(h); }}));

TEST_F(InstallerScenarioTest, InstallsEveryFileAndTiesItIntoTheShell) {
  CInstallerRun run(GetBuiltInstaller());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  // The default destination text ends with a backslash, unlike GetDefaultFolder; the expected
  // paths built further down depend on that.
  EXPECT_EQ(ReadWindowText(FindControl(hSetup, IDC_DEST_DIR)), GetDefaultDestination());
  EXPECT_EQ(ReadWindowText(FindControl(hSetup, IDC_INSTRUCTIONS)), kChangeHint);
  HWND hFileBar = FindControl(hSetup, IDC_FILE_PROGRESS);
  HWND hTotalBar = FindControl(hSetup, IDC_TOTAL_PROGRESS);
  HWND hFileLabel = FindControl(hSetup, IDC_FILE_LABEL);
  // Before Next both bars are hidden and the label empty; the same state is checked again once the
  // outcome shows.
  EXPECT_FALSE(IsShown(hFileBar));
  EXPECT_FALSE(IsShown(hTotalBar));
  EXPECT_EQ(ReadWindowText(hFileLabel), "");

  ASSERT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
  // While the files come out, until the outcome is shown: what the label
  // says and what each bar shows. This payload comes out in a few
  // milliseconds: that the label and the bars follow longer extractions
  // step by step is installer_progress_test's part; here every label seen
  // names an entry. The samples come without a pause: a text request waits
  // for the installer's next pump, which during the extraction comes at an
  // entry's start or end, so a pause could let every entry pass unseen.
  std::set<std::string> labels;
  // Only the total bar is sampled here; the file bar's movement is left to the progress test with
  // larger entries.
  std::set<ScreenPixels> totalBarPictures;
  ASSERT_TRUE(PollUntil(
      [&] {
        if (run.CurrentBox() != nullptr) return true;
        std::string label = ReadWindowText(hFileLabel);
        // Empty text is skipped: the label is blank before the first entry starts and again once
        // the outcome shows.
        if (!label.empty()) labels.insert(label);
        // Identical captures count once in the set, so its size is the number of distinct pictures
        // seen.
        if (IsShown(hTotalBar)) totalBarPictures.insert(CaptureFromScreen(hTotalBar));
        return false;
      },
      kDriverTimeoutMs, 0))
      << "no outcome was shown";
  std::set<std::string> entryLabels;
  // Each payload file becomes "Extracting " plus its bare name; these are the only label texts
  // allowed.
  for (const std::string& file : GetPayloadFiles()) entryLabels.insert("Extracting " + BareName(file));
  // A label outside that set, one with a full path for instance, fails and is printed.
  for (const std::string& label : labels) EXPECT_EQ(entryLabels.count(label), 1u) << "label: " << label;
  // At least one sample must have caught an entry's name, even though this payload comes out in a
  // few milliseconds.
  EXPECT_GE(labels.size(), 1u) << "the label names the entries";
  EXPECT_GE(totalBarPictures.size(), 1u) << "the total bar shows";
  // With the outcome shown the bars are hidden again and the label empty.
  EXPECT_FALSE(IsShown(hFileBar));
  EXPECT_FALSE(IsShown(hTotalBar));
  EXPECT_EQ(ReadWindowText(hFileLabel), "");

  EXPECT_EQ(run.AnswerBox(IDOK), "Install successfully");
  ASSERT_TRUE(run.WaitForExit());

  ExpectPayloadInstalledIn(GetDefaultFolder());
  // Only used in the failure message below, to show the path that was asked for next to the one
  // the link holds.
  const std::string target = GetDefaultDestination() + "\\Brindlewax.exe";  // two backslashes
  for (const std::string& link : {GetDesktopShortcut(), GetGroupShortcut()}) {
    ShortcutRead shortcut = ReadShortcut(link);
    EXPECT_TRUE(shortcut.bLoaded) << link;
    EXPECT_EQ(shortcut.strDescription, "Bx") << link;
    // The shell link keeps the target as the file system names it.
    EXPECT_EQ(_stricmp(shortcut.strTarget.c_str(), (GetDefaultFolder() + "\\Brindlewax.exe").c_str()), 0)
        << link << ": " << shortcut.strTarget << " (asked for " << target << ")";
  }
  // The program group exists as a folder.
  EXPECT_TRUE(IsFolder(GetGroupFolder()));

  // DisplayName must be a REG_SZ under the expected uninstall key.
  RegistryValue displayName = ReadRegistryValue(HKEY_LOCAL_MACHINE, kExpectedUninstallKey, "DisplayName");
  EXPECT_EQ(displayName.nType, static_cast<DWORD>(REG_SZ));
  // std::string("Brindlewax", 11) keeps the terminator: ten letters plus the NUL make 11 bytes, so
  // the value must be stored with its NUL.
  EXPECT_EQ(displayName.data, std::string("Brindlewax", 11));
  RegistryValue uninstall = ReadRegistryValue(HKEY_LOCAL_MACHINE, kExpectedUninstallKey, "UninstallString");
  EXPECT_EQ(uninstall.nType, static_cast<DWORD>(REG_SZ));
  // Quoted: the folder holds a blank ("Program Files").
  const std::string command = "\"" + GetDefaultDestination() + "Bxuninstall.exe\"";
  // The destination text already ends with a backslash, so no separator is put before
  // Bxuninstall.exe here; size() + 1 takes in c_str()'s NUL.
  EXPECT_EQ(uninstall.data, std::string(command.c_str(), command.size() + 1)) << "stored with its NUL";

  // The group window is looked for after the installer has exited.
  HWND hGroupWindow = WaitForGroupWindow();
  EXPECT_NE(hGroupWindow, nullptr) << "the program group is opened in a folder window";
}

TEST_F(InstallerScenarioTest, BackShowsTheLicenceDeclinedAndAFreshSetupEveryTime) {
  CInstallerRun run(GetBuiltInstaller());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  // SCOPED_TRACE tags any failure with its round, 1 to 100; each round must find the default text
  // again, so nothing typed survives a trip through the licence page.
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE("round trip " + std::to_string(round + 1));
    HWND hEdit = FindControl(hSetup, IDC_DEST_DIR);
    ASSERT_EQ(ReadWindowText(hEdit), GetDefaultDestination());
    // Differs from the default, so the check at the top of the next round would catch the typed
    // text if it were kept.
    ASSERT_TRUE(TypeText(hEdit, "C:\\Elsewhere"));
    ASSERT_TRUE(ClickButton(FindControl(hSetup, IDC_BACK)));
    HWND hLicence = run.WaitForLicence(hSetup);
    ASSERT_NE(hLicence, nullptr);
    ASSERT_EQ(ReadCheckState(FindControl(hLicence, IDC_DECLINE)), BST_CHECKED);
    ASSERT_EQ(ReadCheckState(FindControl(hLicence, IDC_ACCEPT)), BST_UNCHECKED);
    // The handle is replaced each round: the next round reads the controls of the Setup window
    // AcceptLicence returns.
    hSetup = run.AcceptLicence(hLicence);
    ASSERT_NE(hSetup, nullptr);
  }
  // Cancel from the Setup page after the last round ends the run with nothing integrated.
  ASSERT_TRUE(ClickButton(FindControl(hSetup, IDCANCEL)));
  EXPECT_TRUE(run.WaitForExit());
  ExpectNoIntegration();
}

TEST_F(InstallerScenarioTest, OverwriteReplacesOnlyTheArchivesFilesAndOnlyAfterYes) {
  // The user's own files, a hidden one among them, a subfolder, and an
  // older file named like an entry.
  const std::string folder = GetDefaultFolder();
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(WriteWholeFile(folder + "\\old.txt", "old"));
  ASSERT_TRUE(WriteWholeFile(folder + "\\hidden.ini", "hidden"));
  // Hidden, so the kept-files check at the end also covers a file with that attribute.
  ASSERT_TRUE(SetFileAttributesA((folder + "\\hidden.ini").c_str(), FILE_ATTRIBUTE_HIDDEN));
  // Named like a payload entry: ExpectPayloadInstalledIn checks it was replaced, while the other
  // files must stay.
  ASSERT_TRUE(WriteWholeFile(folder + "\\Readme.txt", "an older readme"));
  ASSERT_TRUE(CreateDirectoryA((folder + "\\keep").c_str(), nullptr));
  ASSERT_TRUE(WriteWholeFile(folder + "\\keep\\inside.txt", "inside"));

  CInstallerRun run(GetBuiltInstaller());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  ASSERT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
  // No at the overwrite question keeps the page, with both bars still shown, and writes no payload
  // file.
  EXPECT_EQ(run.AnswerBox(IDNO), kOverwriteQuestion);
  EXPECT_TRUE(PathExists(folder + "\\old.txt"));
  EXPECT_TRUE(IsShown(hSetup));
  EXPECT_TRUE(IsShown(FindControl(hSetup, IDC_FILE_PROGRESS)));
  EXPECT_TRUE(IsShown(FindControl(hSetup, IDC_TOTAL_PROGRESS)));
  EXPECT_FALSE(PathExists(folder + "\\Brindlewax.exe"));

  // A second Next on the same page asks again; Yes this time lets the installation go ahead.
  ASSERT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
  EXPECT_EQ(run.AnswerBox(IDYES), kOverwriteQuestion);
  EXPECT_EQ(run.AnswerBox(IDOK), "Install successfully");
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_NE(WaitForGroupWindow(), nullptr);
  ExpectPayloadInstalledIn(folder);
  // Files that are not in the archive; each must keep its exact content after the overwrite.
  const std::pair<const char*, const char*> kept[] = {
      {"old.txt", "old"}, {"hidden.ini", "hidden"}, {"keep\\inside.txt", "inside"}};
  for (const auto& file : kept) {
    EXPECT_EQ(ReadWholeFile(folder + "\\" + file.first), file.second) << file.first << " is kept";
  }
}

TEST_F(InstallerScenarioTest, ASecondInstallationLeavesTheGroupAndTheKeyAsTheyWere) {
  InstallToDefault();
  // Markers replace what the first installation wrote, so any second write to the key would show
  // as changed data.
  ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kExpectedUninstallKey, "DisplayName", "marker"));
  ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kExpectedUninstallKey, "UninstallString", "marker too"));
  const RegistryValue markedName = ReadRegistryValue(HKEY_LOCAL_MACHINE, kExpectedUninstallKey, "DisplayName");
  const RegistryValue markedCommand = ReadRegistryValue(HKEY_LOCAL_MACHINE, kExpectedUninstallKey, "UninstallString");
  // Deleted so that finding it again proves the second run writes the desktop shortcut even though
  // the group exists.
  ASSERT_TRUE(DeleteFileA(GetDesktopShortcut().c_str()));
  // A file of the user's in the group, and the group's shortcut as the first
  // installation wrote it.
  ASSERT_TRUE(WriteWholeFile(GetGroupFolder() + "\\user note.txt", "mine"));
  // Compared whole at the end, so any file added to or removed from the group fails the check.
  const std::vector<std::string> groupBefore = ListFolder(GetGroupFolder());
  const std::string groupShortcutBefore = ReadWholeFile(GetGroupShortcut());
  ASSERT_FALSE(groupShortcutBefore.empty()) << "the first installation wrote the group's shortcut";

  CInstallerRun run(GetBuiltInstaller());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  ASSERT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
  EXPECT_EQ(run.AnswerBox(IDYES), kOverwriteQuestion);
  EXPECT_EQ(run.AnswerBox(IDOK), "Install successfully");
  // The third box, after success: the group message, answered with OK.
  EXPECT_EQ(run.AnswerBox(IDOK), kGroupExists);
  ASSERT_TRUE(run.WaitForExit());

  EXPECT_TRUE(ReadShortcut(GetDesktopShortcut()).bLoaded) << "the desktop shortcut is written again";
  EXPECT_EQ(ListFolder(GetGroupFolder()), groupBefore);
  // EXPECT_TRUE on == prints only the message on failure, not the two shortcut files' bytes.
  EXPECT_TRUE(ReadWholeFile(GetGroupShortcut()) == groupShortcutBefore) << "the group's shortcut is left as it was";
  EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE, kExpectedUninstallKey, "DisplayName").data, markedName.data);
  EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE, kExpectedUninstallKey, "UninstallString").data, markedCommand.data);
}

// A label for failure messages and the text typed into the destination edit.
struct UncreatableDestination {
  const char* what;
  const char* text;
};

class UncreatableDestinationTest : public InstallerScenarioTest,
                                   public ::testing::WithParamInterface<UncreatableDestination> {};

TEST_P(UncreatableDestinationTest, IsRefusedAndTheSetupPageStays) {
  AddScratchPath("C:\\bx-scenario");
  ASSERT_TRUE(CreateDirectoryA("C:\\bx-scenario", nullptr));
  // A plain file inside the scratch folder, typed as a destination by the third case.
  ASSERT_TRUE(WriteWholeFile("C:\\bx-scenario\\a-file", "not a folder"));

  CInstallerRun run(GetBuiltInstaller());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  ASSERT_TRUE(TypeText(FindControl(hSetup, IDC_DEST_DIR), GetParam().text));
  ASSERT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
  // Each case ends in the same message box, named by its label on failure.
  EXPECT_EQ(run.AnswerBox(IDOK), kCannotCreate) << GetParam().what;
  EXPECT_TRUE(IsShown(hSetup));
  // No second box follows OK, and the Setup page stays open.
  EXPECT_EQ(run.CurrentBox(), nullptr);
  // For the two-level case: C:\bx-scenario\two\levels needs two new folders, and not even the
  // first, \two, may be left behind.
  EXPECT_FALSE(PathExists("C:\\bx-scenario\\two"));
  ASSERT_TRUE(ClickButton(FindControl(hSetup, IDCANCEL)));
  EXPECT_TRUE(run.WaitForExit());
  ExpectNoIntegration();
}

// Three cases: empty text, a path two new levels deep, and the path of an existing file.
INSTANTIATE_TEST_SUITE_P(Texts, UncreatableDestinationTest,
                         ::testing::Values(UncreatableDestination{"an empty text", ""},
                                           UncreatableDestination{"two new levels", "C:\\bx-scenario\\two\\levels"},
                                           UncreatableDestination{"the name of a file",
                                                                  "C:\\bx-scenario\\a-file"}));

// The stub run as is has no archive: no destination edit, Next and Change disabled, Back still
// enabled, and the no-data hint.
TEST_F(InstallerScenarioTest, TheBareStubOpensInTheNoDataState) {
  CInstallerRun run(GetBareStub());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  EXPECT_FALSE(IsShown(FindControl(hSetup, IDC_DEST_DIR)));
  EXPECT_FALSE(IsEnabled(FindControl(hSetup, IDC_NEXT)));
  EXPECT_FALSE(IsEnabled(FindControl(hSetup, IDC_CHANGE)));
  EXPECT_TRUE(IsEnabled(FindControl(hSetup, IDC_BACK)));
  EXPECT_EQ(ReadWindowText(FindControl(hSetup, IDC_INSTRUCTIONS)), kNoDataHint);
  ASSERT_TRUE(ClickButton(FindControl(hSetup, IDCANCEL)));
  EXPECT_TRUE(run.WaitForExit());
}

// Unlike the bare stub, a trailer with no entries gives a normal Setup page; the no-data message
// only comes after Next.
TEST_F(InstallerScenarioTest, AnArchiveWithoutEntriesEndsWithTheNoDataMessage) {
  AddScratchPath("C:\\bx-empty-archive");
  CInstallerRun run(MakeInstallerFromStub("C:\\bx-empty-archive", EmptyArchiveTrailer()));
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  EXPECT_TRUE(IsShown(FindControl(hSetup, IDC_DEST_DIR)));
  EXPECT_EQ(ReadWindowText(FindControl(hSetup, IDC_DEST_DIR)), GetDefaultDestination());
  EXPECT_EQ(NextAndReadOutcome(run, hSetup), kNoDataMessage);
  EXPECT_TRUE(run.WaitForExit());
  EXPECT_FALSE(PathExists(GetDefaultFolder())) << "the folder this run made is taken back";
  ExpectNoIntegration();
}

// With the default folder already present, the overwrite question comes before the no-data
// message, and Yes does not empty it: only user.txt remains.
TEST_F(InstallerScenarioTest, AnArchiveWithoutEntriesAsksAboutAnExistingFolderFirstAndKeepsIt) {
  AddScratchPath("C:\\bx-empty-archive");
  const std::string folder = GetDefaultFolder();
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(WriteWholeFile(folder + "\\user.txt", "mine"));
  CInstallerRun run(MakeInstallerFromStub("C:\\bx-empty-archive", EmptyArchiveTrailer()));
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  ASSERT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
  EXPECT_EQ(run.AnswerBox(IDYES), kOverwriteQuestion);
  EXPECT_EQ(run.AnswerBox(IDOK), kNoDataMessage);
  EXPECT_TRUE(run.WaitForExit());
  EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"user.txt"});
  ExpectNoIntegration();
}

TEST_F(InstallerScenarioTest, AnOutputFileThatCannotBePutInPlaceIsFoundBeforeAnythingIsTouched) {
  // A folder named like an entry stays where it is, so that entry's file
  // cannot be put in place; a file of the user's lies beside it.
  const std::string folder = GetDefaultFolder();
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((folder + "\\Readme.txt").c_str(), nullptr));
  ASSERT_TRUE(WriteWholeFile(folder + "\\user.txt", "mine"));

  CInstallerRun run(GetBuiltInstaller());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  ASSERT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
  EXPECT_EQ(run.AnswerBox(IDYES), kOverwriteQuestion);
  // WaitForBox, not AnswerBox: the box's text is read and the folder checked while it is still
  // open.
  HWND hBox = run.WaitForBox();
  ASSERT_NE(hBox, nullptr);
  // Found before anything is touched, and named with the system's reason.
  const std::string detail = OutputFileDetail(ReadMessageBoxText(hBox));
  // Compares the first folder.size() + 12 characters; 12 is the length of "\Readme.txt "
  // (backslash, ten letters, a blank), so the detail must open with the full path and a blank.
  EXPECT_EQ(detail.compare(0, folder.size() + 12, folder + "\\Readme.txt "), 0) << detail;
  // While the message shows, the folder is as it was.
  EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{"Readme.txt", "user.txt"}));
  // The folder named Readme.txt is still a folder.
  EXPECT_TRUE(IsFolder(folder + "\\Readme.txt"));
  ASSERT_TRUE(AnswerMessageBox(hBox, IDOK));
  EXPECT_TRUE(run.WaitForExit());
  ExpectNoIntegration();
}

TEST_F(InstallerScenarioTest, TheFolderBrowserOpensAtTheStoredFolderAndCancelKeepsTheTypedText) {
  // The stored (default) folder must exist for the browser to select it.
  ASSERT_TRUE(CreateDirectoryA(GetDefaultFolder().c_str(), nullptr));
  CInstallerRun run(GetBuiltInstaller());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  HWND hEdit = FindControl(hSetup, IDC_DEST_DIR);
  // The typed text differs from the stored folder, which tells the two browses below apart.
  ASSERT_TRUE(TypeText(hEdit, "C:\\Typed here"));

  // Cancel keeps what is typed. (This browse comes first on purpose: under
  // Wine the first browse window after the folder was made does not always
  // select it.)
  ASSERT_TRUE(ClickButton(FindControl(hSetup, IDC_CHANGE)));
  // The browser is a separate top-level window of the installer's process, found by its caption.
  HWND hBrowser = FindTopLevelWindow(run.GetId(), kBrowserCaption);
  ASSERT_NE(hBrowser, nullptr) << "the folder browser opens with its caption";
  ASSERT_TRUE(ClickButton(FindControl(hBrowser, IDCANCEL)));
  ASSERT_TRUE(WaitForWindowGone(hBrowser));
  EXPECT_EQ(ReadWindowText(hEdit), "C:\\Typed here");

  // OK at once takes the folder the browser opened at: the stored one, not
  // the typed text.
  ASSERT_TRUE(ClickButton(FindControl(hSetup, IDC_CHANGE)));
  hBrowser = FindTopLevelWindow(run.GetId(), kBrowserCaption);
  ASSERT_NE(hBrowser, nullptr);
  ASSERT_TRUE(ClickButton(FindControl(hBrowser, IDOK)));
  ASSERT_TRUE(WaitForWindowGone(hBrowser));
  // Polled, since the edit changes only after the browser is gone; the loop ends once the text
  // differs from what was typed.
  ASSERT_TRUE(PollUntil([hEdit] { return ReadWindowText(hEdit) != "C:\\Typed here"; }));
  // Case is ignored, as the names the file system gives may differ in case from the stored text.
  EXPECT_EQ(_stricmp(ReadWindowText(hEdit).c_str(), GetDefaultFolder().c_str()), 0)
      << ReadWindowText(hEdit) << ": the stored folder, without its trailing backslash";
  ASSERT_TRUE(ClickButton(FindControl(hSetup, IDCANCEL)));
  EXPECT_TRUE(run.WaitForExit());
}

TEST_F(InstallerScenarioTest, AFolderChosenInTheBrowserIsWhereItInstalls) {
  const std::string chosen = "C:\\bx-chosen";
  AddScratchPath(chosen);
  ASSERT_TRUE(CreateDirectoryA(chosen.c_str(), nullptr));
  CInstallerRun run(GetBuiltInstaller());
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  HWND hEdit = FindControl(hSetup, IDC_DEST_DIR);

  ASSERT_TRUE(ClickButton(FindControl(hSetup, IDC_CHANGE)));
  HWND hBrowser = FindTopLevelWindow(run.GetId(), kBrowserCaption);
  ASSERT_NE(hBrowser, nullptr) << "the folder browser opens with its caption";
  ASSERT_TRUE(SelectFolderInBrowser(run.GetId(), hBrowser, chosen));
  ASSERT_TRUE(ClickButton(FindControl(hBrowser, IDOK)));
  ASSERT_TRUE(WaitForWindowGone(hBrowser));
  // Polled until the edit no longer shows the default destination, i.e. until the browser's choice
  // has reached it.
  ASSERT_TRUE(PollUntil([hEdit] { return ReadWindowText(hEdit) != GetDefaultDestination(); }));
  EXPECT_EQ(_stricmp(ReadWindowText(hEdit).c_str(), chosen.c_str()), 0)
      << ReadWindowText(hEdit) << ": the chosen folder, without a trailing backslash";

  // The next browse opens at the folder chosen last.
  ASSERT_TRUE(ClickButton(FindControl(hSetup, IDC_CHANGE)));
  hBrowser = FindTopLevelWindow(run.GetId(), kBrowserCaption);
  ASSERT_NE(hBrowser, nullptr);
  ASSERT_TRUE(ClickButton(FindControl(hBrowser, IDOK)));
  ASSERT_TRUE(WaitForWindowGone(hBrowser));
  // Read at once: the text was already the chosen folder, so no change is waited for.
  EXPECT_EQ(_stricmp(ReadWindowText(hEdit).c_str(), chosen.c_str()), 0) << ReadWindowText(hEdit);

  // The chosen folder exists, so Next asks before it installs there.
  const std::string destination = ReadWindowText(hEdit);
  ASSERT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
  EXPECT_EQ(run.AnswerBox(IDYES), kOverwriteQuestion);
  EXPECT_EQ(run.AnswerBox(IDOK), "Install successfully");
  ASSERT_TRUE(run.WaitForExit());
  ExpectPayloadInstalledIn(chosen);
  // The default folder is never made when another folder is chosen.
  EXPECT_FALSE(PathExists(GetDefaultFolder()));
  // Without a trailing backslash, one is put between folder and file name.
  ShortcutRead shortcut = ReadShortcut(GetDesktopShortcut());
  EXPECT_EQ(_stricmp(shortcut.strTarget.c_str(), (chosen + "\\Brindlewax.exe").c_str()), 0) << shortcut.strTarget;
  // For C:\bx-chosen the expected value is "C:\bx-chosen\Bxuninstall.exe" in quotes, stored with
  // its NUL as below.
  const std::string command = "\"" + destination + "\\Bxuninstall.exe\"";
  EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE, kExpectedUninstallKey, "UninstallString").data,
            std::string(command.c_str(), command.size() + 1));
  HWND hGroupWindow = WaitForGroupWindow();
  EXPECT_NE(hGroupWindow, nullptr);
}

TEST_F(InstallerScenarioTest, TheInstalledUninstallerRemovesWhatTheInstallationCreated) {
  InstallToDefault();
  // The key must exist before uninstalling, so its absence afterwards is due to the uninstaller.
  ASSERT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kExpectedUninstallKey));

  CDrivenProcess uninstaller;
  ASSERT_TRUE(uninstaller.Start("\"" + GetDefaultFolder() + "\\Bxuninstall.exe\"", "C:\\"));
  HWND hQuestion = FindMessageBox(uninstaller.GetId(), BX_UNINSTALL_CAPTION);
  ASSERT_NE(hQuestion, nullptr);
  ASSERT_TRUE(AnswerMessageBox(hQuestion, IDYES));
  ASSERT_TRUE(uninstaller.WaitForExit());
  // Process id 0 searches all processes: the report box is found after the started uninstaller has
  // already exited.
  HWND hReport = FindMessageBox(0, BX_UNINSTALL_CAPTION);
  ASSERT_NE(hReport, nullptr) << "the uninstaller reports its outcome";
  CDrivenProcess cleanup;
  // Attached to the report box's process so the test can wait for it to exit after OK before
  // checking what is left.
  ASSERT_TRUE(cleanup.Attach(GetWindowProcess(hReport)));
  ASSERT_TRUE(AnswerMessageBox(hReport, IDOK));
  ASSERT_TRUE(cleanup.WaitForExit());

  // The default folder is gone, along with everything ExpectNoIntegration looks for.
  EXPECT_FALSE(PathExists(GetDefaultFolder()));
  ExpectNoIntegration();
}

}  // namespace
