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

address_file=$(mktemp)
"$build/shibei-sample-site" "$root/samples/site" >"$address_file" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$address_file"' EXIT

base=
for _ in $(seq 1 100); do
    base=$(head -n 1 "$address_file")
    [ -n "$base" ] && break
    sleep 0.1
done
if [ -z "$base" ]; then
    echo "run: the sample site did not start" >&2
    exit 1
fi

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
