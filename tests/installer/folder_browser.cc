/*
 * Sets the selection of a folder browser that runs in another process, by first writing the path
 * into that process's memory.
 */
#include "tests/installer/folder_browser.h"

#include <shlobj.h>

namespace {

const UINT kAnswerTimeoutMs = 5000;

}  // namespace

bool SelectFolderInBrowser(DWORD nProcessId, HWND hBrowser, const std::string& folder) {
  HANDLE hProcess = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, nProcessId);
  if (hProcess == nullptr) return false;
  bool bSent = false;
  // BFFM_SETSELECTIONA with wParam TRUE takes lParam as a path pointer that the browser's process
  // reads, so the string and its terminator are copied there.
  void* pRemote = VirtualAllocEx(hProcess, nullptr, folder.size() + 1, MEM_COMMIT, PAGE_READWRITE);
  if (pRemote != nullptr) {
    DWORD_PTR nResult = 0;
    bSent = WriteProcessMemory(hProcess, pRemote, folder.c_str(), folder.size() + 1, nullptr) &&
            SendMessageTimeoutA(hBrowser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(pRemote),
                                SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &nResult) != 0;
    VirtualFreeEx(hProcess, pRemote, 0, MEM_RELEASE);
  }
  CloseHandle(hProcess);
  return bSent;
}
