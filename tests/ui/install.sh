#!/usr/bin/env bash
# install.sh CMAKE BUILD FILES: `cmake --install` of BUILD into a fresh prefix puts there exactly
# the files that FILES lists (tests/package/installed-files.txt, the .deb's set), both programs
# runnable, and the data files pass tests/package/data_files.sh.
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
"$(dirname "$files")/data_files.sh" "$prefix"
echo "install: passed"
