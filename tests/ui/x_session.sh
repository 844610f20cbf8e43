# Sourced by the end-to-end scripts after they have read their arguments, with `tag` (the prefix
# of messages and screenshots) and `artifacts` set: re-runs the script on a fresh Xvfb screen, and
# gives it a work folder, processes ended at the exit, and the helpers below.

if [ "${SHIBEI_INSIDE_XVFB:-}" != 1 ]; then
    export SHIBEI_INSIDE_XVFB=1
    # A display number of its own, so that other tests' screens starting at once do not clash.
    exec xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1280x800x24" "$0" "$@"
fi

# Without a session bus Qt puts its tray icon into the XEmbed notification area of trayer.
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$artifacts"
rm -f "$artifacts/${tag}"_*.png
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# fail MESSAGE: says why with every log of the work folder, keeps a picture and ends the script.
fail() {
    echo "$tag: $*" >&2
    import -window root "$artifacts/${tag}_failure.png" 2>/dev/null || true
    for log in "$work"/*.log; do
        sed "s/^/$tag: $(basename "$log"): /" "$log" >&2
    done
    exit 1
}
trap 'fail "line $LINENO failed: $BASH_COMMAND"' ERR
shot() {
    import -window root "$artifacts/${tag}_$1.png"
}
# until_true SECONDS_LIMIT COMMAND...: retries COMMAND every 0.1 s until it succeeds.
until_true() {
    local limit=$1
    shift
    local tries=$((limit * 10))
    for _ in $(seq 1 "$tries"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
# gone PID: the process has ended. One that nobody has waited for yet stays as a zombie, which
# kill -0 would still find.
gone() { [ ! -e "/proc/$1" ] || grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }
