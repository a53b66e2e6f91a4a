#!/bin/sh
# known_dll_imports.sh OBJDUMP PROGRAM...
# Fails unless every DLL that each PROGRAM imports, statically or delay-
# loaded, is one of Windows' KnownDLLs: those the system always takes from
# its own folder, never from the program's (for any other DLL a file planted
# beside the program would be loaded instead). The import tables are read
# by binutils' objdump, not by the project's own code.
set -u
objdump=$1
shift
# The KnownDLLs of Windows 7 to 11 (HKLM\SYSTEM\CurrentControlSet\Control\
# Session Manager\KnownDLLs), with ntdll, which every process has loaded.
known=" advapi32.dll clbcatq.dll combase.dll comdlg32.dll coml2.dll difxapi.dll gdi32.dll gdiplus.dll 
 imagehlp.dll imm32.dll kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll ntdll.dll ole32.dll 
 oleaut32.dll psapi.dll rpcrt4.dll sechost.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll 
 user32.dll wldap32.dll ws2_32.dll "
status=0
for program in "$@"; do
  names=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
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
  echo "$program:" $names
done
exit $status
