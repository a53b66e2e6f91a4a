#include "tests/payload/file_scanners.h"

#include <windows.h>

#include <random>

CFileScanners::CFileScanners(const std::vector<std::string>& files, int nScanners)
    : m_files(files), m_freeSince(files.size(), 1) {
  for (int i = 0; i < nScanners; ++i) {
    m_threads.emplace_back([this, i] { Scan(GetCurrentProcessId() * 31u + static_cast<unsigned>(i)); });
  }
}

bool CFileScanners::Take(size_t nFile) {
  std::lock_guard<std::mutex> lock(m_mutex);
  unsigned long long nFreeSince = m_freeSince[nFile];
  if (nFreeSince == 0 || GetTickCount64() - nFreeSince < kRestMs) return false;
  m_freeSince[nFile] = 0;
  return true;
}

void CFileScanners::Release(size_t nFile) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_freeSince[nFile] = GetTickCount64();
}

int CFileScanners::Stop() {
  m_bStop = true;
  for (std::thread& thread : m_threads) {
    if (thread.joinable()) thread.join();
  }
  return m_nHolds;
}

void CFileScanners::Scan(unsigned nSeed) {
  std::mt19937 random(nSeed);
  std::uniform_int_distribution<int> holdMs(50, 300);
  // Each scanner starts at another file, so that they do not walk in step.
  size_t nNext = nSeed % (m_files.empty() ? 1 : m_files.size());
  while (!m_bStop && !m_files.empty()) {
    const size_t nFile = nNext;
    nNext = (nNext + 1) % m_files.size();
    if (!Take(nFile)) {
      // Just scanned, or being scanned: the next one, after giving up the
      // processor so that a scanner with nothing to scan does not spin.
      Sleep(1);
      continue;
    }
    HANDLE hFile =
        CreateFileA(m_files[nFile].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
      // Gone, or held by another program.
      Release(nFile);
      Sleep(1);
      continue;
    }
    ++m_nHolds;
    // The scan itself: the file is read while held.
    char buffer[4096];
    DWORD nRead = 0;
    ReadFile(hFile, buffer, sizeof buffer, &nRead, nullptr);
    Sleep(static_cast<DWORD>(holdMs(random)));
    CloseHandle(hFile);
    Release(nFile);
  }
}
