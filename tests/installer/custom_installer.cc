/*
 * Builds installers from entries the caller chooses. BuildCustomInstaller writes each entry as a
 * file under folder\src, adds the files to a CSfxArchive in the order given and appends that
 * archive to the bare stub. DamageEntryStream then reads the built file's directory and flips one
 * byte of an entry's stored stream. Failures are reported through ADD_FAILURE, with an empty or
 * false result.
 */
#include "tests/installer/custom_installer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "sfx/sfx_archive.h"
#include "tests/installer/installer_paths.h"
#include "tests/support/temp_dir.h"

std::vector<CustomEntry> MakeNumberedEntries(int nCount, size_t nSize) {
  std::vector<CustomEntry> entries;
  // One generator state runs on through all entries, so no entry repeats another's bytes.
  uint32_t nState = 0x2545F491u;
  for (int i = 1; i <= nCount; ++i) {
    CustomEntry entry;
    entry.strName = "Part" + std::to_string(i) + ".bin";
    entry.strContent.reserve(nSize);
    for (size_t n = 0; n < nSize; ++n) {
      // xorshift32: bytes that deflate cannot shrink.
      nState ^= nState << 13;
      nState ^= nState >> 17;
      nState ^= nState << 5;
      entry.strContent.push_back(static_cast<char>(nState & 0xFF));
    }
    entries.push_back(entry);
  }
  return entries;
}

std::string BuildCustomInstaller(const std::string& folder, const std::vector<CustomEntry>& entries) {
  const std::string sources = folder + "\\src";
  // Neither result is checked, since the folders may already exist; a folder that cannot be made
  // shows up as a failed file write below.
  CreateDirectoryA(folder.c_str(), nullptr);
  CreateDirectoryA(sources.c_str(), nullptr);
  CSfxArchive archive;
  for (const CustomEntry& entry : entries) {
    const std::string path = sources + "\\" + entry.strName;
    if (!WriteWholeFile(path, entry.strContent)) return std::string();
    if (!archive.AddFile(path.c_str())) {
      ADD_FAILURE() << "cannot add " << path << ": "
                    << (archive.GetFailures().empty() ? "" : archive.GetFailures()[0].m_strReason.GetString());
      return std::string();
    }
  }
  const std::string installer = folder + "\\BxSetup.exe";
  int result = archive.BuildFromStubFile(GetBareStub().c_str(), installer.c_str(), nullptr, nullptr);
  if (result != SFX_OK) {
    ADD_FAILURE() << "building " << installer << " gave " << result;
    return std::string();
  }
  return installer;
}

bool DamageEntryStream(const std::string& installer, int nIndex) {
  CSfxArchive archive;
  if (archive.ReadDirectory(installer.c_str()) != SFX_OK || nIndex >= archive.GetEntryCount()) {
    ADD_FAILURE() << installer << " has no entry " << nIndex;
    return false;
  }
  const SfxEntry& entry = archive.GetEntry(nIndex);
  std::string content = ReadWholeFile(installer);
  // Offset plus compressed size minus one is the stream's final byte: an entry at offset 1000 with
  // 200 stored bytes gives byte 1199.
  size_t nLast = static_cast<size_t>(entry.m_nOffset) + entry.m_nCompressedSize - 1;
  if (nLast >= content.size()) {
    ADD_FAILURE() << installer << " ends before entry " << nIndex << "'s stream";
    return false;
  }
  // XOR with a nonzero value always changes the byte.
  content[nLast] = static_cast<char>(content[nLast] ^ 0x5A);
  return WriteWholeFile(installer, content);
}
