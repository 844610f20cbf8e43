#!/usr/bin/env bash
# sample_shop_check.sh SHIBEI_CLI SITE_SERVER SAMPLE_FOLDER STATEMENT [all]: the sample shop below
# SAMPLE_FOLDER/shop is what STATEMENT (tests/data/sample-shop.txt) says of it, through
# `shibei-cli --render` on its one item page: an item that saves gets exactly its folder, each
# file byte for byte the shop's picture, and item.json; a walled item so only with the cookie,
# and without it nothing but "no image found (login page)"; the failing item "no image found".
# One item of each kind; with "all", every item of the statement, the other shop's too (their
# folders by name), as after a change to the shop's table.
set -euo pipefail
cli=$1
site_server=$2
sample=$3
statement=$4
every=${5:-}

script_name=sample_shop_check
# shellcheck source=../support/script_helpers.sh
source "$(dirname "$0")/../support/script_helpers.sh"

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" SHIBEI_RENDER_LOOPBACK_ONLY=1

# The statement's lines by kind; the files of an item as "PATH=SAMPLE" lines.
declare -A kind_of folder_of files_of
ids=()
while IFS=$'\t' read -r id kind folder rest; do
    [[ -z $id || $id == \#* ]] && continue
    kind_of[$id]=$kind
    folder_of[$id]=$folder
    files_of[$id]=${rest//$'\t'/$'\n'}
    ids+=("$id")
done <"$statement"

first_of() { # KIND: the statement's first item of that kind
    local id
    for id in "${ids[@]}"; do
        [ "${kind_of[$id]}" = "$1" ] && echo "$id" && return
    done
    fail "the statement names no $1 item"
}
if [ "$every" = all ]; then
    chosen=("${ids[@]}")
else
    chosen=("$(first_of saved)" "$(first_of walled)" "$(first_of failing)")
fi

walls=()
for id in "${ids[@]}"; do
    [ "${kind_of[$id]}" = walled ] && walls+=(--cookie-wall "/shop/item.html?id=$id")
done
"$site_server" "${walls[@]}" "$sample" >"$work/site.log" 2>&1 &
pids+=($!)
site_started() { grep -q '^http://' "$work/site.log"; }
until_true 10 site_started || fail "the sample site did not start"
origin=$(sed -n 1p "$work/site.log")
printf '127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tok\n' >"$work/cookies.txt"

# render NAME STATUS ARGUMENTS...: one job on ARGUMENTS into $work/NAME, which must end with
# STATUS; its output in NAME.log and NAME-err.log.
render() {
    local name=$1 expected=$2 status=0
    shift 2
    mkdir "$work/$name"
    "$cli" --render --dir "$work/$name" "$@" >"$work/$name.log" 2>"$work/$name-err.log" ||
        status=$?
    [ "$status" = "$expected" ] || fail "$name: exit status $status"
}
address() { echo "$origin/shop/item.html?id=$1"; }
# The item folders' files (items.csv, the run's sheet, is checked elsewhere).
tree() { (cd "$1" && find . -type f ! -path ./items.csv -printf '%P\n' | LC_ALL=C sort); }

# All the chosen items in one job, signed in: exactly the statement's folders, and a note for
# each failing item.
addresses=()
expected=""
status=0
for id in "${chosen[@]}"; do
    addresses+=("$(address "$id")")
    case ${kind_of[$id]} in
    saved | walled)
        expected+="${folder_of[$id]}/item.json"$'\n'
        while IFS='=' read -r path source; do
            expected+="${folder_of[$id]}/$path"$'\n'
        done <<<"${files_of[$id]}"
        ;;
    failing) status=1 ;;
    other-shop) ;;
    *) fail "$id: no such kind: ${kind_of[$id]}" ;;
    esac
done
render shop "$status" --cookies "$work/cookies.txt" "${addresses[@]}"
saved=$(tree "$work/shop")
for id in "${chosen[@]}"; do
    folder=$work/shop/${folder_of[$id]}
    case ${kind_of[$id]} in
    saved | walled)
        while IFS='=' read -r path source; do
            cmp -s "$folder/$path" "$sample/$source" || fail "$id: $path is not $source"
        done <<<"${files_of[$id]}"
        grep -qF "\"id\": \"$id\"" "$folder/item.json" || fail "$id: item.json names another id"
        ;;
    failing)
        grep -qxF "failed: $(address "$id"): no image found" "$work/shop-err.log" ||
            fail "$id: not a page without an item"
        ;;
    other-shop)
        # Its folder's files are no part of the statement.
        [ -f "$folder/item.json" ] || fail "$id: no folder ${folder_of[$id]}"
        saved=$(echo "$saved" | grep -vF "${folder_of[$id]}/" || true)
        ;;
    esac
done
[ "$saved" = "$(echo -n "$expected" | LC_ALL=C sort)" ] || fail "saved: $(echo "$saved" | tr '\n' ',')"

# The walled items without the cookie: the login page, nothing saved.
walled=()
for id in "${chosen[@]}"; do
    [ "${kind_of[$id]}" = walled ] && walled+=("$id")
done
if [ ${#walled[@]} -gt 0 ]; then
    addresses=()
    for id in "${walled[@]}"; do
        addresses+=("$(address "$id")")
    done
    render outside 1 "${addresses[@]}"
    [ -z "$(tree "$work/outside")" ] || fail "outside: saved $(tree "$work/outside" | tr '\n' ',')"
    for id in "${walled[@]}"; do
        grep -qxF "failed: $(address "$id"): no image found (login page)" "$work/outside-err.log" ||
            fail "$id: no login page without the cookie"
    done
fi
echo "sample_shop_check: passed (${#chosen[@]} items)"
