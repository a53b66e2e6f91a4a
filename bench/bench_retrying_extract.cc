// bench_retrying_extract: extracts every entry of an installer into a folder
// with the archive engine, through the platform's Env or through the
// RetryingEnv the Setup page uses, so that the bench can set the two side by
// side on a payload of many small files (the most file calls per byte) and
// show what outwaiting holds costs when nothing is held.
//   bench_retrying_extract plain|retrying INSTALLER FOLDER
// Exit status 0 when every entry was extracted, 1 otherwise, 2 for a wrong
// command line.
#include <cstdio>
#include <cstring>

#include "framework/retrying_env.h"
#include "sfx/sfx_archive.h"

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "plain") != 0 && std::strcmp(argv[1], "retrying") != 0)) {
    std::fprintf(stderr, "usage: bench_retrying_extract plain|retrying INSTALLER FOLDER\n");
    return 2;
  }
  RetryingEnv retrying(Env::Default());
  Env* env = std::strcmp(argv[1], "retrying") == 0 ? static_cast<Env*>(&retrying) : Env::Default();
  CSfxArchive archive(env);
  archive.SetArchivePath(argv[2]);
  int code = archive.ExtractAll(argv[3], nullptr, nullptr);
  if (code != SFX_OK) {
    std::fprintf(stderr, "bench_retrying_extract: extraction failed with %d\n", code);
    return 1;
  }
  return 0;
}
