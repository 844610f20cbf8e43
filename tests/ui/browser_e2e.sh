#!/usr/bin/env bash
# browser_e2e.sh SHIBEI SITE_SERVER SAMPLE_FOLDER ARTIFACTS: the real program on a fresh Xvfb
# screen with today's sample item site on two ports of 127.0.0.1. Gives the main window a fresh
# folder, opens the browser window with Ctrl+B, types the item's address, meets the login page,
# logs in with the keyboard, presses "下载本页图片", takes the picker's choice as it stands and
# waits for the item's eighteen pictures in the folder. Screenshots of each step go to ARTIFACTS.
set -euo pipefail
program=$1
site_server=$2
sample=$3
artifacts=$4

script_name=browser
xvfb=1
# shellcheck source=../support/script_helpers.sh
source "$(dirname "$0")/../support/script_helpers.sh"

unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$artifacts"
rm -f "$artifacts"/browser_*.png
# The first visible window whose name matches; windows that vanish mid-search make xdotool fail.
find_window() {
    local found
    for _ in $(seq 1 300); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        [ -n "$found" ] && xdotool getwindowgeometry "$found" >/dev/null 2>&1 && {
            echo "$found"
            return 0
        }
        sleep 0.1
    done
    return 1
}
# The browser's profile, and so its login, in a data folder of this run alone.
export XDG_DATA_HOME="$work/data"
"$site_server" --log --second-origin --cookie-wall /item.html "$sample" >"$work/site.log" 2>&1 &
pids+=($!)
site_started() { [ "$(grep -c '^http://' "$work/site.log")" = 2 ]; }
until_true 10 site_started || fail "the site did not start"
origin=$(head -n 1 "$work/site.log")

"$program" >"$work/shibei.log" 2>&1 &
pids+=($!)
main=$(find_window 'V3\.0$') || fail "the window did not show"
sleep 2
eval "$(xdotool getwindowgeometry --shell "$main")"
mkdir "$work/images"
xdotool mousemove $((X + 300)) $((Y + 84)) click 1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 "$work/images"

xdotool key --clearmodifiers ctrl+b
browser=$(find_window '浏览器$') || fail "Ctrl+B opened no browser"
sleep 1
# Without a window manager the keyboard follows the pointer: into the address bar.
eval "$(xdotool getwindowgeometry --shell "$browser")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + 15)) click 1
xdotool type --delay 5 "$origin/item.html"
xdotool key Return
requested() { grep -q "^$1" "$work/site.log"; }
until_true 20 requested /login.html || fail "the item page did not send the browser to its login"
sleep 1
shot 1_login_page

# Into the page, then to the login button past the two boxes.
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 40)) click 1
xdotool key Tab Tab Tab Return
until_true 20 requested '/img/main_1.jpg_400x400' || fail "the login did not lead to the item page"
sleep 1
shot 2_item_page

# "下载本页图片" stands at the right end of the browser's top bar.
xdotool mousemove $((X + WIDTH - 50)) $((Y + 18)) click 1
find_window '选择要下载的图片' >/dev/null || fail "no picker"
sleep 2
shot 3_picker
xdotool key Return

# The item's own pictures: other items' and the shop's furniture are offered unticked.
expected="desc_1.jpg desc_2.jpg desc_3.jpg desc_4.jpg desc_5.jpg detail_1.jpg detail_2.jpg
item_banner.jpg item_tag.png item_video.mp4 main_1.jpg main_2.jpg main_3.jpg main_4.jpg
size_chart.jpg sku_blue.jpg sku_red.jpg video_poster.jpg"
saved() { [ "$(ls "$work/images" | tr '\n' ' ')" = "$(echo $expected) " ]; }
until_true 20 saved || fail "saved: $(ls "$work/images" | tr '\n' ' ')"
for name in $expected; do
    cmp -s "$work/images/$name" "$sample/img/$name" || fail "$name differs from the sample's"
done
# Without a window manager nothing raises the main window but this.
xdotool windowraise "$main"
sleep 1
shot 4_saved
echo "browser_e2e: passed; screenshots in $artifacts"
