#!/usr/bin/env bash
# late_content.sh SHIBEI_CLI SITE_SERVER LATE_SITE: `shibei-cli --render` through the real web
# engine, offscreen, on pages whose description comes after the load event: its photo list by
# XHR that the server answers 2 s late, its blocks laid out one at a time, its photos set when
# seen, its last photo set only when its end is seen, and one more block put above a moment
# later. Once in the top frame, once in a frame of a second origin whose document is late too.
# Every picture of the page is saved, the same bytes as the fixture's. Where the description's
# answer never comes, the page is collected all the same, with the pictures it shows.
set -euo pipefail
cli=$1
site_server=$2
site=$3

script_name=late_content
# shellcheck source=../support/script_helpers.sh
source "$(dirname "$0")/../support/script_helpers.sh"

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" SHIBEI_RENDER_LOOPBACK_ONLY=1

# late: /late/ answers after 2 s; stalled: never.
"$site_server" --second-origin --stall-under /late/ --stall-for 2 "$site" >"$work/late.log" 2>&1 &
pids+=($!)
"$site_server" --stall-under /late/ "$site" >"$work/stalled.log" 2>&1 &
pids+=($!)
sites_started() {
    [ "$(grep -c '^http://' "$work/late.log")" = 2 ] && grep -q '^http://' "$work/stalled.log"
}
until_true 10 sites_started || fail "the sample sites did not start"
late=$(sed -n 1p "$work/late.log")
stalled=$(sed -n 1p "$work/stalled.log")

every="desc_1.jpg desc_2.jpg desc_3.jpg desc_4.jpg desc_end.jpg desc_more.jpg main_1.jpg main_2.jpg"
# name | address | the pictures saved
cases=(
    "top|$late/item.html|$every"
    "frame|$late/frame.html|$every"
    "stalled|$stalled/item.html|main_1.jpg main_2.jpg"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name address expected <<<"$case"
    mkdir "$work/$name"
    status=0
    "$cli" --render --layout flat --dir "$work/$name" "$address" >"$work/$name.log" 2>"$work/$name-err.log" ||
        status=$?
    [ "$status" = 0 ] || fail "$name: exit status $status"
    listed=$(sed 's|.*/||' "$work/$name.log" | sort | tr '\n' ' ')
    [ "$listed" = "$expected " ] || fail "$name: listed $listed"
    for picture in $expected; do
        cmp -s "$work/$name/$picture" "$site/img/$picture" || fail "$name: $picture was not saved whole"
    done
done
echo "late_content: passed"
