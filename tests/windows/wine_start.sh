#!/usr/bin/env bash
# wine_start.sh: readies the Wine prefix that the Windows tests share (WINEPREFIX, from ctest) and
# keeps its server running for ten minutes past the last program, so that each test's start does
# not pay for a new one. Neither the server nor what wineboot leaves running may keep ctest's
# output pipes open: ctest would wait for them to close.
set -euo pipefail
mkdir -p "$WINEPREFIX"
wineserver -p600 </dev/null >/dev/null 2>&1
wineboot --init </dev/null >"$WINEPREFIX/wineboot.log" 2>&1 || {
    cat "$WINEPREFIX/wineboot.log" >&2
    exit 1
}
