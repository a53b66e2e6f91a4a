// Compares zlib with libdeflate on one file, for the note on faster deflate
// libraries in docs/performance.md: level-6 compression and decompression,
// each the best of three whole-buffer runs, and whether the two compressors
// give the same bytes. libdeflate works on whole buffers only, so both
// sides here hold the file, its compressed form and a copy in memory.
//   deflate_libraries FILE
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: deflate_libraries FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "deflate_libraries: %s: cannot be read\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  uLong nBound = compressBound(static_cast<uLong>(input.size()));
  std::vector<unsigned char> zlibOut(nBound), libdeflateOut(nBound), restored(input.size());
  uLongf nZlib = 0;
  size_t nLibdeflate = 0;
  double best[4] = {1e9, 1e9, 1e9, 1e9};
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  if (compressor == nullptr || decompressor == nullptr) return 1;
  for (int nRun = 0; nRun < 3; ++nRun) {
    auto start = std::chrono::steady_clock::now();
    nZlib = nBound;
    if (compress2(zlibOut.data(), &nZlib, input.data(), static_cast<uLong>(input.size()), 6) != Z_OK) return 1;
    best[0] = std::min(best[0], Seconds(start));
    start = std::chrono::steady_clock::now();
    nLibdeflate = libdeflate_zlib_compress(compressor, input.data(), input.size(), libdeflateOut.data(), nBound);
    if (nLibdeflate == 0) return 1;
    best[1] = std::min(best[1], Seconds(start));
    start = std::chrono::steady_clock::now();
    uLongf nRestored = static_cast<uLongf>(restored.size());
    if (uncompress(restored.data(), &nRestored, zlibOut.data(), nZlib) != Z_OK) return 1;
    best[2] = std::min(best[2], Seconds(start));
    start = std::chrono::steady_clock::now();
    size_t nOut = 0;
    if (libdeflate_zlib_decompress(decompressor, zlibOut.data(), nZlib, restored.data(), restored.size(), &nOut) !=
        LIBDEFLATE_SUCCESS) {
      return 1;
    }
    best[3] = std::min(best[3], Seconds(start));
  }
  libdeflate_free_compressor(compressor);
  libdeflate_free_decompressor(decompressor);
  bool bSame = nZlib == nLibdeflate && std::memcmp(zlibOut.data(), libdeflateOut.data(), nZlib) == 0;
  std::printf("input\t%zu bytes\n", input.size());
  std::printf("zlib deflate 6\t%.3f s\t%lu bytes\n", best[0], static_cast<unsigned long>(nZlib));
  std::printf("libdeflate 6\t%.3f s\t%zu bytes\t%s\n", best[1], nLibdeflate, bSame ? "same bytes" : "other bytes");
  std::printf("zlib inflate\t%.3f s\n", best[2]);
  std::printf("libdeflate inflate\t%.3f s\n", best[3]);
  return 0;
}
