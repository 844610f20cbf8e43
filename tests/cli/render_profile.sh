#!/usr/bin/env bash
# render_profile.sh SHIBEI_CLI SITE_SERVER SAMPLE_FOLDER: `shibei-cli --render` writes nothing
# outside the folders it was given. HOME, the XDG folders and the runtime folder all point into a
# fresh home, and after each run nothing is in it but the output folder and, with --profile DIR,
# DIR: no preferences of the engine's own data location, no cache beside it. `--profile newprof`
# is a folder that does not exist yet, written with a space: it is made and used, not taken for
# an address.
set -euo pipefail
cli=$1
site_server=$2
sample=$3

script_name=render_profile
# shellcheck source=../support/script_helpers.sh
source "$(dirname "$0")/../support/script_helpers.sh"

"$site_server" --log "$sample" >"$work/site.log" 2>&1 &
pids+=($!)
until_true 10 grep -q '^http://' "$work/site.log" || fail "the sample site did not start"
origin=$(sed -n 1p "$work/site.log")
item="$origin/item.html?id=600100200300"

# run NAME [OPTION...]: a run in a home of its own; every entry left there, but those below
# out/ and newprof/, into $work/NAME.left.
run() {
    local name=$1
    shift
    local home=$work/$name
    mkdir -p "$home/out" "$home/runtime"
    chmod 700 "$home/runtime"
    local status=0
    (cd "$home" && env HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
        XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home/runtime" \
        SHIBEI_RENDER_LOOPBACK_ONLY=1 "$cli" --render "$@" --dir out "$item" \
        >"$work/$name.out" 2>"$work/$name.err") || status=$?
    [ "$status" = 0 ] || fail "$name: exit status $status: $(cat "$work/$name.err")"
    (cd "$home" && find . -mindepth 1 -not -path './out' -not -path './out/*' \
        -not -path './runtime' -not -path './newprof' -not -path './newprof/*' |
        LC_ALL=C sort) >"$work/$name.left"
    [ ! -s "$work/$name.left" ] || fail "$name: written outside its folders: $(head -n 20 \
        "$work/$name.left" | tr '\n' ' ')"
    [ -n "$(find "$home/out" -name '*.jpg')" ] || fail "$name: no picture saved"
}

run profile --profile newprof
[ -f "$work/profile/newprof/Cookies" ] || fail "the profile was not kept in newprof"
run off-the-record
echo "render_profile: nothing written outside the profile and the output folder"
