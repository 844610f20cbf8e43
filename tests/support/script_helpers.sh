# Sourced by the shell tests. Set script_name first, artifacts where the test keeps screenshots,
# and xvfb=1 for a test that needs a screen: the script then runs again on a fresh Xvfb screen of
# its own. Makes $work, a fresh folder removed at exit together with every process whose
# id the test adds to pids, and gives:
#   fail MESSAGE             says why, keeps a screenshot (with artifacts), shows $work/*.log
#   until_true SECONDS CMD   retries CMD every 0.1 s until it succeeds
#   shot NAME                a screenshot of the whole screen into artifacts
#   run NAME STATUS ARGS...  `$cli --render --dir $work/NAME ARGS...` (the folder made if need
#                            be), which must end with STATUS; its output in NAME.log, NAME-err.log

# With xvfb=1 the script runs as a child of xvfb-run on a screen of its own, up to three times: a
# screen that does not answer within 10 s, or stops answering before the test is through, says
# nothing of the program, so the child leaves a word in SHIBEI_SCREEN_LOST and the test goes again
# on a new screen. (xvfb-run itself ends with 1 once its server has gone, whatever the test said.)
if [ "${xvfb:-}" = 1 ] && [ -z "${SHIBEI_SCREEN_LOST:-}" ]; then
    SHIBEI_SCREEN_LOST=$(mktemp)
    export SHIBEI_SCREEN_LOST
    for try in 1 2 3; do
        : >"$SHIBEI_SCREEN_LOST"
        # A display number of its own, so that other tests' screens starting at once do not clash.
        status=0
        xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1280x800x24" "$0" "$@" || status=$?
        if [ ! -s "$SHIBEI_SCREEN_LOST" ]; then
            rm -f "$SHIBEI_SCREEN_LOST"
            exit "$status"
        fi
        echo "$script_name: screen $try lost ($(cat "$SHIBEI_SCREEN_LOST")): the test goes again" >&2
    done
    rm -f "$SHIBEI_SCREEN_LOST"
    exit 1
fi
screen_answers() { xprop -root -len 0 >/dev/null 2>&1; }
if [ "${xvfb:-}" = 1 ]; then
    for _ in $(seq 1 100); do
        screen_answers && break
        sleep 0.1
    done
    if ! screen_answers; then
        echo "$DISPLAY never answered" >"$SHIBEI_SCREEN_LOST"
        exit 1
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
    if [ "${xvfb:-}" = 1 ] && ! screen_answers; then
        echo "$DISPLAY stopped answering: $*" >"$SHIBEI_SCREEN_LOST"
        exit 1
    fi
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
run() {
    local name=$1 expected=$2 status=0
    shift 2
    mkdir -p "$work/$name"
    "$cli" --render --dir "$work/$name" "$@" >"$work/$name.log" 2>"$work/$name-err.log" ||
        status=$?
    [ "$status" = "$expected" ] || fail "$name: exit status $status"
}
