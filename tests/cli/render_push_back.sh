#!/usr/bin/env bash
# render_push_back.sh SHIBEI_CLI SITE_SERVER SITE_FOLDER: a site that pushes back in the middle of
# a run. Items 1 to 3 of one host answer (the 2nd carries the hidden slider box that item pages
# keep for the day the site asks, the 3rd says 验证 as plain item pages do); from the 4th on the
# host answers as each case says; a second host's items go on around it. The run tells exactly
# the items it did not try, lists them (the 4th first) in not-tried.txt, or the first free
# not-tried-N.txt, and ends with 1; once the site answers again, -i of that list saves the rest.
set -euo pipefail
cli=$1
site_server=$2
site=$3

script_name=render_push_back
# shellcheck source=../support/script_helpers.sh
source "$(dirname "$0")/../support/script_helpers.sh"

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" SHIBEI_RENDER_LOOPBACK_ONLY=1

walled=(700204 700205 700206)
# name, the failed line's reason for the 4th item, the not-tried lines' reason, a list already in
# the folder, the site's way of pushing back (for each walled item's path).
cases=(
    "punish|the site asked for verification|the site asked for verification|-|--redirect PATH=/punish?x=5d1c"
    "captcha|the site asked for verification|the site asked for verification|not-tried.txt|--swap PATH=captcha.html"
    "login|no image found (login page)|the site asked for a login|-|--cookie-wall PATH"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name failed reason before how <<<"$row"
    rules=()
    for id in "${walled[@]}"; do
        read -ra rule <<<"${how//PATH//item/$id.html}"
        rules+=("${rule[@]}")
    done
    "$site_server" --second-origin --lifted-by /verified.html "${rules[@]}" "$site" \
        >"$work/$name-site.log" 2>&1 &
    pids+=($!)
    site_started() { [ "$(grep -c '^http://' "$work/$name-site.log")" = 2 ]; }
    until_true 10 site_started || fail "$name: the sample site did not start"
    origin=$(sed -n 1p "$work/$name-site.log")
    second=$(sed -n 2p "$work/$name-site.log")
    item() { echo "$origin/item/$1.html"; }
    addresses=("$(item 700201)" "$(item 700202)" "$(item 700203)" "$second/item/700301.html"
        "$(item 700204)" "$(item 700205)" "$(item 700206)" "$second/item/700302.html")
    dir="$work/$name"
    mkdir "$dir"
    list=not-tried.txt
    if [ "$before" != - ]; then
        echo "# another run's list" >"$dir/$before"
        list=not-tried-2.txt
    fi

    status=0
    "$cli" --render --pages 1 --dir "$dir" "${addresses[@]}" >"$work/$name.log" \
        2>"$work/$name-err.log" || status=$?
    [ "$status" = 1 ] || fail "$name: exit status $status"
    [ "$(grep '^not tried: ' "$work/$name-err.log" | grep -v ' listed in ')" = \
        "not tried: $(item 700205): $reason
not tried: $(item 700206): $reason" ] || fail "$name: the items not tried are not told"
    grep -qx "failed: $(item 700204): $failed" "$work/$name-err.log" || fail "$name: no failed line"
    grep -qx "not tried: 3 addresses listed in $dir/$list (go on later with -i)" \
        "$work/$name-err.log" || fail "$name: the list is not named"
    grep -qx 'items: 5 saved, 1 failed, 2 not tried' "$work/$name-err.log" ||
        fail "$name: no items line"
    [ "$(grep -v '^#' "$dir/$list")" = "$(printf '%s\n' "$(item 700204)" "$(item 700205)" \
        "$(item 700206)")" ] || fail "$name: $list holds $(cat "$dir/$list")"
    if [ "$before" != - ]; then
        [ "$(cat "$dir/$before")" = "# another run's list" ] || fail "$name: $before overwritten"
    fi
    [ "$(cd "$dir" && find . -mindepth 1 -maxdepth 1 -type d -printf '%P\n' | cut -c1-6 | sort |
        tr '\n' ' ')" = "700201 700202 700203 700301 700302 " ] ||
        fail "$name: saved $(ls "$dir" | tr '\n' ',')"

    # The seller answers the site; the list finishes the job.
    curl -sf -o /dev/null "$origin/verified.html" || fail "$name: the site cannot be answered"
    status=0
    "$cli" --render --dir "$dir" -i "$dir/$list" >"$work/$name-again.log" \
        2>"$work/$name-again-err.log" || status=$?
    [ "$status" = 0 ] || fail "$name: the list's run ended with $status"
    grep -qx 'items: 3 saved, 0 failed' "$work/$name-again-err.log" ||
        fail "$name: the list's run saved $(tail -n 2 "$work/$name-again-err.log")"
    [ "$(find "$dir" -mindepth 1 -maxdepth 1 -type d | wc -l)" = 8 ] ||
        fail "$name: after the list: $(ls "$dir" | tr '\n' ',')"
done

# --wait spaces one host's pages and holds no other: it only changes when pages start, so the
# same items are saved; refused values are the option parser's (cli_test).
mkdir "$work/spaced"
"$cli" --render --wait 0.2 --pages 2 --dir "$work/spaced" "$origin/item/700201.html" \
    "$origin/item/700202.html" "$second/item/700301.html" >/dev/null 2>"$work/spaced-err.log" ||
    fail "spaced: exit status $?"
grep -qx 'items: 3 saved, 0 failed' "$work/spaced-err.log" || fail "spaced: no items line"
echo "render_push_back: passed"
