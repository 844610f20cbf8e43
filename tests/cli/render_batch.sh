#!/usr/bin/env bash
# render_batch.sh SHIBEI_CLI SITE_SERVER SAMPLE_FOLDER STATEMENT: many items in one web engine.
# Six of the sample shop's items with --pages 3 are saved each into its folder exactly as six
# runs one by one save them; --shop on the shop's list finds exactly its 30 items (none of the
# other shop's, each once, over a next link, a pager button and a list that grows as it is
# scrolled), and --list-only prints them and saves nothing; --limit stops after that many; a
# failing item among the others fails alone.
set -euo pipefail
cli=$1
site_server=$2
sample=$3
statement=$4

script_name=render_batch
# shellcheck source=../support/script_helpers.sh
source "$(dirname "$0")/../support/script_helpers.sh"

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" SHIBEI_RENDER_LOOPBACK_ONLY=1

"$site_server" "$sample" >"$work/site.log" 2>&1 &
pids+=($!)
site_started() { grep -q '^http://' "$work/site.log"; }
until_true 10 site_started || fail "the sample site did not start"
origin=$(sed -n 1p "$work/site.log")
address() { echo "$origin/shop/item.html?id=$1"; }
tree() { (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort); }

# same_folders A B: the same files, byte for byte, but item.json's time line.
same_folders() {
    [ "$(tree "$1")" = "$(tree "$2")" ] || return 1
    local file
    while read -r file; do
        if [[ $file == item.json || $file == */item.json ]]; then
            cmp -s <(grep -v '"time"' "$1/$file") <(grep -v '"time"' "$2/$file") || return 1
        else
            cmp -s "$1/$file" "$2/$file" || return 1
        fi
    done < <(tree "$1")
}

# Six items, three pages at once, against the same six one by one.
six=(700101 700102 700103 700104 700105 700106)
addresses=()
for id in "${six[@]}"; do
    addresses+=("$(address "$id")")
    run single 0 --pages 1 "$(address "$id")"
done
run together 0 --pages 3 --jobs 4 "${addresses[@]}"
# A run of many items keeps its sheet beside the folders; one item's run none.
[ -f "$work/together/items.csv" ] || fail "together: no items.csv"
[ ! -e "$work/single/items.csv" ] || fail "single: an items.csv for one item"
rm "$work/together/items.csv"
[ "$(find "$work/together" -mindepth 1 -maxdepth 1 -type d | wc -l)" = 6 ] ||
    fail "together: $(ls "$work/together" | tr '\n' ',')"
same_folders "$work/single" "$work/together" || fail "together is not one by one"
grep -qx 'items: 6 saved, 0 failed' "$work/together-err.log" || fail "together: no items line"

# On a terminal (60 columns): a progress line per item under way (rendering, collected, then its
# bar), each cut to the terminal's width in the middle of its address, so that the item's id stays
# in sight, and no bar left once the items have ended.
mkdir "$work/terminal"
script -qec "stty cols 60; '$cli' --render --pages 2 --dir '$work/terminal' $(address 700107) \
    $(address 700108) >/dev/null" "$work/terminal.typescript" >/dev/null 2>&1 ||
    fail "terminal: $(cat -v "$work/terminal.typescript")"
screen=$(tr '\r' '\n' <"$work/terminal.typescript" | sed 's/\x1b\[[0-9]*[AK]//g' | grep -v '^$')
progress=$(grep -E '^(rendering|collected|\[[# ]{30}\]) ' <<<"$screen")
grep -qE "^rendering  *(http://)?127\.0\.0" <<<"$progress" || fail "terminal: no rendering line"
grep -qE '^\[#{30}\] 100% ' <<<"$progress" || fail "terminal: no item's bar ended"
[ "$(awk '{ if (length($0) > most) most = length($0) } END { print most }' <<<"$progress")" = 59 ] ||
    fail "terminal: progress lines not cut to the terminal's width"
grep -q '^rendering  *127\.0\.0[^ ]*\.\.\.?id=700108$' <<<"$progress" ||
    fail "terminal: a cut line lost its item's id: $progress"
[ "$(grep -A1 -x 'items: 2 saved, 0 failed' <<<"$screen" | tail -n 1)" = \
    '13 saved, 0 already there, 0 failed, 0 stylesheets read' ] ||
    fail "terminal: $(cat -v "$work/terminal.typescript")"

# The shop's items, as the statement has them, in the list's order.
shop_items=$(awk -F'\t' '$2 == "saved" || $2 == "walled" || $2 == "failing" { print $1 }' "$statement" |
    sort -n | while read -r id; do address "$id"; done)
[ "$(echo "$shop_items" | wc -l)" = 30 ] || fail "the statement holds no shop of 30 items"
run listed 0 --shop --list-only "$origin/shop/list.html"
[ "$(cat "$work/listed.log")" = "$shop_items" ] || fail "listed: $(tr '\n' ' ' <"$work/listed.log")"
[ -z "$(tree "$work/listed")" ] || fail "--list-only saved $(tree "$work/listed")"
run limited 0 --shop -n --limit 14 "$origin/shop/list.html"
[ "$(cat "$work/limited.log")" = "$(echo "$shop_items" | head -n 14)" ] ||
    fail "limited: $(tr '\n' ' ' <"$work/limited.log")"

# The shop saved, four at a time, up to the failing item and past it: the first 27 (700127 is
# gone from the shop), each into its folder, the failing one alone failed.
run shop 1 --shop --limit 27 --pages 4 --jobs 4 "$origin/shop/list.html"
[ "$(find "$work/shop" -mindepth 1 -maxdepth 1 -type d | wc -l)" = 26 ] ||
    fail "shop: $(ls "$work/shop" | tr '\n' ',')"
grep -qx "failed: $(address 700127): no image found" "$work/shop-err.log" ||
    fail "shop: the failing item is not told"
grep -qx 'items: 26 saved, 1 failed' "$work/shop-err.log" || fail "shop: no items line"
for id in "${six[@]}"; do
    folder=$(awk -F'\t' -v id="$id" '$1 == id { print $3 }' "$statement")
    same_folders "$work/single/$folder" "$work/shop/$folder" ||
        fail "shop: $folder differs: $(diff -r "$work/single/$folder" "$work/shop/$folder" | head -n 8)"
done
echo "render_batch: passed"
