/*
 * Converts host paths, given directly or read from an environment variable, into the Windows paths
 * a program under Wine sees.
 */
#include "tests/support/driver/host_path.h"

#include <cstdlib>

std::string HostPathToWindows(const std::string& hostPath) {
  std::string path = hostPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  // Checked on the input, so an empty path stays empty.
  if (!hostPath.empty() && hostPath[0] == '/') path = "Z:" + path;
  return path;
}

std::string HostPathFromEnvironment(const char* name) {
  const char* value = getenv(name);
  return value == nullptr ? std::string() : HostPathToWindows(value);
}
