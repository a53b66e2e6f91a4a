// The installer as a publisher ships it: BxSetup.exe signed with
// osslsigncode (a throwaway certificate made by the installer_signed_copy
// test, which also checks the signature) installs under Wine exactly as the
// unsigned one does: it finds its payload in front of the certificate table.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "res/resource.h"
#include "tests/installer/installer_fixture.h"
#include "tests/installer/installer_paths.h"
#include "tests/installer/installer_run.h"
#include "tests/support/driver/host_path.h"
#include "tests/support/driver/window_input.h"
#include "tests/support/driver/window_search.h"
#include "tests/support/driver/window_state.h"
#include "tests/support/installed_items.h"
#include "tests/support/temp_dir.h"

namespace {

const char kChangeHint[] =
    "Click on Change to select a different directory or type in a new directory.  Click on Next when your "
    "are ready.";

// The part of the PE headers that signing rewrites (checksum, security
// directory) lies within the first kHeaderBytes bytes.
const size_t kHeaderBytes = 1024;

using SignedInstallerTest = InstallerTest;

TEST_F(SignedInstallerTest, InstallsEveryFileAndTiesItIntoTheShellAsTheUnsignedOne) {
  const std::string installer = HostPathToWindows(BX_SIGNED_INSTALLER_PATH);
  const std::string built = ReadWholeFile(GetBuiltInstaller());
  const std::string signedBytes = ReadWholeFile(installer);
  ASSERT_GT(built.size(), kHeaderBytes) << "the built installer is read";
  ASSERT_GT(signedBytes.size(), built.size()) << "a certificate table stands behind the archive";
  EXPECT_TRUE(signedBytes.compare(kHeaderBytes, built.size() - kHeaderBytes, built, kHeaderBytes,
                                  built.size() - kHeaderBytes) == 0)
      << "the signed installer is the built one up to its certificate table";

  CInstallerRun run(installer);
  HWND hSetup = run.StartAndOpenSetup();
  ASSERT_NE(hSetup, nullptr);
  EXPECT_EQ(ReadWindowText(FindControl(hSetup, IDC_INSTRUCTIONS)), kChangeHint) << "it found its payload";
  EXPECT_EQ(ReadWindowText(FindControl(hSetup, IDC_DEST_DIR)), GetDefaultDestination());
  ASSERT_TRUE(PostButtonCommand(hSetup, IDC_NEXT));
  EXPECT_EQ(run.AnswerBox(IDOK), "Install successfully");
  ASSERT_TRUE(run.WaitForExit());

  ExpectPayloadInstalledIn(GetDefaultFolder());
  EXPECT_TRUE(ReadShortcut(GetDesktopShortcut()).bLoaded);
  EXPECT_TRUE(ReadShortcut(GetGroupShortcut()).bLoaded);
  EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kExpectedUninstallKey));
  EXPECT_NE(WaitForGroupWindow(), nullptr) << "the program group is opened in a folder window";
}

}  // namespace
