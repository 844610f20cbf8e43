# Sourced by the shell tests. Set script_name first, artifacts where the test keeps screenshots,
# and xvfb=1 for a test that needs a screen: the script then runs again on a fresh Xvfb screen of
# its own. Makes $work, a fresh folder removed at exit together with every process whose
# id the test adds to pids, and gives:
#   fail MESSAGE             says why, keeps a screenshot (with artifacts), shows $work/*.log
#   until_true SECONDS CMD   retries CMD every 0.1 s until it succeeds
#   shot NAME                a screenshot of the whole screen into artifacts

# SHIBEI_XVFB_TRIES counts the screens started for this run. The script starts no client before
# its screen answers; one that does not answer within 10 s is given up for a new one, twice.
if [ "${xvfb:-}" = 1 ]; then
    tries=${SHIBEI_XVFB_TRIES:-0}
    if [ "$tries" -gt 0 ]; then
        for _ in $(seq 1 100); do
            xprop -root -len 0 >/dev/null 2>&1 && break
            sleep 0.1
        done
    fi
    if [ "$tries" = 0 ] || ! xprop -root -len 0 >/dev/null 2>&1; then
        if [ "$tries" -ge 3 ]; then
            echo "$script_name: no screen answered after $tries tries" >&2
            exit 1
        fi
        export SHIBEI_XVFB_TRIES=$((tries + 1))
        # A display number of its own, so that other tests' screens starting at once do not clash.
        exec xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1280x800x24" "$0" "$@"
    fi
fi

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "$script_name: $*" >&2
    if [ -n "${artifacts:-}" ]; then
        import -window root "$artifacts/${script_name}_failure.png" 2>/dev/null || true
    fi
    for log in "$work"/*.log; do
        [ -e "$log" ] && sed "s/^/$script_name: $(basename "$log"): /" "$log" >&2
    done
    exit 1
}
shot() {
    import -window root "$artifacts/${script_name}_$1.png"
}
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
