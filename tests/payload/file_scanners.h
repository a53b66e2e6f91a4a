// CFileScanners: what on-access antivirus, the search indexer and backup
// tools do to the files of a Windows machine, for a scenario to run beside.
// Each scanner is a thread that goes through the files it is given, again
// and again (to a scanner every file of a fresh installation is new), and
// opens each that is there for reading, sharing nothing (share mode 0), for
// a moment of 50 to 300 ms; a file another program holds is passed over.
// Several scanners run at once, as several such tools do on one machine;
// a file one of them has just let go of is left alone by all of them for
// kRestMs, as a file is scanned again only once it has changed.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CFileScanners {
 public:
  static constexpr unsigned kRestMs = 200;

  // Starts `nScanners` threads that scan `files` (full paths) until Stop.
  CFileScanners(const std::vector<std::string>& files, int nScanners);
  ~CFileScanners() { Stop(); }
  CFileScanners(const CFileScanners&) = delete;
  CFileScanners& operator=(const CFileScanners&) = delete;

  // Ends every scan and waits for the threads; returns how many times a
  // file was held in all.
  int Stop();

 private:
  void Scan(unsigned nSeed);
  // True, and the file marked as taken, when file `nFile` is free to scan.
  bool Take(size_t nFile);
  void Release(size_t nFile);

  std::vector<std::string> m_files;
  std::mutex m_mutex;
  // Per file: 0 while a scanner has it, else when it was let go of.
  std::vector<unsigned long long> m_freeSince;
  std::atomic<bool> m_bStop{false};
  std::atomic<int> m_nHolds{0};
  std::vector<std::thread> m_threads;
};
