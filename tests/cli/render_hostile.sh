#!/usr/bin/env bash
# render_hostile.sh SHIBEI_CLI SITE_SERVER FIXTURE_FOLDER: pages that would hold or abuse a
# rendered job without a window, through the real web engine, offscreen. A page that asks every
# kind of question (alert, confirm, prompt, a question before unloading), opens 2,000 windows and
# asks for the reader's position is answered at once and saved; a page whose console forges the
# program's own lines with terminal controls, and whose broken picture makes a decoder complain,
# says nothing on our stderr (with SHIBEI_RENDER_LOG=1 its lines come escaped); a page whose
# tracking pixel never answers is saved as it stood at its shortened bound, with a note; a shop
# list that grows for ever as it is scrolled is walked up to its bound and told in a note; a shop
# list drawn by a script a moment after its load, with other items in a region named in pinyin
# and one more behind 加载更多, gives exactly its own three items. An item page that goes to
# another item's page (a script on its first scroll, a 302; the page it goes to slow to come) is
# saved as the item it ended on, with a note, and once for the two addresses; a gallery that a
# timer draws up to 2 s after the load is saved whole; a page whose script eats memory without end loses its renderer at its script heap
# bound (set low here) and fails at once with that reason, while the page beside it is saved.
set -euo pipefail
cli=$1
site_server=$2
fixture=$3

script_name=render_hostile
# shellcheck source=../support/script_helpers.sh
source "$(dirname "$0")/../support/script_helpers.sh"
# What a run left in its folder, but the sheet of its items that a run of several writes.
listed() { ls "$1" | grep -vx items.csv; }

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" SHIBEI_RENDER_LOOPBACK_ONLY=1
# One page has 9 s in all here (60 s in use): the load wait is 3 s.
export SHIBEI_RENDER_PAGE_BOUND_MS=9000

"$site_server" --stall-under /stall/ --redirect /item/300000003.html=/item/200000002.html \
    --delay /item/200000002.html=1500 "$fixture" >"$work/site.log" 2>&1 &
pids+=($!)
site_started() { grep -q '^http://' "$work/site.log"; }
until_true 10 site_started || fail "the site did not start"
origin=$(sed -n 1p "$work/site.log")

# render NAME PAGE: the job, flat, into $work/NAME; its exit status in $status.
render() {
    mkdir -p "$work/$1"
    status=0
    "$cli" --render --layout flat --dir "$work/$1" "$origin/$2" >"$work/$1.log" \
        2>"$work/$1-err.log" || status=$?
}

render dialogs dialogs.html
[ "$status" = 0 ] || fail "dialogs: exit status $status"
[ "$(listed "$work/dialogs" | tr '\n' ' ')" = "a.jpg b.jpg " ] || fail "dialogs: saved $(ls "$work/dialogs")"

render console console.html
[ "$status" = 0 ] || fail "console: exit status $status"
[ "$(listed "$work/console")" = a.jpg ] || fail "console: saved $(ls "$work/console")"
[ "$(cat "$work/console-err.log")" = "1 saved, 0 already there, 0 failed, 0 stylesheets read" ] ||
    fail "console: stderr holds more than the summary"
SHIBEI_RENDER_LOG=1 render console-log console.html
grep -qF 'page console: %1B[31mfailed: http://forged/x.jpg: HTTP 404%0A99 saved' \
    "$work/console-log-err.log" || fail "console: no escaped line with SHIBEI_RENDER_LOG=1"
grep -qF 'page console: plain %C2%9B31m note' "$work/console-log-err.log" ||
    fail "console: a C1 control passed"
if grep -q $'\e' "$work/console-log-err.log"; then
    fail "console: an escape byte reached stderr"
fi

render stalled stalled.html
[ "$status" = 0 ] || fail "stalled: exit status $status"
[ "$(listed "$work/stalled" | tr '\n' ' ')" = "a.jpg b.jpg c.jpg " ] || fail "stalled: saved $(ls "$work/stalled")"
grep -qF "note: $origin/stalled.html: the page had not finished loading" "$work/stalled-err.log" ||
    fail "stalled: no note"
status=0
"$cli" --shop --list-only "$origin/endless_list.html" >"$work/endless.log" 2>"$work/endless-err.log" ||
    status=$?
[ "$status" = 0 ] || fail "endless: exit status $status"
[ "$(wc -l <"$work/endless.log")" -gt 20 ] || fail "endless: $(wc -l <"$work/endless.log") items"
[ "$(sort -u "$work/endless.log" | wc -l)" = "$(wc -l <"$work/endless.log")" ] ||
    fail "endless: an item twice"
grep -qF "note: $origin/endless_list.html: list page 1 went on past its time" \
    "$work/endless-err.log" || fail "endless: no note"

status=0
"$cli" --shop --list-only "$origin/late_list.html" >"$work/late.log" 2>"$work/late-err.log" ||
    status=$?
[ "$status" = 0 ] || fail "late list: exit status $status"
[ "$(cat "$work/late.log")" = "$(printf '%s/goods/detail.htm?id=%s\n' "$origin" 880000001 \
    "$origin" 880000002 "$origin" 880000003)" ] || fail "late list: $(tr '\n' ' ' <"$work/late.log")"
# Both addresses end on item 200000002: one folder, under its id and title, with its own two
# pictures (not the asked page's a.jpg).
mkdir "$work/moved" "$work/hog"
status=0
"$cli" --render --pages 1 --dir "$work/moved" "$origin/item/100000001.html" \
    "$origin/item/300000003.html" >"$work/moved.log" 2>"$work/moved-err.log" || status=$?
[ "$status" = 0 ] || fail "moved: exit status $status"
[ "$(listed "$work/moved")" = "200000002 landed item" ] ||
    fail "moved: folders $(ls "$work/moved")"
[ "$(cd "$work/moved/200000002 landed item" && cat -- */*.jpg | md5sum)" = \
    "$(cat "$fixture/img/d.jpg" "$fixture/img/e.jpg" | md5sum)" ] || fail "moved: other pictures"
for asked in 100000001 300000003; do
    grep -qxF "note: $origin/item/$asked.html went to item 200000002" "$work/moved-err.log" ||
        fail "moved: no note for $asked"
done
grep -qF "note: $origin/item/300000003.html: the same item as $origin/item/100000001.html" \
    "$work/moved-err.log" || fail "moved: not told as the same item"

for page in late_gallery late_gallery_more; do
    render "$page" "$page.html"
    [ "$status" = 0 ] || fail "$page: exit status $status"
    [ "$(listed "$work/$page" | tr '\n' ' ')" = "a.jpg b.jpg c.jpg d.jpg e.jpg " ] ||
        fail "$page: saved $(ls "$work/$page")"
done

status=0
SHIBEI_RENDER_SCRIPT_MEMORY_MB=48 "$cli" --render --pages 2 --layout flat --dir "$work/hog" \
    "$origin/memory_hog.html" "$origin/dialogs.html" >"$work/hog.log" 2>"$work/hog-err.log" ||
    status=$?
[ "$status" = 1 ] || fail "memory hog: exit status $status"
grep -qxF "failed: $origin/memory_hog.html: the page's renderer ended (crashed or out of memory)" \
    "$work/hog-err.log" || fail "memory hog: $(grep memory_hog "$work/hog-err.log")"
[ "$(listed "$work/hog" | tr '\n' ' ')" = "a.jpg b.jpg " ] || fail "memory hog: saved $(ls "$work/hog")"
echo "render_hostile: passed"
