// An installer built on Linux, from files named in the characters of a
// Windows code page, installs under exactly those names on a Windows whose
// ANSI code page it is. The installer (BX_CODEPAGE_INSTALLER) is made
// before this test by the host's sfxpack with --codepage BX_CODEPAGE, from
// files named in UTF-8 (the installer_codepage_kit test); this program runs
// with that code page as the system's (LC_ALL under Wine) and installs it
// through its pages. The names expected are the UTF-8 names the files had
// on Linux, compared as UTF-16 with what the file system holds.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "tests/installer/installer_fixture.h"
#include "tests/installer/installer_run.h"
#include "tests/support/driver/host_path.h"
#include "tests/support/driver/window_input.h"
#include "tests/support/driver/window_search.h"
#include "res/resource.h"

namespace {

const char kDestination[] = "C:\\bx-codepage";

std::wstring FromUtf8(const std::string& utf8) {
  int nLength = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(nLength), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], nLength);
  return wide;
}

// The names in `folder`, as the file system holds them (UTF-16).
std::set<std::wstring> NamesIn(const std::string& folder) {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((FromUtf8(folder) + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.insert(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

class CodePageNamesTest : public InstallerTest {};

TEST_F(CodePageNamesTest, InstallsEveryFileUnderTheNameItHadOnLinux) {
  ASSERT_EQ(GetACP(), static_cast<UINT>(BX_CODEPAGE)) << "the run's code page, which LC_ALL chooses under Wine";
  AddScratchPath(kDestination);
  CInstallerRun run(HostPathToWindows(BX_CODEPAGE_INSTALLER));
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  ASSERT_TRUE(TypeText(FindControl(hSetup, IDC_DEST_DIR), kDestination));
  ASSERT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
  EXPECT_EQ(run.AnswerBox(IDOK), "Install successfully");
  ASSERT_TRUE(run.WaitForExit());
  // The folder window on the program group is waited for, so that the
  // fixture closes it: left open, its process keeps the test's output open
  // and the test never ends.
  EXPECT_NE(WaitForGroupWindow(), nullptr);

  std::set<std::wstring> expected;
  for (const char* name : {BX_CODEPAGE_NAMES}) expected.insert(FromUtf8(name));
  EXPECT_EQ(NamesIn(kDestination), expected);
  for (const char* name : {BX_CODEPAGE_NAMES}) {
    HANDLE file = CreateFileW((FromUtf8(kDestination) + L"\\" + FromUtf8(name)).c_str(), GENERIC_READ,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
    char content[256] = {};
    DWORD nRead = 0;
    ReadFile(file, content, sizeof content - 1, &nRead, nullptr);
    CloseHandle(file);
    EXPECT_EQ(std::string(content, nRead), std::string("content of ") + name + "\n") << name;
  }
}

}  // namespace
