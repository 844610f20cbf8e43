#!/usr/bin/env bash
# screenshot.sh SHIBEI OUT.png: starts the real program on a fresh Xvfb screen with a CJK font,
# waits until its window is mapped and its pages have had time to draw, checks the window's
# place and size, saves a picture of the screen to OUT.png and ends the program.
set -euo pipefail
program=$1
out=$2
mkdir -p "$(dirname "$out")"

script_name=screenshot
xvfb=1
# shellcheck source=../support/script_helpers.sh
source "$(dirname "$0")/../support/script_helpers.sh"

# Settings of this run alone: a program that the user runs meanwhile is not the one shown.
export XDG_CONFIG_HOME="$work/config"
"$program" >"$work/shibei.log" 2>&1 &
pid=$!
pids+=("$pid")

window=
for _ in $(seq 1 100); do
    window=$(xdotool search --onlyvisible --name 'V3\.0$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "screenshot: $program ended before its window showed" >&2
        exit 1
    fi
    sleep 0.2
done
if [ -z "$window" ]; then
    echo "screenshot: no window of $program showed within 20 s" >&2
    exit 1
fi
# The advertising pane renders its page a moment after the window maps.
sleep 4

import -window root "$out"
echo "screenshot: $out"

# Xvfb draws no frame, so the window is its client area: 1068 x 410, centred on 1280 x 800.
geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print w "x" h "+" x "+" y}')
expected="1068x410+$(((1280 - 1068) / 2))+$(((800 - 410) / 2))"
if [ "$geometry" != "$expected" ]; then
    echo "screenshot: window at $geometry, expected $expected" >&2
    exit 1
fi
