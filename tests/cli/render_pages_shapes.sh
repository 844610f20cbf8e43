#!/usr/bin/env bash
# render_pages_shapes.sh SHIBEI_CLI SITE_SERVER SAMPLES STATEMENTS PAGE...: `shibei-cli --render`
# through the real web engine, offscreen, on the sample item pages of other shapes
# (SAMPLES/PAGE: mobile, offer, market, trial), each against the item folder that its statement
# (STATEMENTS/PAGE-page.txt, made by tools/sample-site/make_pages.py) says a seller expects.
#
# A seller's checks, each counted: the folder is "<id> <title>"; each wanted picture is there,
# in its role, order and name, byte for byte the sample's (the video and its poster too); the
# folder holds nothing else; nothing of other items was saved anywhere; item.json's id; its
# title; the same job again saves nothing, finds every picture already there and changes no
# byte. Each page prints "PAGE: N of M checks held" and the checks that did not; the script
# fails when one did not.
set -euo pipefail
cli=$1
site_server=$2
samples=$3
statements=$4
shift 4

script_name=render_pages_shapes
# shellcheck source=../support/script_helpers.sh
source "$(dirname "$0")/../support/script_helpers.sh"

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" SHIBEI_RENDER_LOOPBACK_ONLY=1

# tree FOLDER: every file below FOLDER, one a line, in byte order.
tree() { (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort); }
# digests FOLDER: every file below FOLDER with its digest.
digests() { (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0r sha256sum); }

# check PAGE: one page against its statement; prints its score, returns 1 when a check failed.
check() {
    local page=$1 statement=$statements/$1-page.txt
    local address="" site="" id="" title="" kind a b
    local -a paths=() pictures=() unwanted=()
    while IFS=$'\t' read -r kind a b; do
        case $kind in
        address) address=$a ;;
        site) site=$a ;;
        id) id=$a ;;
        title) title=$a ;;
        file) paths+=("$a") && pictures+=("$b") ;;
        other) unwanted+=("$a") ;;
        esac
    done < <(grep -v '^#' "$statement")

    local log=$work/$page-site.log
    # shellcheck disable=SC2086 # the statement's site options are words
    "$site_server" $site "$samples/$page" >"$log" 2>&1 &
    pids+=($!)
    site_started() { grep -q '^http://' "$log"; }
    until_true 10 site_started || fail "$page: the sample site did not start"
    local origin
    origin=$(sed -n 1p "$log")

    local dir=$work/$page folder=$id\ $title status=0
    mkdir "$dir"
    "$cli" --render --dir "$dir" "$origin$address" >"$work/$page-1.log" 2>"$work/$page-1-err.log" ||
        status=$?
    [ "$status" = 0 ] || echo "$page: exit status $status"

    local held=0 total=0
    local -a missed=()
    tally() { # HELD WHAT
        total=$((total + 1))
        if [ "$1" = 1 ]; then held=$((held + 1)); else missed+=("$2"); fi
    }
    # The pictures are looked for in the folder the job made when it named it otherwise, so
    # that a wrong title does not hide which roles held.
    local item=$dir/$folder
    if [ ! -d "$item" ] && [ "$(find "$dir" -mindepth 1 -maxdepth 1 -type d | wc -l)" = 1 ]; then
        item=$(find "$dir" -mindepth 1 -maxdepth 1 -type d)
    fi
    tally "$([ -d "$dir/$folder" ] && echo 1)" "the folder is \"$folder\" (saved: $(find "$dir" -mindepth 1 -maxdepth 1 -printf '%f|'))"
    local i
    for i in "${!paths[@]}"; do
        tally "$(cmp -s "$item/${paths[$i]}" "$samples/$page/${pictures[$i]}" && echo 1)" \
            "${paths[$i]} holds ${pictures[$i]}"
    done
    local expected saved
    expected=$( (printf '%s\n' "${paths[@]}"; echo item.json) | LC_ALL=C sort)
    saved=$(tree "$item" 2>/dev/null || true)
    tally "$([ "$saved" = "$expected" ] && echo 1)" \
        "the folder holds nothing else: $(comm -13 <(echo "$expected") <(echo "$saved") | tr '\n' '|')"
    local others="" digest everything
    everything=$(digests "$dir")
    for picture in "${unwanted[@]}"; do
        digest=$(sha256sum <"$samples/$page/$picture" | cut -d' ' -f1)
        if grep -q "^$digest " <<<"$everything"; then others+="$picture "; fi
    done
    tally "$([ -z "$others" ] && echo 1)" "nothing of other items: saved $others"
    tally "$(grep -qF "\"id\": \"$id\"" "$item/item.json" 2>/dev/null && echo 1)" \
        "item.json's id is $id ($(grep -m1 '"id"' "$item/item.json" 2>/dev/null || echo none))"
    tally "$(grep -qF "\"title\": \"$title\"" "$item/item.json" 2>/dev/null && echo 1)" \
        "item.json's title is $title ($(grep -m1 '"title"' "$item/item.json" 2>/dev/null || echo none))"

    # Again: nothing new, nothing rewritten.
    local before summary
    before=$(digests "$dir")
    "$cli" --render --dir "$dir" "$origin$address" >"$work/$page-2.log" 2>"$work/$page-2-err.log" || true
    summary=$(tail -n 1 "$work/$page-2-err.log")
    tally "$([[ $summary == "0 saved, ${#paths[@]} already there, 0 failed"* ]] &&
        [ "$(digests "$dir")" = "$before" ] && echo 1)" \
        "again: 0 saved, ${#paths[@]} already there, nothing changed ($summary)"

    echo "$page: $held of $total checks held"
    for i in "${missed[@]}"; do
        echo "$page:   not held: $i"
    done
    [ "$held" = "$total" ]
}

failed=()
for page in "$@"; do
    check "$page" || failed+=("$page")
done
[ ${#failed[@]} = 0 ] || fail "${failed[*]}: not the item folders their statements say"
echo "render_pages_shapes: passed"
