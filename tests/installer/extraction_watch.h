// Watching a Setup page of another process while it extracts, to act on it
// at a known point of the extraction.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/installer/custom_installer.h"
#include "tests/installer/installer_run.h"

// The size of each of ten hardly compressible entries that makes an
// extraction long enough to be watched: such data inflates at some 500 MB/s
// under Wine on a fast machine, so each entry takes about 16 ms, and the
// seven entries between the first and the last two about 110 ms, several
// of the watcher's 20 ms polls.
constexpr size_t kWatchableEntrySize = 8 * 1024 * 1024;

// Waits until the file label of `hSetup` names one of `entries` other than
// the one that the extraction takes first and the two it takes last (it
// runs from the last entry to the first). The label is read only between
// two steps of the extraction, so when this returns true, the first entry's
// file is in place, at least two more entries are still to begin, and a
// message posted now reaches the page while it still extracts. False (with
// a test failure) when the run showed a message box, or the label never
// named such an entry.
bool WaitForAnEarlyEntry(CInstallerRun& run, HWND hSetup, const std::vector<CustomEntry>& entries);
