#!/usr/bin/env bash
# profile_e2e.sh BROWSER_TEST CLI SITE_SERVER SAMPLE_FOLDER ARTIFACTS: the browser window's login
# serves the command line. On a fresh Xvfb screen the browser window logs in and runs a batch
# (the widget test's batch case, on the real screen; pictures of the batch dialog while it runs
# and at its end go to ARTIFACTS); once it has ended, `shibei-cli --render --profile` saves the
# shop's members' items, which answer with the login page to a browser without the login, with
# no cookie file: by the window's own profile and by a profile named by its folder.
set -euo pipefail
browser_test=$1
cli=$2
site_server=$3
sample=$4
artifacts=$5

script_name=profile_e2e
xvfb=1
# shellcheck source=../support/script_helpers.sh
source "$(dirname "$0")/../support/script_helpers.sh"

mkdir -p "$artifacts"
rm -f "$artifacts"/batch_*.png
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" SHIBEI_RENDER_LOOPBACK_ONLY=1
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_DATA_HOME"

SHIBEI_TEST_DATA_HOME="$XDG_DATA_HOME" SHIBEI_TEST_SHOTS="$artifacts" QT_QPA_PLATFORM=xcb \
    "$browser_test" batchSavesEachItemWithTheLogin >"$work/window.log" 2>&1 ||
    fail "the window's login and batch failed"
[ -f "$artifacts/batch_1_running.png" ] && [ -f "$artifacts/batch_2_ended.png" ] ||
    fail "no pictures of the batch dialog"

"$site_server" --cookie-wall '/shop/item.html?id=700128' --cookie-wall '/shop/item.html?id=700129' \
    "$sample" >"$work/site.log" 2>&1 &
pids+=($!)
site_started() { grep -q '^http://' "$work/site.log"; }
until_true 10 site_started || fail "the sample site did not start"
origin=$(sed -n 1p "$work/site.log")

# run NAME STATUS ARGUMENTS...: the command line into $work/NAME, which must end with STATUS.
run() {
    local name=$1 expected=$2 status=0
    shift 2
    mkdir "$work/$name"
    "$cli" --render --dir "$work/$name" "$@" >"$work/$name.log" 2>"$work/$name-err.log" ||
        status=$?
    [ "$status" = "$expected" ] || fail "$name: exit status $status"
}
tree() { (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort); }

run outside 1 "$origin/shop/item.html?id=700128"
grep -q 'no image found (login page)$' "$work/outside-err.log" || fail "outside: no login page"
[ -z "$(tree "$work/outside")" ] || fail "outside: saved $(tree "$work/outside")"

run window 0 --profile "$origin/shop/item.html?id=700128" "$origin/shop/item.html?id=700129"
[ "$(tree "$work/window" | grep -c '/主图/')" = 6 ] || fail "window: saved $(tree "$work/window")"
grep -qx 'items: 2 saved, 0 failed' "$work/window-err.log" || fail "window: no items line"

run named 0 --profile "$XDG_DATA_HOME/拾贝画匣/browser" "$origin/shop/item.html?id=700128"
[ "$(tree "$work/named" | grep -c '/主图/')" = 3 ] || fail "named: saved $(tree "$work/named")"
echo "profile_e2e: passed; pictures of the batch dialog in $artifacts"
