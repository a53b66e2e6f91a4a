// File and registry virtualisation of the installer's own process.
//
// Windows runs a 32-bit program without a manifest, started without
// elevation, with its writes into protected places (Program Files, the
// Windows folder, HKEY_LOCAL_MACHINE\Software) redirected to the user's
// VirtualStore: they look successful and install nothing the system uses.
// The installer turns that off for itself before it writes anything, so that
// a write Windows refuses fails as such (and is rolled back and reported);
// where it cannot, it refuses to run.
//
// The calls on the process token sit behind CTokenVirtualisation, so that a
// test can answer as a Windows token would (Wine runs every program as
// administrator and never virtualises).
#pragma once

#include <windows.h>

#include "framework/string.h"

class CTokenVirtualisation {
 public:
  virtual ~CTokenVirtualisation() = default;
  // Whether virtualisation is on for the process: ERROR_SUCCESS with
  // *pbEnabled set, or the system's error code.
  virtual DWORD IsEnabled(bool* pbEnabled) = 0;
  // Turns virtualisation off for the process: ERROR_SUCCESS, or the
  // system's error code.
  virtual DWORD TurnOff() = 0;

  // This process's own token (GetTokenInformation and SetTokenInformation
  // with TokenVirtualizationEnabled). Lives as long as the process.
  static CTokenVirtualisation* OfThisProcess();
};

// Makes sure that the process's writes are not redirected: true when
// virtualisation is off, when the system has none (it does not know the
// question: ERROR_INVALID_PARAMETER, ERROR_NOT_SUPPORTED or
// ERROR_CALL_NOT_IMPLEMENTED), or when it was on
// and is off after TurnOff (asked again). False, with the message for the
// user in *pMessage (that Setup needs administrator rights, with the
// system's reason), when it is on and cannot be turned off, or when the
// token cannot be asked.
bool EnsureWritesAreNotVirtualised(CTokenVirtualisation* pToken, CString* pMessage);
