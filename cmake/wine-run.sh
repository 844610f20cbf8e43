#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGUMENT...]: runs a Windows program under Wine in the prefix
# PREFIX, headless and quiet, with UTF-8 file names on the Unix side. The Windows build's
# CMAKE_CROSSCOMPILING_EMULATOR, so ctest runs (and lists) its tests through it.
#
# The prefix is made first, once, by wine-prefix.sh (the first of many programs started at once
# makes it; the others wait). Its server is started here and kept for ten minutes past its last
# program (a Wine start without one costs seconds); wineboot then starts Wine's own services,
# which live as long as the server. Neither gets this program's output: whoever reads that
# (ctest) would wait for them to end. A server that runs already answers status 2.
set -e
# Wine takes an absolute prefix only.
case $1 in
/*) WINEPREFIX=$1 ;;
*) WINEPREFIX=$PWD/$1 ;;
esac
shift
"$(dirname "$0")/wine-prefix.sh" "$WINEPREFIX"
export WINEPREFIX WINEDEBUG=-all LANG=C.UTF-8 LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
started=0
wineserver -p600 </dev/null >/dev/null 2>&1 || started=$?
if [ "$started" = 0 ]; then
    booted=0
    wineboot </dev/null >"$WINEPREFIX/wineboot.log" 2>&1 || booted=$?
    if [ "$booted" != 0 ]; then
        echo "wine-run.sh: wineboot ended with status $booted; $WINEPREFIX/wineboot.log:" >&2
        sed 's/^/  /' "$WINEPREFIX/wineboot.log" >&2
        exit 1
    fi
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
said=$(mktemp)
trap 'rm -f "$out" "$err" "$said"' EXIT
status=0
# Wine's own errors come on the program's stderr, each line led by its thread ("0124:err:...");
# they are taken out of it into $said, which a run that failed without a word shows.
WINEDEBUG=-all,err+all wine "$@" >"$out" 2>"$err" || status=$?
if grep -a -q -E '^[0-9a-f]{4}:err:' "$err"; then
    grep -a -E '^[0-9a-f]{4}:err:' "$err" >"$said" || true
    grep -a -v -E '^[0-9a-f]{4}:err:' "$err" >"$err.program" || true
    mv "$err.program" "$err"
fi
cat "$out"
cat "$err" >&2
if [ "$status" != 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
    echo "wine-run.sh: $1 ended with status $status under Wine and wrote nothing." >&2
    if [ -s "$said" ]; then
        echo "Wine's errors:" >&2
        sed 's/^/  /' "$said" >&2
    else
        echo "Wine said nothing of it (WINEDEBUG=-all,err+all)." >&2
    fi
    echo "The prefix's first start: $WINEPREFIX.log; this server's wineboot:" \
        "$WINEPREFIX/wineboot.log" >&2
fi
exit "$status"
