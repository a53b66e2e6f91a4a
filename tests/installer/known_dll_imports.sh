#!/bin/sh
# known_dll_imports.sh OBJDUMP PROGRAM...
# Fails unless every DLL that each PROGRAM imports, statically or delay-
# loaded, is one of Windows' KnownDLLs on every Windows the product supports
# (those the system always takes from its own folder, never from the
# program's: for any other DLL a file planted beside the program would be
# loaded instead), and unless no imported function is one that such a DLL
# only forwards to a DLL outside the KnownDLLs: Windows resolves the
# forward when the program is loaded, before the program can restrict the
# DLL search, looking in the program's own folder first. The import tables
# are read by binutils' objdump, not by the project's own code.
set -u
objdump=$1
shift
# The KnownDLLs that Windows 7 and every later Windows up to 11 have
# (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs), with
# ntdll, which every process has loaded. Those only later systems list
# (combase, coml2, gdiplus, shcore) or only older ones (lpk, usp10, urlmon,
# wininet, iertutil) are left out.
known=" advapi32.dll clbcatq.dll comdlg32.dll difxapi.dll gdi32.dll imagehlp.dll imm32.dll kernel32.dll 
 msctf.dll msvcrt.dll normaliz.dll nsi.dll ntdll.dll ole32.dll oleaut32.dll psapi.dll rpcrt4.dll sechost.dll 
 setupapi.dll shell32.dll shlwapi.dll user32.dll wldap32.dll ws2_32.dll "
# Functions of KnownDLLs that Windows 7 to 11 forward to a DLL that is no
# KnownDLL nor loaded with one, as DLL!function target. ADVAPI32 keeps only
# forwarders for the CryptoAPI (CRYPTSP) and for the SystemFunctionNNN
# family (CRYPTBASE: RtlGenRandom is SystemFunction036, RtlEncryptMemory
# and RtlDecryptMemory are 040 and 041; the rest of 001 to 035 go to
# CRYPTSP or CRYPTBASE).
forwarded="
advapi32.dll!SystemFunction036 cryptbase.dll
advapi32.dll!SystemFunction040 cryptbase.dll
advapi32.dll!SystemFunction041 cryptbase.dll
advapi32.dll!CryptAcquireContextA cryptsp.dll
advapi32.dll!CryptAcquireContextW cryptsp.dll
advapi32.dll!CryptContextAddRef cryptsp.dll
advapi32.dll!CryptCreateHash cryptsp.dll
advapi32.dll!CryptDecrypt cryptsp.dll
advapi32.dll!CryptDeriveKey cryptsp.dll
advapi32.dll!CryptDestroyHash cryptsp.dll
advapi32.dll!CryptDestroyKey cryptsp.dll
advapi32.dll!CryptDuplicateHash cryptsp.dll
advapi32.dll!CryptDuplicateKey cryptsp.dll
advapi32.dll!CryptEncrypt cryptsp.dll
advapi32.dll!CryptEnumProviderTypesA cryptsp.dll
advapi32.dll!CryptEnumProviderTypesW cryptsp.dll
advapi32.dll!CryptEnumProvidersA cryptsp.dll
advapi32.dll!CryptEnumProvidersW cryptsp.dll
advapi32.dll!CryptExportKey cryptsp.dll
advapi32.dll!CryptGenKey cryptsp.dll
advapi32.dll!CryptGenRandom cryptsp.dll
advapi32.dll!CryptGetDefaultProviderA cryptsp.dll
advapi32.dll!CryptGetDefaultProviderW cryptsp.dll
advapi32.dll!CryptGetHashParam cryptsp.dll
advapi32.dll!CryptGetKeyParam cryptsp.dll
advapi32.dll!CryptGetProvParam cryptsp.dll
advapi32.dll!CryptGetUserKey cryptsp.dll
advapi32.dll!CryptHashData cryptsp.dll
advapi32.dll!CryptHashSessionKey cryptsp.dll
advapi32.dll!CryptImportKey cryptsp.dll
advapi32.dll!CryptReleaseContext cryptsp.dll
advapi32.dll!CryptSetHashParam cryptsp.dll
advapi32.dll!CryptSetKeyParam cryptsp.dll
advapi32.dll!CryptSetProvParam cryptsp.dll
advapi32.dll!CryptSetProviderA cryptsp.dll
advapi32.dll!CryptSetProviderExA cryptsp.dll
advapi32.dll!CryptSetProviderExW cryptsp.dll
advapi32.dll!CryptSetProviderW cryptsp.dll
advapi32.dll!CryptSignHashA cryptsp.dll
advapi32.dll!CryptSignHashW cryptsp.dll
advapi32.dll!CryptVerifySignatureA cryptsp.dll
advapi32.dll!CryptVerifySignatureW cryptsp.dll
"
for n in 001 002 003 004 005 006 007 008 009 010 011 012 013 014 015 016 017 018 019 020 021 022 023 024 025 \
         026 027 028 029 030 031 032 033 034 035; do
  forwarded="$forwarded
advapi32.dll!SystemFunction$n cryptsp.dll or cryptbase.dll"
done
status=0
for program in "$@"; do
  # One line per imported function: dll!function (the DLL in lower case),
  # and one "dll!" line per DLL, so that a DLL imported by ordinal only is
  # still seen.
  imports=$("$objdump" -p "$program" | awk '
    /^[[:space:]]*DLL Name: / { dll = tolower($3); print dll "!"; next }
    /^[[:space:]]*$/ || /^[^[:space:]]/ { dll = ""; next }
    dll != "" && /^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+[^[:space:]]+/ { print dll "!" $3 }')
  names=$(printf '%s\n' "$imports" | sed -n 's/!$//p' | sort -u)
  if [ -z "$names" ]; then
    echo "$program: no import table read" >&2
    status=1
    continue
  fi
  for name in $names; do
    case "$known" in
      *" $name "*) ;;
      *) echo "$program imports $name, which is no KnownDLL" >&2; status=1 ;;
    esac
  done
  for import in $(printf '%s\n' "$imports" | grep -v '!$' | sort -u); do
    target=$(printf '%s\n' "$forwarded" | awk -v f="$import" 'tolower($1) == tolower(f) { $1 = ""; print substr($0, 2) }')
    if [ -n "$target" ]; then
      echo "$program imports $import, which Windows forwards to $target, no KnownDLL" >&2
      status=1
    fi
  done
  echo "$program:" $names
done
exit $status
