#!/bin/sh
# wine-prefix.sh PREFIX: makes the Wine prefix PREFIX once, whole, before a program runs in it.
#
# A prefix's first start is long (its registry, its folders, Wine's services) and, under load,
# a program started in the prefix meanwhile can end at once without a word. So the first start
# is made here alone: `wineboot -u`, then `wineserver -w` until every process that it began has
# ended, and last the mark PREFIX/.shibei-made. It runs under an exclusive flock on PREFIX.lock:
# whoever comes while it runs (ctest -j's tests, the listing of a test program) waits for it, and
# finds the mark. What Wine said goes to PREFIX.log, which a failure shows.
set -eu
# Wine takes an absolute prefix only.
case $1 in
/*) prefix=$1 ;;
*) prefix=$PWD/$1 ;;
esac
mark=$prefix/.shibei-made
[ -f "$mark" ] && exit 0
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
[ -f "$mark" ] && exit 0

export WINEPREFIX="$prefix" LANG=C.UTF-8 LC_ALL=C.UTF-8
# Wine's errors, not its notes; no offer to install .NET or a browser engine, which nothing here
# uses and which would wait for a screen.
export WINEDEBUG=-all,err+all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
status=0
{
    # A server left by a start that broke off would keep its half-made state.
    wineserver -k || true
    wineboot -u && wineserver -w
} 9>&- </dev/null >"$prefix.log" 2>&1 || status=$?
if [ "$status" != 0 ] || [ ! -f "$prefix/system.reg" ]; then
    echo "wine-prefix.sh: the Wine prefix $prefix was not made (status $status); $prefix.log:" >&2
    sed 's/^/  /' "$prefix.log" >&2
    exit 1
fi
touch "$mark"
