// Writes the fuzzer's seed corpus: real installers made by the builder
// (one entry, several entries, an empty file, a stream of several steps),
// so that fuzzing starts from archives that read and extract.
//   make_seeds CORPUS_FOLDER
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sfx/sfx_archive.h"

namespace {

// The file is closed even after a short write. The result is true only if the open, the full write
// and the close all succeed.
bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  bool bWritten = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return file != nullptr && std::fclose(file) == 0 && bWritten;
}

}  // namespace

// Returns 2 on wrong usage, 1 on any failure while building, and 0 on success.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds CORPUS_FOLDER\n");
    return 2;
  }
  const std::string corpus = argv[1];
  // The result is ignored, so an existing corpus folder is reused.
  mkdir(corpus.c_str(), 0777);
  const std::string sources = corpus + "/.sources";
  mkdir(sources.c_str(), 0777);
  std::string stub = sources + "/stub.exe";
  std::string pattern;
  // The 16-character text is repeated, and each byte is shifted by 0, 1 or 2 in runs of 700 bytes.
  // For example, i = 1400 gives (1400/700)%3 = 2.
  for (int i = 0; i < 9000; ++i) pattern += static_cast<char>("Brindlewax seed "[i % 16] + (i / 700) % 3);
  // Each inner list becomes one installer: file name, then contents.
  const std::vector<std::vector<std::pair<std::string, std::string>>> seeds = {
      {{"one.txt", "a single small entry"}},
      {{"a.txt", "alpha"}, {"b.bin", pattern}, {"empty.dat", ""}},
      {{"empty", ""}},
      {{"Brindlewax.exe", pattern + pattern}, {"Library.dat", "library"}},
  };
  if (!WriteFile(stub, "MZ seed stub")) return 1;
  int nSeed = 0;
  for (const auto& files : seeds) {
    CSfxArchive archive;
    for (const auto& file : files) {
      std::string path = sources + "/" + file.first;
      if (!WriteFile(path, file.second) || !archive.AddFile(path.c_str())) return 1;
    }
    // Seeds are numbered in list order: seed0.exe, seed1.exe, and so on.
    std::string output = corpus + "/seed" + std::to_string(nSeed++) + ".exe";
    if (archive.BuildFromStubFile(stub.c_str(), output.c_str(), nullptr, nullptr) != SFX_OK) return 1;
  }
  for (const auto& files : seeds) {
    for (const auto& file : files) std::remove((sources + "/" + file.first).c_str());
  }
  std::remove(stub.c_str());
  // rmdir fails if anything is left in .sources, and the program then returns 1.
  return rmdir(sources.c_str()) == 0 ? 0 : 1;
}
