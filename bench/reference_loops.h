// The benchmark's reference loops: what extracting, verifying and building
// an installer costs when done with nothing but zlib and plain system calls,
// through 256 KiB buffers, one entry after another on one thread. sfxpack is
// measured against these.
#pragma once

#include <string>
#include <vector>

#include "bench/archive_directory.h"

// Size of each input and output buffer of the loops.
const size_t kReferenceBufferSize = 256 * 1024;

// Inflates every entry of the archive `archivePath`, index 0 first. With a
// `folder`, each entry is written to folder/name (created or truncated; a
// link there is refused); with an empty `folder` nothing is written. Every
// stream must end where the directory says and give the entry's size.
// Returns false with `pstrError` ("FILE: reason") at the first failure.
bool InflateArchive(const std::string& archivePath, const std::string& folder, std::string* pstrError);

// Deflates each of `files` at level 6 (windowBits 15, memLevel 8, default
// strategy: the installer's streams) and writes the streams back to back
// into `outputPath`, through a new temporary file renamed into place when
// complete. Returns false with `pstrError` at the first failure; the
// temporary file is then removed.
bool DeflateFiles(const std::vector<std::string>& files, const std::string& outputPath, std::string* pstrError);

// Reads the directory of `archivePath` and prints one line per entry:
// index, name, size, compressed size, offset, separated by tabs.
bool ListArchive(const std::string& archivePath, std::string* pstrError);
