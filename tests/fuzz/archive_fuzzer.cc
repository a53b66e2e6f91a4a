// libFuzzer target: any bytes as an installer file, read and extracted by
// the real engine into a scratch folder. It stops the run (abort) when the
// engine breaks its promise: a file appears outside the extraction folder,
// a file is there that was not reported done, a reported file does not
// have the size the directory gives, or a temporary file is left behind.
// ASan and UBSan, linked in, catch what goes wrong in memory.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "sfx/sfx_archive.h"

namespace {

// The scratch folder: a private folder (under /dev/shm when it exists, for
// speed) holding the input file and the extraction folder, and nothing else.
struct Scratch {
  Scratch() {
    std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/bxfuzz.XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) std::abort();
    strFolder = pattern;
    strInput = strFolder + "/setup.exe";
    strOut = strFolder + "/out";
  }
  std::string strFolder, strInput, strOut;
};

std::map<std::string, off_t> ListFiles(const std::string& folder) {
  std::map<std::string, off_t> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat info;
      files[name] = lstat((folder + "/" + name).c_str(), &info) == 0 ? info.st_size : -1;
    }
    closedir(dir);
  }
  return files;
}

void Expect(bool bHolds, const char* broken) {
  if (bHolds) return;
  std::fprintf(stderr, "archive_fuzzer: broken promise: %s\n", broken);
  std::abort();
}

void RecordDone(int code, void* data, void* user) {
  if (code != SFX_CB_FILE_DONE) return;
  const SfxEntry* entry = static_cast<const SfxEntry*>(data);
  (*static_cast<std::map<std::string, off_t>*>(user))[entry->m_strName.GetString()] = entry->m_nSize;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  FILE* input = std::fopen(scratch.strInput.c_str(), "wb");
  Expect(input != nullptr && std::fwrite(data, 1, size, input) == size && std::fclose(input) == 0,
         "the input file can be written");
  mkdir(scratch.strOut.c_str(), 0777);

  CSfxArchive archive;
  archive.SetArchivePath(scratch.strInput.c_str());
  int read = archive.ReadDirectory(scratch.strInput.c_str());
  Expect(read != SFX_OK || (archive.GetEntryCount() >= 1 && archive.GetEntryCount() <= SFX_MAX_ENTRIES),
         "a directory that reads has 1 to 256 entries");
  // ExtractAll reads the directory again itself: where the first read
  // failed, the second fails the same way, and nothing is extracted.
  std::map<std::string, off_t> done;
  if (read == SFX_OK) archive.ExtractAll(scratch.strOut.c_str(), RecordDone, &done);

  std::map<std::string, off_t> top = ListFiles(scratch.strFolder);
  Expect(top.size() == 2 && top.count("setup.exe") == 1 && top.count("out") == 1, "nothing appears outside out/");
  std::map<std::string, off_t> extracted = ListFiles(scratch.strOut);
  Expect(extracted == done, "out/ holds exactly the entries reported done, each of its recorded size");
  for (const auto& file : extracted) unlink((scratch.strOut + "/" + file.first).c_str());
  return 0;
}
