#!/usr/bin/env bash
# late_content.sh SHIBEI_CLI SITE_SERVER LATE_SITE: `shibei-cli --render` through the real web
# engine, offscreen, on pages whose description comes after the load event: its photo list by
# XHR that the server answers 2 s late, its blocks laid out one at a time, its photos set when
# seen, its last photo set only when its end is seen, and one more block put above a moment
# later. Once in the top frame, once in a frame of a second origin whose document is late too.
# Every picture of the page is saved, the same bytes as the fixture's.
set -euo pipefail
cli=$1
site_server=$2
site=$3

script_name=late_content
# shellcheck source=../support/script_helpers.sh
source "$(dirname "$0")/../support/script_helpers.sh"

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" SHIBEI_RENDER_LOOPBACK_ONLY=1

"$site_server" --second-origin --stall-under /late/ --stall-for 2 "$site" >"$work/site.log" 2>&1 &
pids+=($!)
site_started() { [ "$(grep -c '^http://' "$work/site.log")" = 2 ]; }
until_true 10 site_started || fail "the sample site did not start"
origin=$(sed -n 1p "$work/site.log")

every="desc_1.jpg desc_2.jpg desc_3.jpg desc_4.jpg desc_end.jpg desc_more.jpg main_1.jpg main_2.jpg"
for page in item.html frame.html; do
    dir="$work/${page%.html}"
    mkdir "$dir"
    status=0
    "$cli" --render --dir "$dir" "$origin/$page" >"$work/${page%.html}.log" \
        2>"$work/${page%.html}-err.log" || status=$?
    [ "$status" = 0 ] || fail "$page: exit status $status"
    listed=$(sed 's|.*/||' "$work/${page%.html}.log" | sort | tr '\n' ' ')
    [ "$listed" = "$every " ] || fail "$page: listed $listed"
    for name in $every; do
        cmp -s "$dir/$name" "$site/img/$name" || fail "$page: $name was not saved whole"
    done
done
echo "late_content: passed"
