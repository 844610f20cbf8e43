# Sourced by the end-to-end scripts after they have read their arguments, with `tag` (the prefix
# of messages and screenshots) and `artifacts` set: re-runs the script on a fresh Xvfb screen
# (through the shared shell helpers, which also give the work folder, the processes ended at the
# exit, fail, shot and until_true), and adds what the window's scripts share.

script_name=$tag
xvfb=1
# shellcheck source=../support/script_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_helpers.sh"

# Without a session bus Qt puts its tray icon into the XEmbed notification area of trayer.
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$artifacts"
rm -f "$artifacts/${tag}"_*.png
trap 'fail "line $LINENO failed: $BASH_COMMAND"' ERR
# start_until LOG CHECK COMMAND...: starts COMMAND in the background, its output appended to
# LOG, until the function CHECK succeeds (10 s a try, three tries). Now and then a client cannot
# open a display that has just come up, and an X client that fails once gets another try.
start_until() {
    local log=$1 check=$2
    shift 2
    for _ in 1 2 3; do
        "$@" >>"$log" 2>&1 &
        pids+=($!)
        until_true 10 "$check" && return 0
    done
    return 1
}
# The window manager announces itself by the root window's _NET_SUPPORTING_WM_CHECK (xprop also
# succeeds without it); the notification area by trayer's window.
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
trayer_running() { xdotool search --class trayer; }
start_trayer() {
    start_until "$work/trayer.log" trayer_running trayer --edge top --align right \
        --widthtype request --height 32 --transparent false --SetDockType true
}
# gone PID: the process has ended. One that nobody has waited for yet stays as a zombie, which
# kill -0 would still find.
gone() { [ ! -e "/proc/$1" ] || grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }
# failed_mark_shown LEFT TOP: the image list (72, 222, 488 x 120) of the window whose client area
# begins at LEFT TOP on the screen shows a line in the failed links' red.
failed_mark_shown() {
    import -window root -crop "488x120+$(($1 + 72))+$(($2 + 222))" "$work/list.png" &&
        [ "$(convert "$work/list.png" -fill black -fuzz 12% +opaque 'rgb(204,0,0)' \
            -fill white -opaque 'rgb(204,0,0)' -format '%[fx:mean*w*h]' info:)" != 0 ]
}
# The program's ($shibei) viewable windows, one a line: id, width, height, _NET_WM_NAME (last, as
# it may hold spaces). xdotool matches the legacy name only, which Qt leaves empty on some of them.
shown_windows() {
    # A window may go between the search and the questions (a tooltip, a closing menu).
    local window geometry X Y WIDTH HEIGHT SCREEN WINDOW
    for window in $(xdotool search --pid "$shibei" 2>/dev/null); do
        xwininfo -id "$window" 2>/dev/null | grep -q IsViewable || continue
        geometry=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null) || continue
        eval "$geometry"
        echo "$window $WIDTH $HEIGHT $(xprop -id "$window" _NET_WM_NAME 2>/dev/null | sed 's/.*= //')"
    done
}
# The tray icon's own window, embedded in trayer: named after the program and icon-sized. Asked
# for up to 3 s, as xdotool's search comes back empty when a window goes while it walks the tree.
tray_icon() {
    for _ in $(seq 1 30); do
        shown_windows | awk '$4 == "\"拾贝画匣\"" && $2 <= 64 && $3 <= 64 && !f {print $1; f=1}
            END {exit !f}' && return 0
        sleep 0.1
    done
    return 1
}
