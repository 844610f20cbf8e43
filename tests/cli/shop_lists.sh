#!/usr/bin/env bash
# shop_lists.sh SHIBEI_CLI SITE_SERVER FIXTURES: --shop on list pages built as shops build them
# (tests/data/shop-lists): each gives exactly the shop's items, in the list's order, and none of
# those of its header, banner, promotions, recommendations or other sellers; --limit counts the
# shop's items only. A list whose banner is slow or whose tracking pixel never answers has its
# items read all the same and saved, and a list address that is a login page or the site's
# verification is told as one.
set -euo pipefail
cli=$1
site_server=$2
fixtures=$3

script_name=shop_lists
# shellcheck source=../support/script_helpers.sh
source "$(dirname "$0")/../support/script_helpers.sh"

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" SHIBEI_RENDER_LOOPBACK_ONLY=1

# The banner of late.html takes 2 s, mobile.html itself answers after 3.5 s (longer than a list
# page may stand still before it is taken as read), the pixel of late.html?pixel never answers.
"$site_server" --second-origin --delay /img/banner.jpg=2000 --delay /mobile.html=3500 \
    --stall-under /stall/ --cookie-wall /walled.html "$fixtures" >"$work/site.log" 2>&1 &
pids+=($!)
site_started() { [ "$(grep -c '^http://' "$work/site.log")" = 2 ]; }
until_true 10 site_started || fail "the sample site did not start"
origin=$(sed -n 1p "$work/site.log")
origin2=$(sed -n 2p "$work/site.log")

# PAGE | OPTIONS | the addresses it lists, in order (O: the list's origin, O2: the other host) |
# ids it must never list.
while IFS='|' read -r page options give never; do
    [[ -z $page || $page == \#* ]] && continue
    page=$(xargs <<<"$page")
    name=$(tr -c 'a-z0-9\n' - <<<"${page%.html}$options")
    # shellcheck disable=SC2086
    run "$name" 0 --shop -n $options "$origin/$page"
    expected=$(xargs -n 1 <<<"$give" | sed "s|^O2/|$origin2/|; s|^O/|$origin/|")
    [ "$(cat "$work/$name.log")" = "$expected" ] ||
        fail "$name: listed $(tr '\n' ' ' <"$work/$name.log")"
    for id in $never; do
        ! grep -q "$id" "$work/$name.log" || fail "$name: listed $id"
    done
    ! grep -q "did not load\|no item found" "$work/$name-err.log" || fail "$name: told as failed"
done <<'CASES'
# Every address form of the rule and cards without links; not the site's bar, the shop's header,
# the promotion, the category and search pages, nor what others looked at.
forms.html | | O/product/view?id=7100000001 O/product/view?id=7100000002 O/product/view?id=7100000003 O/i/7100000004.htm O/i/7100000005.htm O/shop/7100000006.html O/p/linen-shirt O/p/straw-hat O/product/view?id=7100000009 O/product/view?id=7100000010 | 7199000001 7199000002 7199000003 7199000004 7199000005 7199000006 12345678
forms.html | --limit 5 | O/product/view?id=7100000001 O/product/view?id=7100000002 O/product/view?id=7100000003 O/i/7100000004.htm O/i/7100000005.htm | 7199000001 7199000002 7199000003
# Cards and data of other sellers and shops, the shopkeeper's strip of other shops' items on
# another host, an unnamed strip that only the data tells.
sellers.html | | O/item.html?id=7200000001 O/item.html?id=7200000002 O/item.html?id=7200000003 O/item.html?id=7200000004 | 8200000001 8200000002 8200000003 8200000004 8200000005 8200000006
# The list's own cards on a mobile host; another region on that host is not the list's. The list
# answers late.
mobile.html | | O2/item.html?id=7300000001 O2/item.html?id=7300000002 O2/item.html?id=7300000003 O2/item.html?id=7300000004 | 8300000001 8300000002
# A slow banner; a tracking pixel that never answers.
late.html | --limit 2 | O/item.html?id=7400000001 O/item.html?id=7400000002 | 7400000003
late.html?pixel | | O/item.html?id=7400000001 O/item.html?id=7400000002 O/item.html?id=7400000003 |
CASES

# saved ITEMS NAME: the run saved exactly those items, each into its folder with item.json.
saved() {
    local name=$1 ids
    shift
    ids=$(cd "$work/$name" && grep -ho '"id": "[0-9]*"' ./*/item.json | tr -dc '0-9\n' | sort)
    [ "$ids" = "$(printf '%s\n' "$@")" ] || fail "$name: saved $(tr '\n' ' ' <<<"$ids")"
}
# A slow banner and a pixel that never answers hold no run whose items came.
run slow-saved 0 --shop --limit 2 "$origin/late.html"
saved slow-saved 7400000001 7400000002
grep -qx 'items: 2 saved, 0 failed' "$work/slow-saved-err.log" || fail "slow: no items line"
run stalled-saved 0 --shop "$origin/late.html?pixel"
saved stalled-saved 7400000001 7400000002 7400000003
! grep -q "did not load" "$work/stalled-saved-err.log" || fail "stalled: told as not loaded"

# A list address that went to a login address, and one that asks for a password in its place.
for page in walled.html signin.html; do
    run "login-${page%.html}" 1 --shop "$origin/$page"
    grep -qxF "failed: $origin/$page: the shop's list is a login page (sign in: --cookies or --profile)" \
        "$work/login-${page%.html}-err.log" || fail "$page: not told as a login page"
    ! grep -q "no item found" "$work/login-${page%.html}-err.log" || fail "$page: no item found"
done
# A list that sends the client to the site's slider: told as verification, no item taken (not the
# slider page's own feedback link).
run checkpoint 1 --shop "$origin/checkpoint.html"
grep -qF "failed: $origin/checkpoint.html: the site asked for verification instead of the shop's list" \
    "$work/checkpoint-err.log" || fail "checkpoint: not told as verification"
[ -z "$(find "$work/checkpoint" -mindepth 1)" ] || fail "checkpoint: saved $(ls "$work/checkpoint")"
echo "shop_lists: passed"
