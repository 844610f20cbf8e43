#!/usr/bin/env bash
# render_item.sh SHIBEI_CLI SITE_SERVER SAMPLE_FOLDER: `shibei-cli --render` through the real web
# engine, offscreen, on today's sample item page, saving the item as a seller reuses it: its own
# pictures in its item folder by role, numbered in page order, byte for byte the sample's, with
# item.json; nothing of the other items (but with --others, in their own folder); --min-size and
# --long-image; the same job again saves nothing and changes nothing; the classic job on the same
# page is as it was.
set -euo pipefail
cli=$1
site_server=$2
sample=$3

script_name=render_item
# shellcheck source=../support/script_helpers.sh
source "$(dirname "$0")/../support/script_helpers.sh"

# WebEngine wants a private runtime folder; the browser may reach 127.0.0.1 only.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" SHIBEI_RENDER_LOOPBACK_ONLY=1

"$site_server" --second-origin --cookie-wall /item.html "$sample" >"$work/site.log" 2>&1 &
pids+=($!)
site_started() { [ "$(grep -c '^http://' "$work/site.log")" = 2 ]; }
until_true 10 site_started || fail "the sample site did not start"
origin=$(sed -n 1p "$work/site.log")
second=$(sed -n 2p "$work/site.log")
item="$origin/item.html?id=600100200300"
printf '127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tok\n' >"$work/cookies.txt"
top="600100200300 拾贝示范 夏季棉麻连衣裙"

# render NAME ARGUMENTS...: the job into $work/NAME, its output in NAME.log and NAME-err.log.
render() {
    local name=$1
    shift
    mkdir -p "$work/$name"
    local status=0
    "$cli" --render --cookies "$work/cookies.txt" --dir "$work/$name" "$@" "$item" \
        >"$work/$name.log" 2>"$work/$name-err.log" || status=$?
    [ "$status" = 0 ] || fail "$name: exit status $status"
}

# tree FOLDER: every file below FOLDER, one a line, in byte order.
tree() {
    (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort)
}

# check_files FOLDER LINES: each line "PATH SAMPLE_FILE": the file holds exactly the sample's
# bytes; the folder holds these files and item.json, nothing else.
check_files() {
    local folder=$1 lines=$2 expected
    expected=$( (echo "$lines" | cut -d' ' -f1 | sed 's/|/ /g'; echo "$top/item.json") | LC_ALL=C sort)
    [ "$(tree "$folder")" = "$expected" ] || fail "saved: $(tree "$folder" | tr '\n' ',')"
    while read -r path source; do
        cmp -s "$folder/${path//|/ }" "$sample/$source" || fail "${path//|/ } is not $source"
    done <<<"$lines"
}

# The item by role ("|" stands for a space in a path).
roles="$top/主图/01.jpg img/main_1.jpg
$top/主图/02.jpg img/main_2.jpg
$top/主图/03.jpg img/main_3.jpg
$top/主图/04.jpg img/main_4.jpg
$top/颜色/01|红色.jpg img/sku_red.jpg
$top/颜色/02|蓝色、深蓝.jpg img/sku_blue.jpg
$top/详情/01.jpg img/detail_1.jpg
$top/详情/02.jpg img/detail_2.jpg
$top/详情/03.jpg img/desc_4.jpg
$top/详情/04.jpg img/desc_5.jpg
$top/详情/05.jpg img/desc_1.jpg
$top/详情/06.jpg img/desc_2.jpg
$top/详情/07.jpg img/desc_3.jpg
$top/视频/主图视频.mp4 img/item_video.mp4
$top/视频/封面.jpg img/video_poster.jpg
$top/其他/01.jpg img/item_banner.jpg
$top/其他/02.png img/item_tag.png
$top/其他/03.jpg img/size_chart.jpg"
# spaces_in_paths LINES: the spaces of the paths as "|", the one before the sample's file kept.
spaces_in_paths() {
    local lines=${1// /|}
    echo "${lines//|img\// img/}"
}
roles=$(spaces_in_paths "$roles")

render roles
check_files "$work/roles" "$roles"
grep -q '^18 saved, 0 already there, 0 failed' "$work/roles-err.log" || fail "roles: no summary"
grep -q "^$second/img/desc_1.jpg\$" "$work/roles.log" || fail "the frame's pictures are not its origin's"

# item.json: the item, each file with its role, source, size and digest, and what was left out.
record="$work/roles/$top/item.json"
for line in "\"address\": \"$item\"" '"id": "600100200300"' '"title": "拾贝示范 夏季棉麻连衣裙"' \
    "{\"path\": \"颜色/02 蓝色、深蓝.jpg\", \"role\": \"colour\", \"role_from\": \"data\", \"colours\": [\"蓝色\", \"深蓝\"], \"source\": \"$origin/img/sku_blue.jpg\", \"bytes\": $(stat -c %s "$sample/img/sku_blue.jpg"), " \
    "{\"path\": \"视频/主图视频.mp4\", \"role\": \"video\", \"role_from\": \"page\", \"source\": \"$origin/img/item_video.mp4\"" \
    "{\"source\": \"$origin/img/logo.png\", \"reason\": \"logo\"}" \
    "{\"source\": \"$origin/img/shop_banner.jpg\", \"reason\": \"logo\"}" \
    "{\"source\": \"$origin/img/rec_1.jpg\", \"reason\": \"other item\"}" \
    "{\"source\": \"$second/img/spacer.gif\", \"reason\": \"furniture\"}"; do
    grep -qF "$line" "$record" || fail "item.json lacks: $line"
done
while read -r path source; do
    path=${path//|/ }
    digest=$(sha256sum "$sample/$source" | cut -d' ' -f1)
    grep -qF "\"path\": \"${path#"$top"/}\"" "$record" || fail "item.json lacks ${path#"$top"/}"
    grep -F "\"path\": \"${path#"$top"/}\"" "$record" | grep -qF "\"sha256\": \"$digest\"" ||
        fail "item.json: wrong digest of ${path#"$top"/}"
done <<<"$roles"
[ "$(grep -c '"reason": "other item"' "$record")" = 8 ] || fail "item.json: other items"
if grep -qE '/(rec|shop|match)_[0-9]' "$work/roles.log"; then
    fail "another item's picture was saved"
fi

# Again: nothing new, nothing overwritten, item.json as it was.
cp "$record" "$work/record-before"
before=$(stat -c %Y "$record")
render roles
grep -q '^0 saved, 18 already there, 0 failed' "$work/roles-err.log" || fail "again: $(cat "$work/roles-err.log")"
cmp -s "$record" "$work/record-before" || fail "again: item.json changed"
[ "$(stat -c %Y "$record")" = "$before" ] || fail "again: item.json was written again"
check_files "$work/roles" "$roles"

# A run killed mid-picture left its temporaries in the item folder and a role folder: the next
# run into the folder sweeps them (check_files sees every file).
dead=$(sh -c 'echo $$')
: >"$work/roles/$top/主图/.shibei-$dead-1-2.part"
: >"$work/roles/$top/.shibei-$dead-3-4.part"
render roles
check_files "$work/roles" "$roles"

# Filesystems that run full or take nothing, as root (a small tmpfs): item.json that finds the
# disk full is a failure that is told; a folder that takes no file is said before any fetch.
if [ "$(id -u)" = 0 ]; then
    # Exactly the pages of the pictures: they fit, item.json does not.
    bytes=0
    while read -r size; do
        bytes=$((bytes + (size + 4095) / 4096 * 4096))
    done < <(find "$work/roles/$top" -type f ! -name item.json -printf '%s\n')
    mkdir "$work/full" "$work/readonly"
    if mount -t tmpfs -o "size=$bytes" tmpfs "$work/full" 2>/dev/null; then
        status=0
        "$cli" --render --cookies "$work/cookies.txt" --dir "$work/full" "$item" \
            >"$work/full.log" 2>"$work/full-err.log" || status=$?
        saved=$(tree "$work/full")
        umount "$work/full"
        [ "$status" = 1 ] || fail "full disk: exit status $status"
        grep -qxF "failed: $item: item.json: disk full" "$work/full-err.log" ||
            fail "full disk: $(cat "$work/full-err.log")"
        [ "$saved" = "$(echo "$roles" | cut -d' ' -f1 | sed 's/|/ /g' | LC_ALL=C sort)" ] ||
            fail "full disk: saved $(echo "$saved" | tr '\n' ',')"
    fi
    if mount -t tmpfs -o ro,size=64k tmpfs "$work/readonly" 2>/dev/null; then
        status=0
        "$cli" --render --dir "$work/readonly" "$item" >"$work/readonly.log" \
            2>"$work/readonly-err.log" || status=$?
        umount "$work/readonly"
        [ "$status" = 2 ] || fail "read-only folder: exit status $status"
        [ "$(cat "$work/readonly-err.log")" = "shibei-cli: folder not writable: $work/readonly" ] ||
            fail "read-only folder: $(cat "$work/readonly-err.log")"
        [ ! -s "$work/readonly.log" ] || fail "read-only folder: printed $(cat "$work/readonly.log")"
    fi
fi

# The item's id from its id parameter, never from a tracking parameter's number.
item="$origin/item.html?item_id=600100200300&spm=a1z10.1234567"
render tracked
[ "$(ls "$work/tracked")" = "$top" ] || fail "tracked: the folder is $(ls "$work/tracked")"
grep -qF '"id": "600100200300"' "$work/tracked/$top/item.json" || fail "tracked: item.json's id"
item="$origin/item.html?id=600100200300"

# --others: the other items' pictures too, in their own folder, in page order.
others="$roles"
n=0
for source in match_1 rec_1 rec_2 rec_3 shop_1 shop_2 shop_3 shop_4; do
    n=$((n + 1))
    others+=$'\n'"$top/其他商品/0$n.jpg img/$source.jpg"
done
render others --others
check_files "$work/others" "$(spaces_in_paths "$others")"

# --min-size 220: the item's pictures under 220 px on a side are left out (the banner is 200 px
# high, the tag 60); the gallery and the colours keep their place.
render small --min-size 220
check_files "$work/small" "$(echo "$roles" | grep -v -e item_banner -e item_tag | sed "s|其他/03.jpg|其他/01.jpg|")"
[ "$(grep -c '"reason": "too small"' "$work/small/$top/item.json")" = 2 ] || fail "min size: item.json"

# --long-image: the description at its common width of 750 px, the one of 600 scaled to it.
render long --long-image
long="$work/long/$top/详情/长图.jpg"
[ -f "$long" ] || fail "no long picture: $(tree "$work/long" | tr '\n' ',')"
height=0
for source in detail_1 detail_2 desc_4 desc_5 desc_1 desc_2 desc_3; do
    read -r w h < <(identify -format '%w %h\n' "$sample/img/$source.jpg")
    height=$((height + (h * 750 + w / 2) / w))
done
[ "$(identify -format '%wx%h' "$long")" = "750x$height" ] || fail "long picture: $(identify "$long")"
# item.json lists it after the pictures, by its own bytes and size.
grep -qF "{\"path\": \"详情/长图.jpg\", \"role\": \"long image\", \"bytes\": $(stat -c %s "$long"), \"width\": 750, \"height\": $height, \"sha256\": \"$(sha256sum "$long" | cut -d' ' -f1)\"}" \
    "$work/long/$top/item.json" || fail "long picture: not in item.json: $(grep 长图 "$work/long/$top/item.json")"
# Its first rows are the first picture's, its last rows the last picture's.
rows_differ() { # LONG_Y PICTURE PICTURE_Y: pixels of 10 rows that differ by over 15 %
    convert "$long" -crop "750x10+0+$1" +repage "$work/a.png"
    convert "$sample/img/$2.jpg" -resize 750x -crop "750x10+0+$3" +repage "$work/b.png"
    compare -metric AE -fuzz 15% "$work/a.png" "$work/b.png" null: 2>&1 || true
}
first=$(rows_differ 0 detail_1 0)
last=$(rows_differ $((height - 10)) desc_3 390)
[ "${first%.*}" -lt 375 ] || fail "long picture: its first rows are not detail_1's ($first differ)"
[ "${last%.*}" -lt 375 ] || fail "long picture: its last rows are not desc_3's ($last differ)"

# The classic job on the same page is as it was: this page names its pictures only to scripts.
mkdir "$work/classic"
status=0
"$cli" --cookies "$work/cookies.txt" --dir "$work/classic" "$item" >"$work/classic.log" \
    2>"$work/classic-err.log" || status=$?
[ "$status" = 0 ] || fail "classic: exit status $status"
[ -z "$(ls -A "$work/classic")" ] || fail "classic: saved $(ls -A "$work/classic")"
grep -qF "note: $item: no image found" "$work/classic-err.log" || fail "classic: no note"
echo "render_item: passed"
