#!/usr/bin/env bash
# render.sh SHIBEI_CLI SITE_SERVER SAMPLE_FOLDER: `shibei-cli --render` through the real web engine,
# offscreen, on today's sample item page (a cookie wall, a gallery in a shadow root drawn from the
# page's data, query thumbnails, a video, colour swatches, a description that a request brings and
# one in a frame on a second origin, other items' pictures, the shop's header, a visit counter
# made by script), served on two ports of 127.0.0.1. With the session cookie: exactly the item's
# own pictures, flat, each once, the same bytes as the sample's; no other item's, no logo, no
# furniture, no counter. Without it: the login page, no file, the failed line and exit 1. Without
# its rendering module the program says so.
set -euo pipefail
cli=$1
site_server=$2
sample=$3

script_name=render
# shellcheck source=../support/script_helpers.sh
source "$(dirname "$0")/../support/script_helpers.sh"

# WebEngine wants a private runtime folder; the browser may reach 127.0.0.1 only.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" SHIBEI_RENDER_LOOPBACK_ONLY=1

"$site_server" --log --second-origin --cookie-wall /item.html "$sample" >"$work/site.log" 2>&1 &
pids+=($!)
site_started() { [ "$(grep -c '^http://' "$work/site.log")" = 2 ]; }
until_true 10 site_started || fail "the sample site did not start"
origin=$(sed -n 1p "$work/site.log")
second=$(sed -n 2p "$work/site.log")
item="$origin/item.html?id=600100200300"

# With the cookie of a logged-in browser.
mkdir "$work/in" "$work/out"
printf '127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tok\n' >"$work/cookies.txt"
status=0
"$cli" --render --layout flat --cookies "$work/cookies.txt" --dir "$work/in" "$item" \
    >"$work/in.log" 2>"$work/in-err.log" || status=$?
[ "$status" = 0 ] || fail "logged in: exit status $status"
# Flat, in page order: the gallery in its data's order, the video
# and its poster, the colours, the item's other pictures, the description. Left out: the shop's
# logo, banner and icons, the thumbnails (shown small), the frame's spacer, the pictures of the
# other items (a linked one, a recommended strip, the shop's grid); the counter and the preloaded
# picture that nothing shows are no pictures of the page.
expected="main_1.jpg main_2.jpg main_3.jpg main_4.jpg item_video.mp4 video_poster.jpg sku_red.jpg
sku_blue.jpg item_banner.jpg item_tag.png size_chart.jpg detail_1.jpg detail_2.jpg desc_4.jpg
desc_5.jpg desc_1.jpg desc_2.jpg desc_3.jpg"
listed=$(sed 's|.*/||' "$work/in.log" | tr '\n' ' ')
[ "$listed" = "$(echo $expected) " ] || fail "logged in: listed $listed"
grep -q "^$second/img/desc_1.jpg\$" "$work/in.log" || fail "the description's images are not its origin's"
for name in $expected; do
    cmp -s "$work/in/$name" "$sample/img/$name" || fail "$name was not saved whole at full size"
done
[ "$(ls "$work/in" | wc -l)" = 18 ] || fail "logged in: saved $(ls "$work/in" | tr '\n' ' ')"
grep -q '^18 saved, 0 already there, 0 failed' "$work/in-err.log" || fail "logged in: no summary"
# The page did make the requests that the list leaves out.
for made in '/v.gif?page=item' '/img/preload_hero.jpg' '/img/rec_1.jpg' '/img/shop_1.jpg'; do
    grep -qF "$made" "$work/site.log" || fail "the page never asked for $made"
done

# Anonymous: the item page answers with the login page.
status=0
"$cli" --render --dir "$work/out" "$item" >"$work/out.log" 2>"$work/out-err.log" || status=$?
[ "$status" = 1 ] || fail "anonymous: exit status $status"
[ -z "$(ls "$work/out")" ] || fail "anonymous: saved $(ls "$work/out" | tr '\n' ' ')"
grep -qxF "failed: $item: no image found (login page)" "$work/out-err.log" ||
    fail "anonymous: no failed line"
# A program whose rendering module is missing says so, tries no address and exits 1.
mkdir "$work/alone"
cp "$cli" "$work/alone/shibei-cli"
status=0
"$work/alone/shibei-cli" --render --dir "$work/out" "$item" >"$work/alone.log" 2>&1 ||
    status=$?
[ "$status" = 1 ] || fail "without the module: exit status $status"
grep -qx 'shibei-cli: --render: cannot find shibei-offscreen.so' "$work/alone.log" ||
    fail "without the module: $(cat "$work/alone.log")"
echo "render: passed"
