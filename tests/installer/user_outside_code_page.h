// CUserOutsideCodePage: makes the running test's machine look, to the
// programs it starts, as it does for a user whose name the ANSI code page
// cannot hold (Łukasz on code page 1252): a profile folder with that name
// holding Desktop, Start Menu\Programs, Temp and Downloads, the temporary
// folder there (TEMP and TMP of this process, which its children inherit,
// and USERPROFILE), and the shell's desktop and programs folders there
// (HKEY_CURRENT_USER's User Shell Folders). Everything is put back as it
// was when the object goes: the variables and registry values restored (or
// removed when they were not there), the profile folder removed with what
// is in it. A profile folder that exists already is never taken over:
// IsSet() is false then, and nothing is changed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CUserOutsideCodePage {
 public:
  // `profile`: the profile folder to make, for instance L"C:\\users\\Łukasz".
  explicit CUserOutsideCodePage(const std::wstring& profile);
  ~CUserOutsideCodePage();
  CUserOutsideCodePage(const CUserOutsideCodePage&) = delete;
  CUserOutsideCodePage& operator=(const CUserOutsideCodePage&) = delete;

  // True when every change was made; the reason otherwise.
  bool IsSet() const { return m_strError.empty(); }
  const std::string& GetError() const { return m_strError; }

  const std::wstring& Profile() const { return m_profile; }
  std::wstring Desktop() const { return m_profile + L"\\Desktop"; }
  std::wstring Programs() const { return m_profile + L"\\Start Menu\\Programs"; }
  std::wstring Temp() const { return m_profile + L"\\Temp"; }
  std::wstring Downloads() const { return m_profile + L"\\Downloads"; }

 private:
  struct SavedVariable {
    std::wstring name;
    bool bExisted = false;
    std::wstring value;
  };
  struct SavedValue {
    std::wstring name;
    bool bExisted = false;
    DWORD nType = REG_NONE;
    std::vector<BYTE> data;
  };

  void SetVariable(const wchar_t* name, const std::wstring& value);
  void SetShellFolder(const wchar_t* name, const std::wstring& value);

  std::wstring m_profile;
  bool m_bCreatedProfile = false;
  std::vector<SavedVariable> m_variables;
  std::vector<SavedValue> m_shellFolders;
  std::string m_strError;
};

// `path` and everything below it removed, through the wide functions, so
// that names outside the code page are reached. Nothing there is no error.
void RemoveTreeWide(const std::wstring& path);

// True when anything is at `path`.
bool WidePathExists(const std::wstring& path);

// The whole file at `path`; empty when it cannot be read.
std::string ReadWholeFileWide(const std::wstring& path);

// `wide` in the ANSI code page as the "A" functions would show it, for
// messages.
std::string ForMessage(const std::wstring& wide);
