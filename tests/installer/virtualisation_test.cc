// The installer's guard against virtualised writes, with a token double that
// answers as a Windows token does for a 32-bit program without a manifest
// started without elevation: virtualisation on, and turning it off allowed
// or refused. Wine runs every program as administrator and never
// virtualises, so only the double can show these cases; the process's own
// token is asked too, to show that the guard lets an unvirtualised process
// go on.
#include "app/virtualisation.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

namespace {

// A token whose answers are set: what IsEnabled says before and after a
// TurnOff, and what TurnOff returns. Counts the calls.
class CTokenDouble : public CTokenVirtualisation {
 public:
  DWORD dwQueryError = ERROR_SUCCESS;
  bool bEnabled = false;
  DWORD dwTurnOffError = ERROR_SUCCESS;
  // Whether a successful TurnOff really turns it off (a token that claims
  // success but stays virtualised).
  bool bTurnOffWorks = true;
  int nTurnOffs = 0;

  DWORD IsEnabled(bool* pbEnabled) override {
    if (dwQueryError == ERROR_SUCCESS) *pbEnabled = bEnabled;
    return dwQueryError;
  }
  DWORD TurnOff() override {
    ++nTurnOffs;
    if (dwTurnOffError == ERROR_SUCCESS && bTurnOffWorks) bEnabled = false;
    return dwTurnOffError;
  }
};

struct TokenCase {
  const char* pszName;
  DWORD dwQueryError;
  bool bEnabled;
  DWORD dwTurnOffError;
  bool bTurnOffWorks;
  bool bGoesOn;     // the installer may write
  int nTurnOffs;    // TurnOff calls expected
};

void PrintTo(const TokenCase& value, std::ostream* os) { *os << value.pszName; }

class VirtualisationTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(VirtualisationTest, IsTurnedOffOrTheInstallerRefusesSayingItNeedsAdministratorRights) {
  const TokenCase& tokenCase = GetParam();
  CTokenDouble token;
  token.dwQueryError = tokenCase.dwQueryError;
  token.bEnabled = tokenCase.bEnabled;
  token.dwTurnOffError = tokenCase.dwTurnOffError;
  token.bTurnOffWorks = tokenCase.bTurnOffWorks;
  CString message = "untouched";

  EXPECT_EQ(EnsureWritesAreNotVirtualised(&token, &message), tokenCase.bGoesOn);
  EXPECT_EQ(token.nTurnOffs, tokenCase.nTurnOffs);
  if (tokenCase.bGoesOn) {
    EXPECT_EQ(message, "untouched");
  } else {
    EXPECT_NE(std::string(message).find("administrator rights"), std::string::npos) << message.GetString();
    EXPECT_NE(std::string(message).find("Nothing was installed"), std::string::npos) << message.GetString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, VirtualisationTest,
    ::testing::Values(
        // An elevated or 64-bit process, or one with a manifest.
        TokenCase{"Off", ERROR_SUCCESS, false, ERROR_SUCCESS, true, true, 0},
        // A 32-bit program without elevation: the process turns it off.
        TokenCase{"OnAndTurnedOff", ERROR_SUCCESS, true, ERROR_SUCCESS, true, true, 1},
        // Turning it off refused: writes would be redirected.
        TokenCase{"OnAndTurningOffDenied", ERROR_SUCCESS, true, ERROR_ACCESS_DENIED, true, false, 1},
        TokenCase{"OnAndTurningOffNotHeld", ERROR_SUCCESS, true, ERROR_PRIVILEGE_NOT_HELD, true, false, 1},
        // The call says yes, the token stays virtualised.
        TokenCase{"OnAndStillOnAfterTurningOff", ERROR_SUCCESS, true, ERROR_SUCCESS, false, false, 1},
        // A system without virtualisation does not know the question.
        TokenCase{"UnknownToTheSystem", ERROR_INVALID_PARAMETER, false, ERROR_SUCCESS, true, true, 0},
        // A token that cannot be asked may be virtualised.
        TokenCase{"CannotBeAsked", ERROR_ACCESS_DENIED, false, ERROR_SUCCESS, true, false, 0}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.pszName); });

TEST(ProcessVirtualisationTest, AnUnvirtualisedProcessGoesOn) {
  CString message;
  EXPECT_TRUE(EnsureWritesAreNotVirtualised(CTokenVirtualisation::OfThisProcess(), &message)) << message.GetString();
}

}  // namespace
