/*
 * A CFolderScanner's thread calls ScanOnce every 5 ms until Stop sets m_bStop. Each scan opens,
 * sharing nothing, every plain file whose size or last write time differs from when it was last
 * seen, sleeps while holding it, then closes it. Stop waits for the thread, so a held file is
 * released before Stop returns.
 */
#include "tests/installer/folder_scanner.h"

namespace {

const DWORD kLookIntervalMs = 5;
const DWORD kShortestHoldMs = 50;
const DWORD kHoldSpreadMs = 250;

ULONGLONG Join(DWORD high, DWORD low) { return static_cast<ULONGLONG>(high) << 32 | low; }

}  // namespace

CFolderScanner::CFolderScanner(const std::string& folder) : m_strFolder(folder) {}

CFolderScanner::~CFolderScanner() { Stop(); }

bool CFolderScanner::Start() {
  m_hThread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  return m_hThread != nullptr;
}

void CFolderScanner::Stop() {
  if (m_hThread == nullptr) return;
  InterlockedExchange(&m_bStop, 1);
  WaitForSingleObject(m_hThread, INFINITE);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
}

DWORD WINAPI CFolderScanner::Run(void* pScanner) {
  CFolderScanner* scanner = static_cast<CFolderScanner*>(pScanner);
  while (!scanner->m_bStop) {
    scanner->ScanOnce();
    Sleep(kLookIntervalMs);
  }
  return 0;
}

void CFolderScanner::ScanOnce() {
  WIN32_FIND_DATAA data;
  HANDLE hFind = FindFirstFileA((m_strFolder + "\\*").c_str(), &data);
  if (hFind == INVALID_HANDLE_VALUE) return;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::pair<ULONGLONG, ULONGLONG> now(Join(data.nFileSizeHigh, data.nFileSizeLow),
                                              Join(data.ftLastWriteTime.dwHighDateTime,
                                                   data.ftLastWriteTime.dwLowDateTime));
    auto seen = m_seen.find(data.cFileName);
    // A file unchanged since it was last seen is skipped, so each version is held at most once.
    if (seen != m_seen.end() && seen->second == now) continue;
    m_seen[data.cFileName] = now;
    HANDLE hFile = CreateFileA((m_strFolder + "\\" + data.cFileName).c_str(), GENERIC_READ, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A file that cannot be opened is not counted, and as m_seen already records it, it is tried
    // again only after it changes.
    if (hFile == INVALID_HANDLE_VALUE) continue;
    InterlockedIncrement(&m_nHolds);
    m_nRandom = m_nRandom * 1103515245u + 12345u;
    // Linear congruential step; the hold lasts 50 ms plus 0 to 249 ms.
    Sleep(kShortestHoldMs + (m_nRandom >> 16) % kHoldSpreadMs);
    CloseHandle(hFile);
  } while (!m_bStop && FindNextFileA(hFind, &data));
  FindClose(hFind);
}
