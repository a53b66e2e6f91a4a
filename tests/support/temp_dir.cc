/*
 * Implements the test helpers for real files on Windows and POSIX. TempDir makes a uniquely named
 * folder under the system's temporary folder, and its destructor hands that folder to RemoveTree.
 * ReadWholeFile and ListFolder report a missing or unreadable path through gtest, so an empty
 * result they return can only mean empty. ListFolder and RemoveTree both get a folder's entries
 * from ReadFolderNames. MixedContent derives repeatable test data from a seed.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The names in the folder, "." and ".." left out, in the system's order;
// false when the folder cannot be searched.
bool ReadFolderNames(const std::string& path, std::vector<std::string>* pNames) {
#if defined(_WIN32)
  WIN32_FIND_DATAA found;
  // The "\\*" pattern matches every entry, "." and ".." included, so those two are dropped below.
  HANDLE hFind = FindFirstFileA((path + "\\*").c_str(), &found);
  if (hFind == INVALID_HANDLE_VALUE) return false;
  do {
    std::string name = found.cFileName;
    if (name != "." && name != "..") pNames->push_back(name);
  } while (FindNextFileA(hFind, &found));
  FindClose(hFind);
#else
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return false;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") pNames->push_back(name);
  }
  closedir(dir);
#endif
  return true;
}

}  // namespace

TempDir::TempDir() {
#if defined(_WIN32)
  char base[MAX_PATH];
  DWORD nLength = GetTempPathA(MAX_PATH, base);
  // Stops at the first folder created or after 1000 tries, and never starts when GetTempPathA
  // failed or its path did not fit in the buffer.
  for (unsigned attempt = 0; nLength != 0 && nLength < MAX_PATH && m_strPath.empty() && attempt < 1000; ++attempt) {
    // Adding the attempt number moves a taken name on: process 412 at tick 9000 tries
    // bxtest412_9000, then bxtest412_9001.
    std::string candidate = std::string(base) + "bxtest" + std::to_string(GetCurrentProcessId()) + "_" +
                            std::to_string(GetTickCount() + attempt);
    if (CreateDirectoryA(candidate.c_str(), nullptr)) m_strPath = candidate;
  }
#else
  // mkdtemp fills in the six X's in place, so the array then holds the created path.
  char pattern[] = "/tmp/bxtest.XXXXXX";
  if (mkdtemp(pattern) != nullptr) m_strPath = pattern;
#endif
  if (m_strPath.empty()) ADD_FAILURE() << "cannot create a temporary folder";
}

TempDir::~TempDir() {
  if (!m_strPath.empty()) RemoveTree(m_strPath);
}

std::string TempDir::File(const std::string& name) const { return m_strPath + PathSeparator() + name; }

const char* PathSeparator() {
#if defined(_WIN32)
  return "\\";
#else
  return "/";
#endif
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The stream is tested after close, so a failed open, write or final flush all count as failure.
  if (out) return true;
  ADD_FAILURE() << "cannot write " << path;
  return false;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path << ": it is missing or cannot be opened";
    return std::string();
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only bad() counts as failure here, because reaching the end of the file is how the copy
  // normally stops.
  if (in.bad()) {
    ADD_FAILURE() << "cannot read " << path << ": reading failed";
    return std::string();
  }
  return bytes;
}

std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  if (!ReadFolderNames(path, &names)) {
    ADD_FAILURE() << "cannot list " << path << ": it is missing or cannot be searched";
    return names;
  }
  // Sorting makes the result independent of the order the system lists entries in.
  std::sort(names.begin(), names.end());
  return names;
}

bool PathExists(const std::string& path) {
#if defined(_WIN32)
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  struct stat info;
  // lstat does not follow links, so a link that points nowhere still counts as present.
  return lstat(path.c_str(), &info) == 0;
#endif
}

bool FileExists(const std::string& path) {
#if defined(_WIN32)
  DWORD nAttributes = GetFileAttributesA(path.c_str());
  return nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
#else
  struct stat info;
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
#endif
}

bool IsFolder(const std::string& path) {
#if defined(_WIN32)
  DWORD nAttributes = GetFileAttributesA(path.c_str());
  return nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

bool MakeFolder(const std::string& path) {
#if defined(_WIN32)
  return CreateDirectoryA(path.c_str(), nullptr) != FALSE;
#else
  return mkdir(path.c_str(), 0777) == 0;
#endif
}

void RemoveTree(const std::string& path) {
#if defined(_WIN32)
  DWORD nAttributes = GetFileAttributesA(path.c_str());
  if (nAttributes == INVALID_FILE_ATTRIBUTES) return;
  // Clearing the attributes first lets read-only entries be deleted as well.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((nAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    DeleteFileA(path.c_str());
    return;
  }
  std::vector<std::string> names;
  ReadFolderNames(path, &names);
  // The children go first because a folder can only be removed once it is empty.
  for (const std::string& name : names) RemoveTree(path + "\\" + name);
  RemoveDirectoryA(path.c_str());
#else
  struct stat info;
  // lstat makes a link to a folder count as a non-folder, so the link is unlinked and its target
  // is left alone.
  if (lstat(path.c_str(), &info) != 0) return;
  if (!S_ISDIR(info.st_mode)) {
    unlink(path.c_str());
    return;
  }
  std::vector<std::string> names;
  ReadFolderNames(path, &names);
  for (const std::string& name : names) RemoveTree(path + "/" + name);
  rmdir(path.c_str());
#endif
}

std::string MixedContent(size_t size, unsigned seed) {
  static const char kText[] = "Brindlewax keeps the candle of every workshop burning. ";
  std::string bytes;
  bytes.reserve(size);
  // The multiplier is odd, so it maps each seed to its own starting state.
  unsigned state = seed * 2654435761u + 1;
  while (bytes.size() < size) {
    state = state * 1103515245u + 12345u;
    // Each run is 1 to 3000 bytes long, and higher bits of the same state choose text, one
    // repeated byte, or fresh pseudo-random bytes.
    size_t run = 1 + (state >> 8) % 3000;
    switch ((state >> 20) % 3) {
      case 0:
        // Repeats the sentence without its terminating NUL, hence sizeof minus one.
        for (size_t i = 0; i < run; ++i) bytes += kText[i % (sizeof kText - 1)];
        break;
      case 1:
        bytes.append(run, static_cast<char>(state >> 24));
        break;
      default:
        for (size_t i = 0; i < run; ++i) {
          state = state * 1103515245u + 12345u;
          bytes += static_cast<char>(state >> 16);
        }
    }
  }
  // The last run can overshoot the requested size, so the result is cut back to exactly size
  // bytes.
  bytes.resize(size);
  return bytes;
}
