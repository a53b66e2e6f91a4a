// SfxEntryTable: the archive's table of entries, a fixed array of
// SFX_MAX_ENTRIES slots and the number of valid ones. The reader fills it
// from a directory, the builder adds to it, the extractor reads it; the
// archive object owns one. Slots at and beyond the count hold nothing of
// meaning.
#pragma once

#include "sfx/sfx_entry.h"
#include "sfx/sfx_format.h"

struct SfxEntryTable {
  // Resets every slot and the count.
  void Clear() {
    for (SfxEntry& entry : m_entries) entry.Reset();
    m_nEntries = 0;
  }

  SfxEntry m_entries[SFX_MAX_ENTRIES];
  int m_nEntries = 0;  // 0 to SFX_MAX_ENTRIES
};
