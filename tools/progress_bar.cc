/*
 * Draws one progress line on stderr and rewrites it in place with a carriage return. BeginEntry
 * resets the percent, SetPercent redraws only on a change, and Finish closes an open line; the
 * destructor calls Finish.
 */
#include "tools/progress_bar.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#define BX_ISATTY _isatty
#define BX_FILENO _fileno
#else
#include <unistd.h>
#define BX_ISATTY isatty
#define BX_FILENO fileno
#endif

namespace {
const int kBarWidth = 30;
const int kNameWidth = 28;
}  // namespace

CProgressBar::CProgressBar(bool bWanted) : m_bEnabled(bWanted && BX_ISATTY(BX_FILENO(stderr)) != 0) {}

CProgressBar::~CProgressBar() { Finish(); }

void CProgressBar::BeginEntry(int nNumber, int nCount, const CString& name) {
  m_nNumber = nNumber;
  m_nCount = nCount;
  // A 40-character name becomes its first 25 characters plus "...", 28 in all, so the bar column
  // stays fixed.
  m_strName = name.GetLength() > kNameWidth ? name.Left(kNameWidth - 3) + "..." : name;
  m_nPercent = 0;
  Draw();
}

void CProgressBar::SetPercent(int nPercent) {
  if (nPercent == m_nPercent) return;
  m_nPercent = nPercent;
  Draw();
}

void CProgressBar::Draw() {
  if (!m_bEnabled) return;
  char bar[kBarWidth + 1];
  // At 50%, 50 * 30 / 100 = 15 of the 30 cells are '#'.
  int nFilled = m_nPercent * kBarWidth / 100;
  for (int i = 0; i < kBarWidth; ++i) bar[i] = i < nFilled ? '#' : '.';
  bar[kBarWidth] = '\0';
  std::fprintf(stderr, "\r%3d/%-3d %-*s [%s] %3d%%", m_nNumber, m_nCount, kNameWidth, m_strName.GetString(), bar,
               m_nPercent);
  std::fflush(stderr);
  m_bLineOpen = true;
}

void CProgressBar::Finish() {
  if (!m_bLineOpen) return;
  std::fputc('\n', stderr);
  std::fflush(stderr);
  m_bLineOpen = false;
}
