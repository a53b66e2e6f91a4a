// CFolderScanner: what on-access scanners, the search indexer and backup
// tools do to a folder on Windows, for the scenarios that show the installer
// outwaits them: a thread of the test program looks at the folder every few
// milliseconds and opens each file that is new or changed, sharing nothing,
// for 50 to 300 ms, one file at a time.
#pragma once

#include <windows.h>

#include <map>
#include <string>

class CFolderScanner {
 public:
  // Watches `folder` (which need not exist yet) once started.
  explicit CFolderScanner(const std::string& folder);
  ~CFolderScanner();
  CFolderScanner(const CFolderScanner&) = delete;
  CFolderScanner& operator=(const CFolderScanner&) = delete;

  // Starts the scanning thread; false when it cannot be started.
  bool Start();
  // Stops it, after the file it holds (if any) is let go.
  void Stop();
  // How many times a file was held so far.
  LONG GetHoldCount() const { return m_nHolds; }

 private:
  static DWORD WINAPI Run(void* pScanner);
  // One look at the folder: holds every file new or changed since the last.
  void ScanOnce();

  std::string m_strFolder;
  HANDLE m_hThread = nullptr;
  volatile LONG m_bStop = 0;
  volatile LONG m_nHolds = 0;
  // Each file's size and last write time as last held.
  std::map<std::string, std::pair<ULONGLONG, ULONGLONG>> m_seen;
  unsigned m_nRandom = 12345;
};
