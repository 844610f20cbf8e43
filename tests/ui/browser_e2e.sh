#!/usr/bin/env bash
# browser_e2e.sh SHIBEI SITE_SERVER SAMPLE_FOLDER ARTIFACTS: the real program on a fresh Xvfb
# screen with today's sample item site on two ports of 127.0.0.1. Gives the main window a fresh
# folder, opens the browser window with Ctrl+B, types the item's address, meets the login page,
# logs in with the keyboard, presses "下载本页图片", takes the picker's choice as it stands and
# waits for the item's folder: the gallery in 主图 and the description in 详情, full size, with
# item.json. Screenshots of each step go to ARTIFACTS, and of the picker's window alone as its
# list scrolls: its groups, names, tick boxes and thumbnails, for a person to look at.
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
# The browser's profile, and so its login, in a data folder of this run alone; the settings too,
# so that a program the user runs meanwhile is neither handed this run's window nor its folder.
export XDG_DATA_HOME="$work/data"
export XDG_CONFIG_HOME="$work/config"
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
picker=$(find_window '选择要下载的图片') || fail "no picker"
# Time for the thumbnails.
sleep 3
shot 3_picker
# The picker alone, then its list a few rows further down each time, by the wheel over the list
# (keys would go to its focused list and could change a tick), until its end shows: a picture
# whose pixels are those of the one before.
eval "$(xdotool getwindowgeometry --shell "$picker")"
last=
for part in $(seq 1 12); do
    import -window "$picker" "$artifacts/browser_3_picker_list_$part.png"
    pixels=$(identify -format '%#' "$artifacts/browser_3_picker_list_$part.png")
    if [ "$pixels" = "$last" ]; then
        rm "$artifacts/browser_3_picker_list_$part.png"
        break
    fi
    last=$pixels
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat 2 --delay 50 5
    sleep 0.5
done
xdotool key Return

# The one item folder, with the sample's pictures under their roles' names; the other items' and
# the shop's furniture, offered unticked, are not saved.
saved_as() {
    local role=$1 n=0 name
    shift
    for name in "$@"; do
        n=$((n + 1))
        cmp -s "$work/images/"*"/$role/$(printf %02d "$n").jpg" "$sample/img/$name" || return 1
    done
}
item_saved() {
    [ "$(find "$work/images" -mindepth 1 -maxdepth 1 | wc -l)" = 1 ] &&
        saved_as 主图 main_1.jpg main_2.jpg main_3.jpg main_4.jpg &&
        saved_as 详情 detail_1.jpg detail_2.jpg desc_4.jpg desc_5.jpg desc_1.jpg desc_2.jpg \
            desc_3.jpg &&
        [ "$(find "$work/images/"*/颜色 -type f | wc -l)" = 2 ] &&
        [ -f "$work/images/"*/item.json ]
}
until_true 20 item_saved || fail "saved: $(cd "$work/images" && find . | sort | tr '\n' ' ')"
# Without a window manager nothing raises the main window but this.
xdotool windowraise "$main"
sleep 1
shot 4_saved
echo "browser_e2e: passed; screenshots in $artifacts"
