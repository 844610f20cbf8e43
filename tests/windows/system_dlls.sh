#!/usr/bin/env bash
# system_dlls.sh OBJDUMP PROGRAM: the program imports Windows' own DLLs alone, so that it runs
# as it is copied, with no MinGW run-time, libcurl or zlib beside it.
set -euo pipefail
objdump=$1
program=$2
imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$imports" ] || { echo "system_dlls: no imports read from $program" >&2; exit 1; }
status=0
while read -r dll; do
    case ${dll,,} in
    kernel32.dll | msvcrt.dll | advapi32.dll | bcrypt.dll | crypt32.dll | shell32.dll | \
        ws2_32.dll | user32.dll | secur32.dll | ntdll.dll) ;;
    *)
        echo "system_dlls: $program needs $dll, which Windows does not have" >&2
        status=1
        ;;
    esac
done <<<"$imports"
exit $status
