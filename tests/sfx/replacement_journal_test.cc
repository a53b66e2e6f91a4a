// The journal that lets an extraction into an existing folder be kept or
// taken back whole: replacement through backups, commit, roll-back, the
// check for files that cannot be replaced, the clearing of a killed run's
// leftovers, and every remove and rename of it failing in turn.
#include "sfx/replacement_journal.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sfx/sfx_archive.h"
#include "tests/sfx/hand_archive.h"
#include "tests/sfx/sfx_test_support.h"
#include "tests/support/dying_env.h"
#include "tests/support/faulty_env.h"
#include "tests/support/temp_dir.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Every file directly in a folder (not its folders), by name, with its
// bytes.
using FolderState = std::map<std::string, std::string>;

FolderState ReadFolder(const std::string& folder) {
  FolderState state;
  for (const std::string& name : ListFolder(folder)) {
    const std::string path = folder + PathSeparator() + name;
    if (!IsFolder(path)) state[name] = ReadWholeFile(path);
  }
  return state;
}

// Whether `name` is a backup name the journal gives the file `original`
// (original.~sfxN.backup).
bool IsBackupOf(const std::string& name, const std::string& original) {
  const std::string infix = original + ".~sfx", suffix = ".backup";
  if (name.size() <= infix.size() + suffix.size() || name.compare(0, infix.size(), infix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  const std::string number = name.substr(infix.size(), name.size() - infix.size() - suffix.size());
  return number.find_first_not_of("0123456789") == std::string::npos;
}

// Whether the system can be asked to remove a file when it next starts.
#if defined(_WIN32)
const bool kCanRemoveAtRestart = true;
#else
const bool kCanRemoveAtRestart = false;
#endif

class ReplacementJournalTest : public ::testing::Test {
 protected:
  // The user's folder: an installation of two files and a file of the
  // user's own, which no entry names.
  void SetUp() override {
    m_strFolder = m_dir.File("app");
    MakeFolder(m_strFolder);
    WriteWholeFile(Path("Program.exe"), "old program");
    WriteWholeFile(Path("Settings.ini"), "old settings, edited by the user");
    WriteWholeFile(Path("Notes.txt"), "the user's own notes");
    m_before = ReadFolder(m_strFolder);
  }

  std::string Path(const std::string& name) const { return m_strFolder + PathSeparator() + name; }

  // A complete new file for `name`, as the extraction leaves it.
  std::string NewTemporary(int n, const std::string& content) {
    std::string path = Path(CReplacementJournal::TemporaryName(n).GetString());
    WriteWholeFile(path, content);
    return path;
  }

  // Puts new versions of Program.exe and Settings.ini and a new Help.txt in
  // place through `journal`. Returns how many were put in place before the
  // first failure (all three: 3).
  int PutThreeInPlace(CReplacementJournal& journal) {
    const char* names[] = {"Program.exe", "Help.txt", "Settings.ini"};
    for (int i = 0; i < 3; ++i) {
      std::string temporary = NewTemporary(i, std::string("new ") + names[i]);
      if (!journal.PutInPlace(temporary.c_str(), Path(names[i]).c_str()).IsOk()) {
        Env::Default()->RemoveFile(temporary.c_str());
        return i;
      }
    }
    return 3;
  }

  TempDir m_dir;
  std::string m_strFolder;
  FolderState m_before;
};

TEST_F(ReplacementJournalTest, CommitKeepsTheNewFilesAndRemovesTheBackups) {
  CReplacementJournal journal;
  journal.Start(m_strFolder.c_str(), false);
  ASSERT_EQ(PutThreeInPlace(journal), 3);
  // Until the journal ends, each replaced file waits under a backup name.
  EXPECT_EQ(ReadWholeFile(Path("Program.exe.~sfx0.backup")), "old program");
  EXPECT_TRUE(journal.Commit().empty());
  FolderState expected = {{"Program.exe", "new Program.exe"},
                          {"Help.txt", "new Help.txt"},
                          {"Settings.ini", "new Settings.ini"},
                          {"Notes.txt", "the user's own notes"}};
  EXPECT_EQ(ReadFolder(m_strFolder), expected);
}

TEST_F(ReplacementJournalTest, RollBackLeavesTheFolderExactlyAsItWas) {
  CReplacementJournal journal;
  journal.Start(m_strFolder.c_str(), false);
  ASSERT_EQ(PutThreeInPlace(journal), 3);
  EXPECT_TRUE(journal.RollBack().empty());
  EXPECT_EQ(ReadFolder(m_strFolder), m_before);
}

TEST_F(ReplacementJournalTest, RollBackRemovesTheFolderThisRunMade) {
  std::string fresh = m_dir.File("fresh");
  MakeFolder(fresh);
  CReplacementJournal journal;
  journal.Start(fresh.c_str(), true);
  std::string temporary = fresh + PathSeparator() + "~sfx0.partial";
  WriteWholeFile(temporary, "new");
  ASSERT_TRUE(journal.PutInPlace(temporary.c_str(), (fresh + PathSeparator() + "a.txt").c_str()).IsOk());
  EXPECT_TRUE(journal.RollBack().empty());
  EXPECT_FALSE(PathExists(fresh));
}

TEST_F(ReplacementJournalTest, ABackupNameInUseIsPassedOver) {
  WriteWholeFile(Path("Program.exe.~sfx0.backup"), "someone else's");
  CReplacementJournal journal;
  journal.Start(m_strFolder.c_str(), false);
  ASSERT_EQ(PutThreeInPlace(journal), 3);
  EXPECT_EQ(ReadWholeFile(Path("Program.exe.~sfx1.backup")), "old program");
  EXPECT_TRUE(journal.RollBack().empty());
  EXPECT_EQ(ReadWholeFile(Path("Program.exe.~sfx0.backup")), "someone else's");
  EXPECT_EQ(ReadWholeFile(Path("Program.exe")), "old program");
}

// Every remove and rename of the journal failing in turn, the n-th for every
// n a clean run reaches: whatever fails, no file of the user's is lost. Each
// old file is under its name or, when the journal said so, under the backup
// name it named; a roll-back that reports nothing left the folder exactly as
// it was, a commit that reports nothing left the new installation.
struct JournalFault {
  const char* label;
  FaultyEnv::Operation operation;
  bool bCommit;
};

void PrintTo(const JournalFault& value, std::ostream* os) { *os << value.label; }

class JournalFaultTest : public ReplacementJournalTest, public ::testing::WithParamInterface<JournalFault> {};

TEST_P(JournalFaultTest, NoFileOfTheUsersIsEverLost) {
  const JournalFault& fault = GetParam();
  // The calls of a clean run, counted rather than assumed.
  int nCalls = 0;
  {
    TempDir scratch;
    FaultyEnv counting;
    CReplacementJournal journal(&counting);
    journal.Start(m_strFolder.c_str(), false);
    ASSERT_EQ(PutThreeInPlace(journal), 3);
    EXPECT_TRUE(fault.bCommit ? journal.Commit().empty() : journal.RollBack().empty());
    nCalls = counting.GetCount(fault.operation);
    // Back to the user's folder as it was, for the runs below.
    for (const std::string& name : ListFolder(m_strFolder)) Env::Default()->RemoveFile(Path(name).c_str());
    for (const auto& file : m_before) WriteWholeFile(Path(file.first), file.second);
  }
  ASSERT_GT(nCalls, 0);
  for (int n = 1; n <= nCalls + 1; ++n) {
    FaultyEnv failing;
    failing.FailNth(fault.operation, n);
    CReplacementJournal journal(&failing);
    journal.Start(m_strFolder.c_str(), false);
    int nPut = PutThreeInPlace(journal);
    bool bCommit = fault.bCommit && nPut == 3;
    std::vector<SfxFailure> failures = bCommit ? journal.Commit() : journal.RollBack();

    FolderState after = ReadFolder(m_strFolder);
    for (const auto& file : m_before) {
      const std::string& name = file.first;
      bool bKept = after.count(name) && after[name] == file.second;
      bool bReplaced = bCommit && after.count(name) && after[name] == "new " + name;
      bool bNamedBackup = false;
      for (const SfxFailure& failure : failures) {
        std::string path = failure.m_strPath.GetString();
        if (FileExists(path) && ReadWholeFile(path) == file.second) bNamedBackup = true;
      }
      EXPECT_TRUE(bKept || bReplaced || bNamedBackup) << fault.label << " #" << n << ": " << name << " is lost";
    }
    if (failures.empty() && !bCommit) {
      EXPECT_EQ(after, m_before) << fault.label << " #" << n;
    }
    if (failures.empty() && bCommit) {
      // Only a backup that could not go now may stay: left for the system to
      // remove when it next starts, which Windows does and POSIX needs not.
      for (const auto& file : after) {
        bool bNew = file.first == "Notes.txt" || file.second == "new " + file.first;
        bool bLeftForRestart = kCanRemoveAtRestart && IsBackupOf(file.first, file.first.substr(0, file.first.find(".~sfx")));
        EXPECT_TRUE(bNew || bLeftForRestart) << fault.label << " #" << n << ": " << file.first << " is left";
      }
    }
    // Back to the user's folder as it was, for the next n.
    for (const std::string& name : ListFolder(m_strFolder)) Env::Default()->RemoveFile(Path(name).c_str());
    for (const auto& file : m_before) WriteWholeFile(Path(file.first), file.second);
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, JournalFaultTest,
                         ::testing::Values(JournalFault{"rename, rolled back", FaultyEnv::kRename, false},
                                           JournalFault{"remove, rolled back", FaultyEnv::kRemove, false},
                                           JournalFault{"open, rolled back", FaultyEnv::kOpen, false},
                                           JournalFault{"rename, committed", FaultyEnv::kRename, true},
                                           JournalFault{"remove, committed", FaultyEnv::kRemove, true},
                                           JournalFault{"open, committed", FaultyEnv::kOpen, true}));

TEST_F(ReplacementJournalTest, FilesThatOnlyLookLikeARunsAreLeftAlone) {
  // The user's own files under names like the journal's, beside the
  // files they seem to belong to, and a file under a record's name that is
  // no record: no run recorded any of them.
  WriteWholeFile(Path("Notes.txt.~sfx1.backup"), "the user's older notes");
  WriteWholeFile(Path("~sfx7.partial"), "the user's half file");
  WriteWholeFile(Path("version.dll.~sfx0.backup"), "not a program of ours");
  WriteWholeFile(Path("~sfx0.journal"), "the user's journal\n");
  const FolderState before = ReadFolder(m_strFolder);

  CReplacementJournal journal;
  EXPECT_TRUE(journal.RecoverEarlierRuns(m_strFolder.c_str()).empty());
  EXPECT_EQ(ReadFolder(m_strFolder), before);
}

TEST_F(ReplacementJournalTest, ARunsRecordNamesOnlyTheFilesItMadeByTheirIdentity) {
  // A run killed after putting two files in place; then someone else puts
  // a file of their own under the name of one of the run's new files.
  {
    CReplacementJournal killed;
    ASSERT_TRUE(killed.Start(m_strFolder.c_str(), false).IsOk());
    std::string temporary = NewTemporary(0, "new Help.txt");
    ASSERT_TRUE(killed.PutInPlace(temporary.c_str(), Path("Help.txt").c_str()).IsOk());
    temporary = NewTemporary(1, "new Program.exe");
    ASSERT_TRUE(killed.PutInPlace(temporary.c_str(), Path("Program.exe").c_str()).IsOk());
  }
  Env::Default()->RemoveFile(Path("Help.txt").c_str());
  WriteWholeFile(Path("Help.txt"), "the user's own help");

  CReplacementJournal next;
  EXPECT_TRUE(next.RecoverEarlierRuns(m_strFolder.c_str()).empty());
  FolderState expected = m_before;
  expected["Help.txt"] = "the user's own help";
  EXPECT_EQ(ReadFolder(m_strFolder), expected) << "the older Program.exe is back, the user's Help.txt stays";
}

// A run killed after each change it makes, for every change a whole run
// makes (the extraction of three entries over an installation, then its
// commit or its roll-back), and the next run finishing it from its record:
// the folder is the earlier installation exactly, or (once the run had
// committed) the new one complete, with nothing of the run's left beside.
class KilledRunTest : public ReplacementJournalTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Extracts the three entries through `env` and then commits (or rolls
  // back, per the parameter) as far as `env` lets the run go.
  void Run(Env* env, const std::string& installer) {
    CSfxArchive archive(env);
    archive.SetArchivePath(installer.c_str());
    CReplacementJournal journal(env);
    if (!journal.Start(m_strFolder.c_str(), false).IsOk()) return;
    archive.SetReplacementJournal(&journal);
    int code = archive.ExtractAll(m_strFolder.c_str(), nullptr, nullptr);
    if (code == SFX_OK && GetParam()) {
      journal.Commit();
    } else {
      journal.RollBack();
    }
  }

  void RestoreUsersFolder() {
    for (const std::string& name : ListFolder(m_strFolder)) Env::Default()->RemoveFile(Path(name).c_str());
    for (const auto& file : m_before) WriteWholeFile(Path(file.first), file.second);
  }
};

TEST_P(KilledRunTest, TheNextRunFinishesItFromItsRecord) {
  const bool bCommit = GetParam();
  HandArchive hand{"MZ-hand-stub"};
  hand.Add("Settings.ini", "new settings");
  hand.Add("Program.exe", "new program");
  hand.Add("Help.txt", "new help");
  std::string installer = PutFile(m_dir, "setup.exe", hand.Bytes());
  FolderState installed = m_before;
  installed["Settings.ini"] = "new settings";
  installed["Program.exe"] = "new program";
  installed["Help.txt"] = "new help";

  DyingEnv counting(0);
  Run(&counting, installer);
  ASSERT_EQ(ReadFolder(m_strFolder), bCommit ? installed : m_before);
  const int nChanges = counting.GetChangeCount();
  ASSERT_GT(nChanges, 6);
  RestoreUsersFolder();

  for (int n = 1; n < nChanges; ++n) {
    DyingEnv dying(n);
    Run(&dying, installer);
    ASSERT_TRUE(dying.IsDead()) << n;
    CReplacementJournal next;
    std::vector<SfxFailure> failures = next.RecoverEarlierRuns(m_strFolder.c_str());
    EXPECT_TRUE(failures.empty()) << "killed after change " << n << ": "
                                  << (failures.empty() ? "" : failures.front().m_strReason.GetString());
    FolderState after = ReadFolder(m_strFolder);
    // Killed between creating a file and noting it in the record, the run
    // leaves that one file empty: nothing proves it the run's.
    int nEmptyLeft = 0;
    for (auto file = after.begin(); file != after.end();) {
      bool bEmptyOfTheRun = file->second.empty() && file->first.find("~sfx") != std::string::npos;
      nEmptyLeft += bEmptyOfTheRun ? 1 : 0;
      file = bEmptyOfTheRun ? after.erase(file) : std::next(file);
    }
    EXPECT_LE(nEmptyLeft, 1) << "killed after change " << n;
    EXPECT_TRUE(after == m_before || (bCommit && after == installed))
        << "killed after change " << n << ", the folder holds " << ::testing::PrintToString(after);
    RestoreUsersFolder();
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, KilledRunTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Committing" : "RollingBack";
                         });

TEST_F(ReplacementJournalTest, AFolderUnderAnEntrysNameCannotBeReplaced) {
  MakeFolder(Path("Data"));
  CReplacementJournal journal;
  SfxFailure failure;
  EXPECT_FALSE(journal.FindUnreplaceable(m_strFolder.c_str(), {"Program.exe", "Missing.txt"}, &failure));
  ASSERT_TRUE(journal.FindUnreplaceable(m_strFolder.c_str(), {"Program.exe", "Data"}, &failure));
  EXPECT_STREQ(failure.m_strPath.GetString(), Path("Data").c_str());
}

#if defined(_WIN32)
TEST_F(ReplacementJournalTest, AReadOnlyFileOrOneHeldOpenCannotBeReplacedAndTheReasonIsTheSystems) {
  ASSERT_TRUE(SetFileAttributesA(Path("Settings.ini").c_str(), FILE_ATTRIBUTE_READONLY));
  CReplacementJournal journal;
  SfxFailure failure;
  ASSERT_TRUE(journal.FindUnreplaceable(m_strFolder.c_str(), {"Program.exe", "Settings.ini"}, &failure));
  EXPECT_STREQ(failure.m_strPath.GetString(), Path("Settings.ini").c_str());
  EXPECT_NE(std::string(failure.m_strReason.GetString()).find(SystemMessage(ERROR_FILE_READ_ONLY)), std::string::npos)
      << failure.m_strReason.GetString();
  SetFileAttributesA(Path("Settings.ini").c_str(), FILE_ATTRIBUTE_NORMAL);

  HANDLE hHeld = CreateFileA(Path("Program.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(journal.FindUnreplaceable(m_strFolder.c_str(), {"Program.exe"}, &failure));
  EXPECT_NE(std::string(failure.m_strReason.GetString()).find(SystemMessage(ERROR_SHARING_VIOLATION)),
            std::string::npos)
      << failure.m_strReason.GetString();
  CloseHandle(hHeld);
  EXPECT_EQ(ReadFolder(m_strFolder), m_before);
}
#endif

// The extraction itself through the journal: a damaged entry after others
// were put in place over older files, then the roll-back.
TEST_F(ReplacementJournalTest, AnExtractionThatFailsIsTakenBackWhole) {
  HandArchive hand{"MZ-hand-stub"};
  hand.Add("Settings.ini", "new settings");
  hand.Add("Program.exe", "new program");
  hand.Add("Help.txt", "new help");
  hand.m_entries[0].strStream.back() ^= 0x01;  // damaged: extracted last
  std::string installer = PutFile(m_dir, "setup.exe", hand.Bytes());

  CSfxArchive archive;
  archive.SetArchivePath(installer.c_str());
  CReplacementJournal journal;
  journal.Start(m_strFolder.c_str(), false);
  archive.SetReplacementJournal(&journal);
  EXPECT_EQ(archive.ExtractAll(m_strFolder.c_str(), nullptr, nullptr), SFX_ERR_DAMAGED);
  EXPECT_EQ(ReadWholeFile(Path("Program.exe")), "new program") << "put in place before the damage was met";
  EXPECT_TRUE(journal.RollBack().empty());
  EXPECT_EQ(ReadFolder(m_strFolder), m_before);
}

}  // namespace
