// A test's real files: a private temporary folder that is removed with
// everything in it when the object goes, and the helpers that write, read,
// list, find and remove files and folders, on every platform the tests run
// on. Helpers that read fail the running test when the file or folder is
// missing or unreadable, so an empty result always means an empty file or
// folder, never a missing one.
#pragma once

#include <string>
#include <vector>

class TempDir {
 public:
  TempDir();  // creates the folder; a test that cannot get one fails
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, without a trailing separator.
  const std::string& Path() const { return m_strPath; }
  // The folder joined with `name` by the platform's separator.
  std::string File(const std::string& name) const;

 private:
  std::string m_strPath;
};

// The platform's folder separator as text: "\\" on Windows, "/" elsewhere.
const char* PathSeparator();

// Creates or replaces the file at `path` with exactly `bytes`. A file that
// cannot be written fails the running test; returns false then, so that a
// caller can also stop (ASSERT_TRUE) at once.
bool WriteWholeFile(const std::string& path, const std::string& bytes);
// The file's bytes. A file that is missing or cannot be read fails the
// running test (and gives an empty string), so an empty result always
// means an empty file.
std::string ReadWholeFile(const std::string& path);
// The names directly in the folder (files and folders), sorted, without "."
// and "..". A folder that is missing or cannot be searched fails the running
// test (and gives an empty list), so an empty result always means an empty
// folder.
std::vector<std::string> ListFolder(const std::string& path);

// True when anything is at `path`: a file, a folder, or (POSIX) a link, even
// one that points nowhere. Fails no test: absence is an answer.
bool PathExists(const std::string& path);
// True when `path` names a file (through links on POSIX), not a folder.
bool FileExists(const std::string& path);
// True when `path` names a folder (through links on POSIX).
bool IsFolder(const std::string& path);
// Creates the folder `path`, whose parent must exist. False when it cannot
// (one that exists already included).
bool MakeFolder(const std::string& path);
// Removes whatever is at `path`: a file, or a folder with everything below
// it, read-only and hidden entries included; links are removed, not
// followed. Nothing at `path` is no error. Reports nothing: a caller that
// needs the path gone checks PathExists afterwards.
void RemoveTree(const std::string& path);

// Content for round trips: `size` bytes mixing runs of text, repeated
// patterns and pseudo-random bytes; the same `seed` gives the same bytes.
std::string MixedContent(size_t size, unsigned seed);
