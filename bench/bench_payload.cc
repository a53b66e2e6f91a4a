// bench_payload: writes the benchmark's payload files, deterministically.
//   bench_payload FOLDER SEED NAME:KIND:BYTES...
// Each NAME is written into the existing FOLDER with BYTES bytes of KIND
// (text, random or program; see payload_generator.h). A file's bytes depend
// only on SEED, its NAME, KIND and BYTES.
// Exit status 0 on success, 1 when a file cannot be written (one line on
// stderr naming it and the reason), 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/payload_generator.h"

namespace {

int Usage(const char* problem) {
  std::fprintf(stderr, "bench_payload: %s\nusage: bench_payload FOLDER SEED NAME:KIND:BYTES...\n", problem);
  return 2;
}

// FNV-1a of the name, mixed with the run's seed: every file its own stream.
uint64_t FileSeed(uint64_t nSeed, const std::string& name) {
  uint64_t nHash = 0xCBF29CE484222325ull;
  for (unsigned char c : name) nHash = (nHash ^ c) * 0x100000001B3ull;
  return nHash ^ (nSeed * 0x9E3779B97F4A7C15ull);
}

bool ParseNumber(const std::string& text, uint64_t* pnValue) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *pnValue = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage("too few arguments");
  std::string folder = argv[1];
  uint64_t nSeed = 0;
  if (!ParseNumber(argv[2], &nSeed)) return Usage("SEED is not a number");
  for (int i = 3; i < argc; ++i) {
    std::string argument = argv[i];
    size_t nFirst = argument.find(':');
    size_t nSecond = nFirst == std::string::npos ? nFirst : argument.find(':', nFirst + 1);
    PayloadKind kind;
    uint64_t nBytes = 0;
    if (nSecond == std::string::npos || nFirst == 0 || !ParsePayloadKind(argument.substr(nFirst + 1, nSecond - nFirst - 1), &kind) ||
        !ParseNumber(argument.substr(nSecond + 1), &nBytes) || argument.substr(0, nFirst).find('/') != std::string::npos) {
      return Usage(("not NAME:KIND:BYTES: " + argument).c_str());
    }
    std::string name = argument.substr(0, nFirst);
    std::string error;
    if (!WritePayloadFile(folder + "/" + name, kind, nBytes, FileSeed(nSeed, name), &error)) {
      std::fprintf(stderr, "bench_payload: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
