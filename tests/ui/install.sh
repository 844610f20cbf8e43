#!/usr/bin/env bash
# install.sh CMAKE BUILD FILES: `cmake --install` of BUILD into a fresh prefix puts there exactly
# the files that FILES lists (tests/package/installed-files.txt, the .deb's set), both programs
# runnable (the command line's --render with its installed module), and the data files pass
# tests/package/data_files.sh.
set -euo pipefail
cmake=$1
build=$2
files=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
    echo "install: $*" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
found=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
expected=$(grep -v -E '^\s*(#|$)' "$files" | sort)
[ "$found" = "$expected" ] || fail "the installed files differ from $files:
$(diff <(echo "$expected") <(echo "$found") || true)"
for program in shibei shibei-cli; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done
"$prefix/bin/shibei-cli" --version | grep -q '^shibei-cli ' || fail "bin/shibei-cli does not run"
# --render finds its module where the installation put it: a page that cannot load fails as such.
out=$(SHIBEI_RENDER_LOOPBACK_ONLY=1 "$prefix/bin/shibei-cli" --render --quiet --dir "$prefix" \
    http://127.0.0.1:9/ 2>&1) && fail "--render of a page that cannot load exited 0"
grep -qF 'failed: http://127.0.0.1:9/: no image found (the page did not load)' <<<"$out" ||
    fail "--render did not run from the installation: $out"
"$(dirname "$files")/data_files.sh" "$prefix"
echo "install: passed"
