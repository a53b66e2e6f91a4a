/*
 * Lays down what an installed Brindlewax looks like without running the installer. It copies the
 * built payload files into a fresh folder under C:\, writes a desktop shortcut and a program-group
 * shortcut, and adds the uninstall entry under HKEY_LOCAL_MACHINE. The constructor picks a root
 * name per process and per object. Create builds everything and keeps the first failure's reason
 * in m_strError. The destructor removes the folder, the shortcuts, the group and the key whether
 * or not Create ran.
 */
#include "tests/payload/test_installation.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>

#include "payload_files.h"
#include "tests/support/driver/host_path.h"
#include "tests/support/installed_items.h"
#include "tests/support/temp_dir.h"

namespace {

// The size passed counts the terminating NUL, as REG_SZ data includes it.
bool WriteStringValue(HKEY hKey, const char* name, const std::string& data) {
  return RegSetValueExA(hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>(data.size() + 1)) == ERROR_SUCCESS;
}

}  // namespace

std::string GetBuiltPayloadFile(const std::string& name) {
  return HostPathToWindows(BX_PAYLOAD_BUILD_DIR) + "\\" + name;
}

// Needs COM on the calling thread; Create brackets its calls with CoInitialize and CoUninitialize.
// The ANSI link path is widened through the code page because IPersistFile::Save takes a wide
// path.
bool WriteShortcut(const std::string& target, const std::string& linkPath, const std::string& description) {
  IShellLinkA* pLink = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&pLink)))) {
    return false;
  }
  pLink->SetPath(target.c_str());
  pLink->SetDescription(description.c_str());
  IPersistFile* pFile = nullptr;
  HRESULT hr = pLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pFile));
  if (SUCCEEDED(hr)) {
    WCHAR widePath[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, widePath, MAX_PATH);
    hr = pFile->Save(widePath, TRUE);
    pFile->Release();
  }
  pLink->Release();
  return SUCCEEDED(hr);
}

CTestInstallation::CTestInstallation() {
  // The static counter gives each object in one process its own root, e.g. process 1234's second
  // object uses C:\bx-payload-test-1234-2.
  static int s_nInstallations = 0;
  char root[MAX_PATH];
  snprintf(root, sizeof root, "C:\\bx-payload-test-%lu-%d", (unsigned long)GetCurrentProcessId(),
           ++s_nInstallations);
  m_strRootFolder = root;
  m_strInstallFolder = m_strRootFolder + "\\Brindlewax";
}

CTestInstallation::~CTestInstallation() {
  RemoveTree(m_strRootFolder);
  DeleteFileA(GetDesktopShortcut().c_str());
  RemoveTree(GetGroupFolder());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kExpectedUninstallKey);
}

std::string CTestInstallation::GetInstalledFile(const std::string& name) const {
  return m_strInstallFolder + "\\" + name;
}

bool CTestInstallation::Fail(const std::string& reason) {
  m_strError = reason;
  return false;
}

bool CTestInstallation::Create() {
  // A root that is there already is refused rather than written into.
  if (PathExists(m_strRootFolder)) return Fail(m_strRootFolder + " exists already");
  // Checked before anything is created, so this failure leaves nothing on disk.
  if (GetShellFolder(CSIDL_DESKTOP).empty() || GetShellFolder(CSIDL_PROGRAMS).empty()) {
    return Fail("the desktop or the programs folder cannot be resolved");
  }
  if (!CreateDirectoryA(m_strRootFolder.c_str(), nullptr) || !CreateDirectoryA(m_strInstallFolder.c_str(), nullptr)) {
    return Fail("cannot create " + m_strInstallFolder);
  }
  for (size_t i = 0; i < kPayloadFileCount; ++i) {
    std::string source = GetBuiltPayloadFile(kPayloadFileNames[i]);
    // TRUE makes the copy fail when the target exists, so a stale file is never silently replaced.
    if (!CopyFileA(source.c_str(), GetInstalledFile(kPayloadFileNames[i]).c_str(), TRUE)) {
      return Fail("cannot copy " + source);
    }
  }

  std::string target = GetInstalledFile("Brindlewax.exe");
  CoInitialize(nullptr);
  // The group folder may already exist, so it is created only when missing; the && chain stops at
  // the first step that fails.
  bool bLinks = WriteShortcut(target, GetDesktopShortcut(), "Bx") &&
                (PathExists(GetGroupFolder()) || CreateDirectoryA(GetGroupFolder().c_str(), nullptr)) &&
                WriteShortcut(target, GetGroupShortcut(), "Bx");
  CoUninitialize();
  if (!bLinks) return Fail("cannot write the shortcuts");

  HKEY hKey = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kExpectedUninstallKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &hKey, nullptr) != ERROR_SUCCESS) {
    return Fail("cannot create the uninstall key");
  }
  // UninstallString is the quoted uninstaller path, so a path with spaces stays one command.
  bool bValues = WriteStringValue(hKey, "DisplayName", "Brindlewax") &&
                 WriteStringValue(hKey, "UninstallString", "\"" + GetUninstaller() + "\"");
  RegCloseKey(hKey);
  if (!bValues) return Fail("cannot write the uninstall values");
  return true;
}
