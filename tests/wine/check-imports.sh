#!/usr/bin/env bash
# tolvane.exe must run on a stock Windows with nothing installed beside it:
# it imports only the system's own DLLs (the C library of them is msvcrt,
# on every Windows; the Universal CRT is not there before Windows 10), is a
# GUI program, and reserves the stack that the poem command's verse table
# needs.
# usage: check-imports.sh OBJDUMP EXE
set -euo pipefail
objdump=$1 exe=$2
headers=$("$objdump" -p "$exe")

allowed='^(kernel32|user32|gdi32|comdlg32|msvcrt)\.dll$'
status=0
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
if [ -z "$dlls" ]; then
  echo "no imports found in $exe"
  exit 1
fi
for dll in $dlls; do
  if [[ $dll =~ $allowed ]]; then
    echo "imports $dll"
  else
    echo "FAIL: imports $dll, which a stock Windows does not have"
    status=1
  fi
done

if ! grep -Eq '^Subsystem[[:space:]]+0*2[[:space:]]' <<<"$headers"; then
  echo "FAIL: not a Windows GUI program: $(grep '^Subsystem' <<<"$headers")"
  status=1
fi
reserve=$(awk '$1 == "SizeOfStackReserve" { print $2 }' <<<"$headers")
if [ -z "$reserve" ] || (( 16#$reserve < 4194304 )); then
  echo "FAIL: stack reserve 0x${reserve:-?} is below 4 MiB"
  status=1
fi
exit $status
