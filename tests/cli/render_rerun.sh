#!/usr/bin/env bash
# render_rerun.sh SHIBEI_CLI SITE_SERVER SAMPLE_FOLDER: the same items again. A run of items
# whose folders are complete shows none of their pages (the site is never asked for them) and
# says so; an item whose file was deleted or changed is saved again; --refresh saves every one;
# items.csv beside the folders says what came of each item, a title with a comma and a quote
# quoted as a spreadsheet reads it. The shop's list leads to the same items: none shown.
set -euo pipefail
cli=$1
site_server=$2
sample=$3

script_name=render_rerun
# shellcheck source=../support/script_helpers.sh
source "$(dirname "$0")/../support/script_helpers.sh"

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" SHIBEI_RENDER_LOOPBACK_ONLY=1

# The sample site with one title that a spreadsheet must have quoted: 700103's (items.js is
# GBK; the inserted text is ASCII).
cp -r "$sample" "$work/site"
sed -i 's/^"700103": {"title": "/"700103": {"title": "Wide, \\"easy\\" /' "$work/site/shop/items.js"
grep -q 'Wide, \\"easy\\"' "$work/site/shop/items.js" || fail "the title was not changed"
"$site_server" --log "$work/site" >"$work/site.log" 2>&1 &
pids+=($!)
site_started() { grep -q '^http://' "$work/site.log"; }
until_true 10 site_started || fail "the sample site did not start"
origin=$(sed -n 1p "$work/site.log")
address() { echo "$origin/shop/item.html?id=$1"; }
items=("$(address 700101)" "$(address 700102)" "$(address 700103)")
folder_of() { find "$work/items" -mindepth 1 -maxdepth 1 -type d -name "$1 *" -printf '%f\n'; }
# asked_since LINE ID: the site's log past LINE asks for the item page of ID.
asked_since() { tail -n "+$(($1 + 1))" "$work/site.log" | grep -q "^/shop/item.html?id=$2\$"; }
# again NAME STATUS ARGS...: the items into the one folder once more; NAME's logs as run's.
again() {
    local name=$1 expected=$2 status=0
    shift 2
    "$cli" --render --dir "$work/items" "$@" "${items[@]}" >"$work/$name.log" \
        2>"$work/$name-err.log" || status=$?
    [ "$status" = "$expected" ] || fail "$name: exit status $status"
}

run items 0 --pages 3 "${items[@]}"
grep -qx 'items: 3 saved, 0 failed' "$work/items-err.log" || fail "first: no items line"
sheet="$work/items/items.csv"
[ "$(head -c 3 "$sheet" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "items.csv: no BOM"
[ "$(sed -n 1p "$sheet" | tail -c +4)" = $'商品ID,标题,价格,主图,颜色,详情,其他,文件夹,地址,状态,原因\r' ] ||
    fail "items.csv: header $(sed -n 1p "$sheet")"
[ "$(wc -l <"$sheet")" = 4 ] || fail "items.csv: $(cat "$sheet")"
first=$(folder_of 700101)
grep -qxF "700101,亚麻短袖衬衫,129.00,3,2,2,0,$first,$(address 700101),saved,"$'\r' "$sheet" ||
    fail "items.csv: 700101's row: $(cat "$sheet")"
title3=$(iconv -f gb18030 -t utf-8 "$work/site/shop/items.js" | sed -n 's/^"700103": {"title": "\(.*\)", "price".*/\1/p' | sed 's/\\"/"/g')
grep -qF "700103,\"${title3//\"/\"\"}\",139.00," "$sheet" || fail "items.csv: 700103's title not quoted: $(cat "$sheet")"

# Again: nothing shown, nothing saved, each item told.
mark=$(wc -l <"$work/site.log")
again second 0 --pages 3
for id in 700101 700102 700103; do
    ! asked_since "$mark" "$id" || fail "second: the page of $id was shown again"
    grep -qxF "already complete: $(address "$id") -> $(folder_of "$id")" "$work/second-err.log" ||
        fail "second: $id not told as already complete"
done
grep -qx 'items: 0 saved, 0 failed, 3 already complete' "$work/second-err.log" ||
    fail "second: no items line"
grep -qxF "700101,亚麻短袖衬衫,129.00,3,2,2,0,$first,$(address 700101),already complete,"$'\r' \
    "$sheet" || fail "second: items.csv: $(cat "$sheet")"

# The shop's list leads to the same first three items: none of them shown either.
mark=$(wc -l <"$work/site.log")
"$cli" --shop --limit 3 --dir "$work/items" "$origin/shop/list.html" >"$work/shop.log" \
    2>"$work/shop-err.log" || fail "shop: exit status $?"
for id in 700101 700102 700103; do
    ! asked_since "$mark" "$id" || fail "shop: the page of $id was shown again"
done
grep -qx 'items: 0 saved, 0 failed, 3 already complete' "$work/shop-err.log" ||
    fail "shop: no items line"
[ "$(grep -c ',already complete,' "$sheet")" = 3 ] || fail "shop: items.csv: $(cat "$sheet")"
[ "$(wc -l <"$sheet")" = 4 ] || fail "shop: items.csv rows: $(cat "$sheet")"

# A picture deleted, another changed: those two items are saved again, the third left be.
second=$(folder_of 700102)
rm "$work/items/$first/主图/01.jpg"
printf 'x' >>"$work/items/$second/详情/01.jpg"
mark=$(wc -l <"$work/site.log")
again third 0 --pages 3
asked_since "$mark" 700101 || fail "third: 700101 (a file gone) not shown again"
asked_since "$mark" 700102 || fail "third: 700102 (a file changed) not shown again"
! asked_since "$mark" 700103 || fail "third: 700103 shown again"
grep -qx 'items: 2 saved, 0 failed, 1 already complete' "$work/third-err.log" ||
    fail "third: no items line"
[ -f "$work/items/$first/主图/01.jpg" ] || fail "third: 主图/01.jpg not saved again"

# --refresh: every item shown and saved as before.
mark=$(wc -l <"$work/site.log")
again refreshed 0 --refresh --pages 3
for id in 700101 700102 700103; do
    asked_since "$mark" "$id" || fail "refreshed: the page of $id was not shown"
done
grep -qx 'items: 3 saved, 0 failed' "$work/refreshed-err.log" || fail "refreshed: no items line"
[ "$(grep -c ',saved,' "$sheet")" = 3 ] || fail "refreshed: items.csv: $(cat "$sheet")"
echo "render_rerun: passed"
