// CScopedDllOverrides: has Wine look for the named DLLs as Windows does for
// any DLL that is not a KnownDLL, in the program's own folder first and then
// along the search path (Wine's "native,builtin" load order), in every
// program started while the object lives. Wine reads the order from
// HKEY_CURRENT_USER\Software\Wine\DllOverrides when a program starts (the
// environment variable WINEDLLOVERRIDES would not reach a program that a
// Windows program starts). The values are removed, or the old ones put
// back, when the object goes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CScopedDllOverrides {
 public:
  // `names`: DLL names without ".dll" ("comctl32").
  explicit CScopedDllOverrides(const std::vector<std::string>& names) {
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_hKey, nullptr) !=
        ERROR_SUCCESS) {
      m_hKey = nullptr;
      return;
    }
    for (const std::string& name : names) {
      Saved saved{name, false, std::string()};
      char buffer[256];
      DWORD nSize = sizeof buffer, nType = 0;
      if (RegQueryValueExA(m_hKey, name.c_str(), nullptr, &nType, reinterpret_cast<BYTE*>(buffer), &nSize) ==
              ERROR_SUCCESS &&
          nType == REG_SZ) {
        saved.bHadValue = true;
        saved.strOldValue.assign(buffer, strnlen(buffer, nSize));
      }
      m_saved.push_back(saved);
      SetValue(name, "native,builtin");
    }
  }
  ~CScopedDllOverrides() {
    if (m_hKey == nullptr) return;
    for (const Saved& saved : m_saved) {
      if (saved.bHadValue) {
        SetValue(saved.strName, saved.strOldValue);
      } else {
        RegDeleteValueA(m_hKey, saved.strName.c_str());
      }
    }
    RegCloseKey(m_hKey);
  }
  CScopedDllOverrides(const CScopedDllOverrides&) = delete;
  CScopedDllOverrides& operator=(const CScopedDllOverrides&) = delete;

  // False when the overrides could not be written.
  bool IsSet() const { return m_hKey != nullptr; }

 private:
  static constexpr const char* kKey = "Software\\Wine\\DllOverrides";
  struct Saved {
    std::string strName;
    bool bHadValue;
    std::string strOldValue;
  };

  void SetValue(const std::string& name, const std::string& value) {
    RegSetValueExA(m_hKey, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
  }

  HKEY m_hKey = nullptr;
  std::vector<Saved> m_saved;
};
