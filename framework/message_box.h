// AfxMessageBox: the one way the programs talk to the user.
#pragma once

#include <windows.h>

// Shows `pszText` in a modal message box and returns the button pressed
// (IDOK, IDYES, IDNO, ...). The caption is the application name
// (AfxGetApp()->m_strAppName; the program's file name without its extension
// when there is no application object). When `nType` names no icon,
// MB_ICONEXCLAMATION is added. The box is owned by the thread's active
// window, so it is modal over the dialog that asks. The box itself is the
// application object's to show (CWinApp::ShowMessageBox), so that a test's
// application can see and answer it.
int AfxMessageBox(const char* pszText, UINT nType = MB_OK);

// The same for a text in UTF-16, for what the ANSI code page cannot hold (a
// folder the user named with characters outside it): the same caption and
// icon rule, shown with MessageBoxW owned by the thread's active window
// (not through CWinApp::ShowMessageBox). Returns the button pressed.
int AfxMessageBoxW(const wchar_t* pszText, UINT nType = MB_OK);
