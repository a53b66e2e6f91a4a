// CUninstallReport: what the uninstaller left and why, and the message that
// tells the user about it: the items it could not remove, those Windows
// removes at the next restart, whether the uninstaller and its entry in the
// list of installed programs were kept so that it can be run again, what of
// its own temporary copy stays, and the folders kept because they hold
// other files.
#pragma once

#include <string>
#include <vector>

class CUninstallReport {
 public:
  // `item` (a path or a registry key) exists and could not be removed, nor
  // left to the next restart; a later run may remove it, so the uninstaller
  // is to be kept.
  void AddFailure(const std::string& item) {
    m_failures.push_back(item);
    m_bAnotherRunNeeded = true;
  }
  // `item` was not removed and a later run could not do better (it lies
  // through a link, or in a folder this system's code page cannot name).
  void AddUnreachable(const std::string& item) { m_failures.push_back(item); }
  // `item` could not be removed now; Windows removes it at the next restart.
  void AddScheduled(const std::string& item) { m_scheduled.push_back(item); }
  // The uninstaller `path` and the uninstall entry were kept, so that it
  // can be run again.
  void KeepUninstaller(const std::string& path) { m_strKeptUninstaller = path; }
  // `item`, of the uninstaller's temporary copy, could not be left to the
  // next restart and stays.
  void AddCopyLeft(const std::string& item) { m_copyLeft.push_back(item); }
  // `folder` was left in place because other files are still in it.
  void AddKeptFolder(const std::string& folder) { m_keptFolders.push_back(folder); }

  // True when something of Brindlewax stays and no restart removes it.
  bool HasFailures() const { return !m_failures.empty(); }
  // True when an item was reported by AddFailure: only a later run of the
  // uninstaller may remove it.
  bool NeedsAnotherRun() const { return m_bAnotherRunNeeded; }
  bool HasScheduled() const { return !m_scheduled.empty(); }
  // True when the report has anything to say but that all went well.
  bool HasWarnings() const {
    return HasFailures() || HasScheduled() || !m_strKeptUninstaller.empty() || !m_copyLeft.empty();
  }
  const std::vector<std::string>& GetFailures() const { return m_failures; }
  const std::vector<std::string>& GetKeptFolders() const { return m_keptFolders; }

  // The closing message: that Brindlewax was removed (or will be at the
  // next restart), or which items could not be removed; then, each after an
  // empty line, the items left to the next restart, the kept uninstaller,
  // what of the temporary copy stays and the folders that were kept, one
  // per line.
  std::string ComposeText() const;

 private:
  std::vector<std::string> m_failures;
  std::vector<std::string> m_scheduled;
  std::vector<std::string> m_copyLeft;
  std::vector<std::string> m_keptFolders;
  std::string m_strKeptUninstaller;
  bool m_bAnotherRunNeeded = false;
};
