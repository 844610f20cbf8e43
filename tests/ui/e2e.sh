#!/usr/bin/env bash
# e2e.sh SHIBEI SITE_SERVER SITE_FOLDER ARTIFACTS: the real program on a fresh Xvfb screen with
# a real notification area (trayer). Types an item address without its scheme, leaves the box,
# presses Enter and waits for the item's images, one of which is missing and must show in red
# in the image list; hides and shows the window by double-clicks on
# the tray icon; then, while the job is caught in a fetch that never ends, closes the program
# from the tray icon's menu and expects it gone within 2 seconds, exit status 0, with the folder
# remembered. Screenshots of each step go to ARTIFACTS.
set -euo pipefail
program=$1
site_server=$2
site_folder=$3
artifacts=$4

tag=e2e
# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"
program_ended() { gone "$shibei"; }
main_window_shown() { xdotool search --onlyvisible --name 'V3\.0$'; }
main_window_hidden() { ! main_window_shown; }
# A window of the program that is not the main window nor the tray icon: the open menu.
popup_shown() {
    [ "$(shown_windows | awk '$4 == "\"拾贝画匣\"" && $3 > 64' | wc -l)" -ge 1 ]
}

start_trayer || fail "trayer did not start"

"$site_server" --log --stall-under /stall/ "$site_folder" >"$work/site.log" 2>&1 &
pids+=($!)
until_true 10 grep -q '^http://' "$work/site.log" || fail "the fixture site did not start"
origin=$(head -n 1 "$work/site.log")

# The folder typed below is remembered: in a configuration folder of the test's own.
export XDG_CONFIG_HOME=$work/config
"$program" >"$work/shibei.log" 2>&1 &
shibei=$!
pids+=("$shibei")
until_true 30 main_window_shown || fail "the window did not show"
window=$(main_window_shown | head -n 1)
until_true 10 tray_icon || fail "no tray icon in the notification area"

# Start-up made the executable's folder the current directory.
[ "$(readlink "/proc/$shibei/cwd")" = "$(cd "$(dirname "$program")" && pwd -P)" ] ||
    fail "current directory is $(readlink "/proc/$shibei/cwd")"
# The advertising pane draws its page a moment after the window maps.
sleep 2
shot 1_started

eval "$(xdotool getwindowgeometry --shell "$window")"
left=$X
top=$Y
click_at() { xdotool mousemove $((left + $1)) $((top + $2)) click "${3:-1}"; }

# The folder box (72, 72, 584 x 24) gets a fresh folder; the address box (72, 6, 624 x 24) the
# item's address without "http://", which leaving the box puts in front: a fetch of the bare
# address would fail and save nothing.
mkdir "$work/images"
click_at 300 84
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 "$work/images"
click_at 300 18
xdotool type --delay 5 "${origin#http://}/item.html"
click_at 300 84
shot 2_typed
xdotool key Return

until_true 20 test -f "$work/images/second.jpg" || fail "the images did not arrive"
cmp -s "$work/images/first.jpg" "$site_folder/img/first.jpg" || fail "first.jpg differs"
cmp -s "$work/images/second.jpg" "$site_folder/img/second.jpg" || fail "second.jpg differs"
until_true 10 grep -q '^/stall/third.jpg$' "$work/site.log" || fail "the job never reached the stall"
[ ! -e "$work/images/missing.jpg" ] || fail "the missing image's error page was saved"
# The missing image's line of the image list turns red within a batch.
until_true 5 failed_mark_shown "$left" "$top" || fail "the failed link is not marked in the image list"
shot 3_downloading

eval "$(xdotool getwindowgeometry --shell "$(tray_icon)")"
icon_x=$((X + WIDTH / 2))
icon_y=$((Y + HEIGHT / 2))
xdotool mousemove "$icon_x" "$icon_y" click --repeat 2 --delay 100 1
until_true 5 main_window_hidden || fail "a double-click on the tray icon did not hide the window"
tray_icon >/dev/null || fail "the tray icon went with the window"
shot 4_hidden
sleep 0.6
xdotool mousemove "$icon_x" "$icon_y" click --repeat 2 --delay 100 1
until_true 5 main_window_shown || fail "a second double-click did not show the window"
shot 5_shown_again

# The tray menu opens on the right button; its last entry is "关闭程序".
xdotool mousemove "$icon_x" "$icon_y" click 3
until_true 5 popup_shown || fail "the tray menu did not open"
shot 6_tray_menu
helpers=$(cat /proc/"$shibei"/task/*/children 2>/dev/null | tr '\n' ' ')
xdotool key Up
xdotool key Return
closed_at=$(date +%s%N)
# The job is still waiting for /stall/third.jpg: the program must not wait for it.
until_true 2 program_ended || fail "the program was still running 2 s after 关闭程序"
echo "e2e: gone $((($(date +%s%N) - closed_at) / 1000000)) ms after 关闭程序"
status=0
wait "$shibei" || status=$?
[ "$status" = 0 ] || fail "the program ended with status $status"
shot 7_closed
grep -qxF "folder=$work/images" "$XDG_CONFIG_HOME/shibei/shibei.conf" ||
    fail "the folder was not remembered: $(cat "$XDG_CONFIG_HOME/shibei/shibei.conf" 2>&1)"
# The browser panes' helper processes see their parent go and end too.
helpers_ended() {
    local helper
    for helper in $helpers; do
        gone "$helper" || return 1
    done
    return 0
}
echo "e2e: helper processes: $helpers"
until_true 10 helpers_ended || fail "helper processes $helpers outlived the program"
echo "e2e: passed; screenshots in $artifacts"
