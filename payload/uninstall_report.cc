/*
 * Composes the closing message from the report's lists. The opening sentence is chosen by
 * precedence: failures first, then items left to the next restart, else plain success. Each
 * non-empty list then adds its own section after an empty line.
 */
#include "payload/uninstall_report.h"

namespace {

// `heading` and then each item on a line of its own, after an empty line.
std::string Section(const char* heading, const std::vector<std::string>& items) {
  std::string text = std::string("\n\n") + heading;
  for (const std::string& item : items) text += "\n" + item;
  return text;
}

}  // namespace

std::string CUninstallReport::ComposeText() const {
  std::string strText;
  if (!m_failures.empty()) {
    strText = "Brindlewax could not be removed completely. These items could not be removed:";
    // Failures follow the opening sentence directly, with no empty line, unlike every later
    // section.
    for (const std::string& item : m_failures) strText += "\n" + item;
  } else if (!m_scheduled.empty()) {
    strText = "Brindlewax was removed from this computer, but for items in use, which Windows removes when it restarts.";
  } else {
    strText = "Brindlewax was removed from this computer.";
  }
  // Added even when failures lead: one failure and one scheduled item give the failure sentence,
  // its item, an empty line, this heading, then the scheduled item.
  if (!m_scheduled.empty()) {
    strText += Section("These items are in use and are scheduled for removal at the next restart:", m_scheduled);
  }
  if (!m_strKeptUninstaller.empty()) {
    strText += Section(
        "The uninstaller and its entry in the list of installed programs were kept, so that it can be run again "
        "to remove what is left:",
        std::vector<std::string>(1, m_strKeptUninstaller));
  }
  if (!m_copyLeft.empty()) {
    strText += Section(
        "The uninstaller's temporary copy could not be scheduled for removal at the next restart; these stay until "
        "they are deleted:",
        m_copyLeft);
  }
  if (!m_keptFolders.empty()) {
    strText += Section("These folders were kept because they hold other files:", m_keptFolders);
  }
  return strText;
}
