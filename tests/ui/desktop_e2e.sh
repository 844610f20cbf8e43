#!/usr/bin/env bash
# desktop_e2e.sh SHIBEI SITE_SERVER SITE_FOLDER ARTIFACTS: the real program as a desktop starts
# it, on a fresh Xvfb screen with a window manager (openbox) and a notification area (trayer),
# with a home folder of its own:
# - started as `shibei ADDRESS` with a remembered folder, its download button saves the item's
#   images into that folder;
# - the job ends with two failed links, marked red; run again and minimised while it waits, it
#   ends with a tray message;
# - quick clicks on the window's background leave the window where it is once the pointer moves
#   on, while a drag with the button held moves it;
# - a minimised window hidden and shown again by the tray icon comes back minimised;
# - a second `shibei ADDRESS` hands the address to the running window and ends;
# - a missing save folder is offered first and made; a format that leaves every image link
#   out is named in the question after the job;
# - after it has closed, the configuration folder holds the program's settings file only.
set -euo pipefail
program=$1
site_server=$2
site_folder=$3
artifacts=$4

tag=desktop_e2e
# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"
main_window() { xdotool search --onlyvisible --name 'V3\.0$' | head -n 1; }
# The window's client area's top left corner on the screen, as "X Y". (xdotool gives a framed
# window's place within its frame.)
window_place() {
    xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        END {print x, y}'
}
# ICCCM's WM_STATE of the main window: Normal, Iconic or Withdrawn.
wm_state() { xprop -id "$window" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }
state_is() { [ "$(wm_state)" = "$1" ]; }
# Qt's own message balloon beside the tray icon (there is no notification service here): a
# window of the program besides the main window, larger than the icon.
tray_message() { shown_windows | awk -v main="$window" '$1 != main && ($2 > 64 || $3 > 64) {f=1} END {exit !f}'; }
double_click_tray() {
    eval "$(xdotool getwindowgeometry --shell "$(tray_icon)")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat 2 --delay 100 1
    sleep 0.6
}

start_until "$work/openbox.log" wm_running openbox --sm-disable || fail "openbox did not start"
start_trayer || fail "trayer did not start"

"$site_server" --log --stall-under /stall/ --stall-for 6 "$site_folder" >"$work/site.log" 2>&1 &
pids+=($!)
until_true 10 grep -q '^http://' "$work/site.log" || fail "the fixture site did not start"
origin=$(head -n 1 "$work/site.log")

# A home of its own; the settings of an earlier run name the folder to save into.
export HOME=$work/home
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
mkdir -p "$HOME/.config/shibei" "$work/images"
printf '[General]\nfolder=%s\n' "$work/images" >"$HOME/.config/shibei/shibei.conf"
settings_before=$(cat "$HOME/.config/shibei/shibei.conf")

"$program" "$origin/item.html" >"$work/shibei.log" 2>&1 &
shibei=$!
pids+=("$shibei")
until_true 30 main_window || fail "the window did not show"
window=$(main_window)
until_true 10 tray_icon || fail "no tray icon in the notification area"
sleep 2
shot 1_started

# The download button (579, 238, 145 x 40) starts the job for the address given.
read -r left top < <(window_place)
xdotool mousemove $((left + 650)) $((top + 258)) click 1
until_true 20 test -f "$work/images/second.jpg" || fail "the address given did not download"
cmp -s "$work/images/first.jpg" "$site_folder/img/first.jpg" || fail "first.jpg differs"

# The job waits 6 s for its last image, then a 404 as for the missing one: it ends with two
# failed links, marked red, and the counter's failure line. It is over before the steps below.
until_true 10 grep -q '^/stall/third.jpg$' "$work/site.log" || fail "the job never reached the stall"
stalled_at=$SECONDS
read -r left top < <(window_place)
until_true 5 failed_mark_shown "$left" "$top" || fail "the failed links are not marked red"
left_to_wait=$((stalled_at + 8 - SECONDS))
[ "$left_to_wait" -le 0 ] || sleep "$left_to_wait"
shot 2_failed_job

# Quick clicks on the background (30, 200), then the pointer wanders off with no button down.
for try in 1 2 3; do
    read -r left top < <(window_place)
    xdotool mousemove $((left + 30)) $((top + 200)) click 1
    xdotool mousemove $((left + 180)) $((top + 300))
    sleep 0.3
    xdotool mousemove $((left + 260)) $((top + 340))
    sleep 0.5
    [ "$(window_place)" = "$left $top" ] ||
        fail "try $try: after a quick click the window went from $left $top to $(window_place)"
done
# A drag with the button held still moves it.
read -r left top < <(window_place)
xdotool mousemove $((left + 30)) $((top + 200)) mousedown 1
for step in 10 20 40 60 80; do
    xdotool mousemove $((left + 30 + step)) $((top + 200 + step / 2))
    sleep 0.05
done
xdotool mouseup 1
sleep 0.5
read -r moved_left moved_top < <(window_place)
[ "$moved_left" -gt "$left" ] && [ "$moved_top" -gt "$top" ] ||
    fail "a drag did not move the window: $left $top, then $moved_left $moved_top"
xdotool mousemove $((moved_left + 400)) $((moved_top + 300))
sleep 0.5
[ "$(window_place)" = "$moved_left $moved_top" ] || fail "the window followed after the drag"
shot 3_moved

# Minimised, hidden and shown again from the tray: minimised still.
xdotool windowminimize "$window"
until_true 5 state_is Iconic || fail "the window did not minimise: $(wm_state)"
double_click_tray
until_true 5 eval '! xwininfo -id "$window" | grep -q IsViewable && ! state_is Iconic' ||
    fail "a double-click on the tray icon did not hide the window: $(wm_state)"
double_click_tray
until_true 5 state_is Iconic || fail "the window came back as $(wm_state), not minimised"
sleep 1
state_is Iconic || fail "the window left its minimised state: $(wm_state)"
shot 4_minimised

restore() {
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowmap "$window"
    until_true 5 state_is Normal || fail "the window could not be restored: $(wm_state)"
    sleep 0.5
}
restore

# The same job again, minimised while it waits for its last image: it ends out of sight, and a
# tray message says how it went.
read -r left top < <(window_place)
xdotool mousemove $((left + 650)) $((top + 258)) click 1
until_true 10 eval '[ "$(grep -c "^/stall/third.jpg$" "$work/site.log")" = 2 ]' ||
    fail "the second job never reached the stall"
xdotool windowminimize "$window"
until_true 5 state_is Iconic || fail "the window did not minimise: $(wm_state)"
until_true 10 tray_message || fail "no tray message when the job ended minimised: $(shown_windows)"
shot 5_tray_message
restore

# A second `shibei ADDRESS` hands its address (an image) to the window, minimised now, and ends:
# the window comes forward with it. Still one window.
xdotool windowminimize "$window"
until_true 5 state_is Iconic || fail "the window did not minimise: $(wm_state)"
timeout 20 "$program" "$origin/img/first.jpg" >"$work/second.log" 2>&1 ||
    fail "the second start did not end at once ($?): $(cat "$work/second.log")"
until_true 5 state_is Normal || fail "the handed-over address left the window $(wm_state)"
[ "$(xdotool search --onlyvisible --name 'V3\.0$' | wc -l)" = 1 ] ||
    fail "a second start made a window of its own"
sleep 0.5
shot 6_handed_over

# A save folder that does not exist is offered before the job: yes (the default) creates it, and
# the handed-over image (it is nowhere else there) goes into it.
read -r left top < <(window_place)
type_into() { # LEFT TOP TEXT: replaces the text of the box at LEFT TOP of the client area
    xdotool mousemove $(($1 + left)) $(($2 + top)) click 1 key ctrl+a
    xdotool type --delay 5 "$3"
}
# A question or notice of the program: a window of its name besides the main one, larger than
# a tray message.
dialog_window() {
    shown_windows | awk -v main="$window" '$1 != main && $4 == "\"拾贝画匣\"" && $3 > 80 && !f {
        print $1; f=1} END {exit !f}'
}
dialog_shown() { dialog_window >/dev/null; }
# Return on the dialog, which the window manager may not have given the keyboard to.
answer_dialog() { xdotool windowactivate --sync "$(dialog_window)" key Return; }
type_into 300 84 "$work/new/images"
xdotool mousemove $((left + 650)) $((top + 258)) click 1
until_true 10 dialog_shown || fail "no offer to create the missing folder"
sleep 0.5
shot 7_missing_folder
answer_dialog
until_true 10 test -f "$work/new/images/first.jpg" || fail "the folder was not made and saved into"
until_true 10 eval '! dialog_shown' || fail "the offer stayed"

# .gif on the item page, whose images are .jpg: the question says that the format left them out.
type_into 300 84 "$work/images"
type_into 300 18 "$origin/item.html"
xdotool mousemove $((left + 112)) $((top + 50)) click 1
sleep 0.5
xdotool key Down Return
sleep 0.3
xdotool mousemove $((left + 650)) $((top + 258)) click 1
until_true 10 dialog_shown || fail "no question after a job that the format left empty"
sleep 0.5
shot 8_format_question
answer_dialog
until_true 10 eval '! dialog_shown' || fail "the question stayed"
xdotool mousemove $((left + 112)) $((top + 50)) click 1
sleep 0.5
xdotool key Up Return
sleep 0.3

# The window's close (openbox's Alt+F4) ends the program.
xdotool key alt+F4
until_true 10 gone "$shibei" || fail "the program did not end"

# On stderr at most the one line that says the sandbox is off (when run as root).
other_output=$(grep -v "^shibei: running as root: the web engine's sandbox is off$" "$work/shibei.log" || true)
[ -z "$other_output" ] || fail "the program printed: $other_output"

config_files=$(cd "$HOME/.config" && find . -type f | sort)
[ "$config_files" = "./shibei/shibei.conf" ] ||
    fail "files under the configuration folder: $(echo "$config_files" | tr '\n' ' ')"
# The folder and the format went back to what they were; the format, changed, is written.
[ "$(cat "$HOME/.config/shibei/shibei.conf")" = "$settings_before"$'\nformat=.jpg' ] ||
    fail "the settings hold: $(cat "$HOME/.config/shibei/shibei.conf")"
echo "desktop_e2e: other files under the home folder: $(cd "$HOME" && find . -type f -not -path './.config/*' | wc -l)"
echo "desktop_e2e: passed; screenshots in $artifacts"
