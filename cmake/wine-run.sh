#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGUMENT...]: runs a Windows program under Wine in the prefix
# PREFIX, headless and quiet, with UTF-8 file names on the Unix side. The Windows build's
# CMAKE_CROSSCOMPILING_EMULATOR, so ctest runs (and lists) its tests through it.
#
# The prefix's server is started here and kept for ten minutes past its last program (a Wine
# start without one costs seconds); wineboot then makes the prefix where needed and starts Wine's
# own services, which live as long as the server. Neither gets this program's output: whoever
# reads that (ctest) would wait for them to end. A server that runs already answers status 2.
set -e
WINEPREFIX=$1
shift
export WINEPREFIX WINEDEBUG=-all LANG=C.UTF-8 LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
started=0
wineserver -p600 </dev/null >/dev/null 2>&1 || started=$?
if [ "$started" = 0 ]; then
    wineboot </dev/null >"$WINEPREFIX/wineboot.log" 2>&1
elif [ "$started" != 2 ]; then
    echo "wine-run.sh: wineserver did not start (status $started)" >&2
    exit 1
fi
# A console (a terminal) is the program's own. Elsewhere its outputs go through files, shown once
# it has ended: should this Wine start the server after all (one that was ending a moment ago),
# the server would hold them and keep whoever reads ours waiting.
if [ -t 1 ]; then
    exec wine "$@"
fi
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
status=0
wine "$@" >"$out" 2>"$err" || status=$?
cat "$out"
cat "$err" >&2
exit "$status"
