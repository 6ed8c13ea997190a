#!/usr/bin/env bash
# Checks that Windows x64 programs and DLLs import only system DLLs (the GCC runtime is linked into
# each), so that they run on a Windows with nothing installed. Names every other import.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: check-windows-imports.sh FILE.exe|FILE.dll ..." >&2; exit 2; }
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}

status=0
for file in "$@"; do
  headers=$("$objdump" -p "$file")
  grep -q 'file format pei-x86-64' <<<"$headers" || { echo "$file: is not a Windows x64 file" >&2; status=1; continue; }
  while read -r imported; do
    case "${imported,,}" in
      kernel32.dll | msvcrt.dll | advapi32.dll | user32.dll | ntdll.dll | ucrtbase.dll | ws2_32.dll | api-ms-win-*.dll) ;;
      *) echo "$file: imports $imported, which is not a system DLL" >&2; status=1 ;;
    esac
  done < <(sed -n 's/^\s*DLL Name: //p' <<<"$headers")
done
exit $status
