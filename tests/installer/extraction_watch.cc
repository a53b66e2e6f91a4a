/*
 * Polls the Setup page's file label until it names an early entry, a message box shows, or the
 * page is gone.
 */
#include "tests/installer/extraction_watch.h"

#include <gtest/gtest.h>

#include <set>

#include "res/resource.h"
#include "tests/support/driver/poll.h"
#include "tests/support/driver/window_search.h"
#include "tests/support/driver/window_state.h"

bool WaitForAnEarlyEntry(CInstallerRun& run, HWND hSetup, const std::vector<CustomEntry>& entries) {
  std::set<std::string> early;
  // Indices 2 to size minus 2: for ten entries, Part3.bin to Part9.bin.
  for (size_t i = 2; i + 1 < entries.size(); ++i) early.insert("Extracting " + entries[i].strName);
  HWND hLabel = FindControl(hSetup, IDC_FILE_LABEL);
  std::string seen;
  bool bEarly = false;
  bool bBox = false;
  PollUntil([&] {
    bBox = run.CurrentBox() != nullptr;
    // The label is read only while no box shows, so seen keeps the last label read before a box
    // came.
    if (!bBox) seen = ReadWindowText(hLabel);
    bEarly = !bBox && early.count(seen) == 1;
    return bEarly || bBox || !IsWindow(hSetup);
  });
  if (!bEarly) {
    ADD_FAILURE() << "the extraction was not seen at an early entry (label \"" << seen << "\""
                  << (bBox ? ", a message box came" : "") << ")";
  }
  return bEarly;
}
