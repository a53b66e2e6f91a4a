// Installers made for one scenario: the bare stub with an archive of files
// chosen by the test appended, built by the archive's own builder, and
// optionally damaged afterwards.
#pragma once

#include <string>
#include <vector>

struct CustomEntry {
  std::string strName;
  std::string strContent;
};

// `nCount` entries named Part1.bin, Part2.bin, ... of `nSize` bytes each,
// every one different and hardly compressible, so that each takes many
// steps of the extraction. The installer extracts the last one first.
std::vector<CustomEntry> MakeNumberedEntries(int nCount, size_t nSize);

// Writes the entries' files into `folder`\src and builds `folder`\BxSetup.exe
// from the bare stub, the entries in the order given. Returns the
// installer's path; empty (with a test failure) when the build failed.
std::string BuildCustomInstaller(const std::string& folder, const std::vector<CustomEntry>& entries);

// Changes the last byte of entry `nIndex`'s stream in the installer at
// `installer` (the end of the stream's check value), so that the entry
// reads as damaged. False (with a test failure) when it cannot.
bool DamageEntryStream(const std::string& installer, int nIndex);
