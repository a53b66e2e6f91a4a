/*
 * Maps the made-up folder, or any path below it, onto the real folder; other paths pass unchanged.
 */
#include "tests/tools/rerooted_env.h"

#include "tests/support/temp_dir.h"

std::string RerootedEnv::Real(const std::string& path) const {
  std::string prefix = m_strMadeUp + PathSeparator();
  if (path == m_strMadeUp) return m_strReal;
  if (path.compare(0, prefix.size(), prefix) == 0) return m_strReal + PathSeparator() + path.substr(prefix.size());
  return path;
}
