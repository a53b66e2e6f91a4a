/*
 * Finds a message's handler row by walking chained tables, derived first, each ending at its
 * null-handler row.
 */
#include "framework/message_map.h"

const MessageMapEntry* FindMessageEntry(const MessageMap* pMap, UINT nMessage, WPARAM wParam) {
  for (; pMap != nullptr; pMap = pMap->pBaseMap) {
    for (const MessageMapEntry* pEntry = pMap->pEntries; pEntry->pfnHandler != nullptr; ++pEntry) {
      if (pEntry->nMessage != nMessage) continue;
      // Example: wParam 0x00000065 matches only a BN_CLICKED (0) row for control 101.
      if (nMessage == WM_COMMAND && (pEntry->nCode != HIWORD(wParam) || pEntry->nID != LOWORD(wParam))) continue;
      return pEntry;
    }
  }
  return nullptr;
}
