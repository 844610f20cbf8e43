#!/usr/bin/env bash
# Opens the window. Without a display (or without the window built), shows the command line at
# work instead: serves the bundled sample item site on 127.0.0.1 and downloads it into a fresh
# temporary folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/shibei" ]; then
    # WebEngine's sandbox will not run as root.
    if [ "$(id -u)" = 0 ]; then
        export QTWEBENGINE_DISABLE_SANDBOX=1
    fi
    exec "$build/shibei"
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "The window was not built: running shibei-cli on the bundled sample item site instead."
else
    echo "No display is available: running shibei-cli on the bundled sample item site instead."
fi

if [ ! -x "$build/shibei-sample-site" ]; then
    echo "run: $build/shibei-sample-site was not built; here is the command line's help instead."
    exec "$build/shibei-cli" --help
fi

work=$(mktemp -d)
servers=()
trap 'for s in "${servers[@]}"; do kill "$s" 2>/dev/null || true; wait "$s" 2>/dev/null || true; done; rm -rf "$work"' EXIT

# serve NAME ARGUMENTS...: starts a sample site and sets base to its address.
serve() {
    local name=$1
    shift
    "$build/shibei-sample-site" "$@" >"$work/$name.address" &
    servers+=($!)
    base=
    for _ in $(seq 1 100); do
        base=$(head -n 1 "$work/$name.address")
        [ -n "$base" ] && return 0
        sleep 0.1
    done
    echo "run: the sample site did not start" >&2
    exit 1
}

serve classic "$root/samples/site"

folder=$(mktemp -d "${TMPDIR:-/tmp}/shibei-sample-XXXXXX")
page="$base/item.html"
echo "Item page: $page"
echo "Folder:    $folder"
echo
status=0
"$build/shibei-cli" --dir "$folder" "$page" || status=$?
if [ "$status" -eq 3 ]; then
    # This build's command line cannot harvest a page yet: show single images instead.
    echo "Saving three of the sample's images one by one instead."
    for name in main_1.jpg detail_1.jpg banner.jpg; do
        "$build/shibei-cli" --dir "$folder" "$base/img/$name"
    done
elif [ "$status" -ne 0 ]; then
    exit "$status"
fi
echo
echo "Saved in $folder:"
ls -l "$folder"

# Today's item pages draw their images with scripts behind a login: the same command line shows
# such a page in its own browser, without a display, with the cookie of a logged-in session.
if "$build/shibei-cli" --help | grep -q -- '--render'; then
    serve today --second-origin --cookie-wall /item.html "$root/samples/today"
    if [ "$(id -u)" = 0 ]; then
        export QTWEBENGINE_DISABLE_SANDBOX=1
    fi
    printf '127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tok\n' >"$work/cookies.txt"
    today=$(mktemp -d "${TMPDIR:-/tmp}/shibei-today-XXXXXX")
    echo
    echo "Today's item page, behind a login, drawn by scripts: $base/item.html?id=600100200300"
    echo "Folder:    $today"
    echo
    "$build/shibei-cli" --render --long-image --cookies "$work/cookies.txt" --dir "$today" \
        "$base/item.html?id=600100200300"
    echo
    echo "Saved in $today, sorted by role (item.json records every file and what was left out):"
    (cd "$today" && find . -type f -printf '%P  (%s bytes)\n' | LC_ALL=C sort)
fi
