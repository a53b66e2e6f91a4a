/*
 * Decides whether the installer may write where it aims, by asking its own process token whether
 * virtualisation is on and turning it off when it is. EnsureWritesAreNotVirtualised drives the
 * order: ask, turn off only when on, ask again, and build the message from whatever error stopped
 * it.
 */
#include "app/virtualisation.h"

#include "framework/env.h"

namespace {

const char kNeedsAdministratorFormat[] =
    "Brindlewax Setup needs administrator rights: without them Windows would redirect what it installs into "
    "your own VirtualStore (%s). Start Setup with \"Run as administrator\". Nothing was installed.";

// Each call opens the process token, reads or writes TokenVirtualizationEnabled, and closes the
// token before returning.
class CProcessTokenVirtualisation : public CTokenVirtualisation {
 public:
  DWORD IsEnabled(bool* pbEnabled) override {
    HANDLE hToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken)) return GetLastError();
    DWORD dwEnabled = 0, nLength = 0;
    DWORD dwError = GetTokenInformation(hToken, TokenVirtualizationEnabled, &dwEnabled, sizeof dwEnabled, &nLength)
                        ? ERROR_SUCCESS
                        : GetLastError();
    CloseHandle(hToken);
    // *pbEnabled is left untouched on failure, so callers must check the returned code first.
    if (dwError == ERROR_SUCCESS) *pbEnabled = dwEnabled != 0;
    return dwError;
  }

  DWORD TurnOff() override {
    HANDLE hToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_ADJUST_DEFAULT, &hToken)) return GetLastError();
    // Writing zero turns virtualisation off.
    DWORD dwDisabled = 0;
    DWORD dwError = SetTokenInformation(hToken, TokenVirtualizationEnabled, &dwDisabled, sizeof dwDisabled)
                        ? ERROR_SUCCESS
                        : GetLastError();
    CloseHandle(hToken);
    return dwError;
  }
};

// The system does not know the question: it has no virtualisation.
bool IsUnknownQuestion(DWORD dwError) {
  return dwError == ERROR_INVALID_PARAMETER || dwError == ERROR_NOT_SUPPORTED ||
         dwError == ERROR_CALL_NOT_IMPLEMENTED;
}

CString NeedsAdministrator(DWORD dwError) {
  CString reason = SystemErrorStatus(CString(), static_cast<long>(dwError)).GetReason();
  while (!reason.IsEmpty() && reason.GetAt(reason.GetLength() - 1) == '.') reason = reason.Left(reason.GetLength() - 1);
  CString text;
  text.Format(kNeedsAdministratorFormat, reason.GetString());
  return text;
}

}  // namespace

// One static instance, built on the first call and shared by every caller.
CTokenVirtualisation* CTokenVirtualisation::OfThisProcess() {
  static CProcessTokenVirtualisation token;
  return &token;
}

bool EnsureWritesAreNotVirtualised(CTokenVirtualisation* pToken, CString* pMessage) {
  bool bEnabled = false;
  DWORD dwError = pToken->IsEnabled(&bEnabled);
  // An unknown question means the system has no virtualisation, so nothing can be redirected.
  if (IsUnknownQuestion(dwError)) return true;
  if (dwError == ERROR_SUCCESS && !bEnabled) return true;
  if (dwError == ERROR_SUCCESS) {
    dwError = pToken->TurnOff();
    // Turned off is what the token says afterwards, not what the call said.
    if (dwError == ERROR_SUCCESS) dwError = pToken->IsEnabled(&bEnabled);
    if (dwError == ERROR_SUCCESS && !bEnabled) return true;
    // A TurnOff that succeeds but leaves virtualisation on still counts as a failure;
    // ERROR_ACCESS_DENIED supplies a reason for the message.
    if (dwError == ERROR_SUCCESS) dwError = ERROR_ACCESS_DENIED;
  }
  *pMessage = NeedsAdministrator(dwError);
  return false;
}
