// bench_reference: the benchmark's reference loops as one command (see
// reference_loops.h).
//   bench_reference extract ARCHIVE DIR    inflate every entry into DIR
//   bench_reference verify ARCHIVE         inflate every entry, write nothing
//   bench_reference deflate OUTPUT FILE... level-6 streams of FILEs into OUTPUT
//   bench_reference list ARCHIVE           print the directory
// Exit status 0 on success, 1 when the work failed (one line on stderr
// naming the file and the reason), 2 for a wrong command line.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/reference_loops.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: bench_reference extract ARCHIVE DIR | verify ARCHIVE | deflate OUTPUT FILE... | "
               "list ARCHIVE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  std::string error;
  bool bDone = false;
  if (command == "extract" && args.size() == 2 && !args[1].empty()) {
    bDone = InflateArchive(args[0], args[1], &error);
  } else if (command == "verify" && args.size() == 1) {
    bDone = InflateArchive(args[0], std::string(), &error);
  } else if (command == "deflate" && args.size() >= 2) {
    bDone = DeflateFiles(std::vector<std::string>(args.begin() + 1, args.end()), args[0], &error);
  } else if (command == "list" && args.size() == 1) {
    bDone = ListArchive(args[0], &error);
  } else {
    return Usage();
  }
  if (!bDone) std::fprintf(stderr, "bench_reference: %s\n", error.c_str());
  return bDone ? 0 : 1;
}
