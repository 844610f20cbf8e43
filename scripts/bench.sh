#!/usr/bin/env bash
# Runs every benchmark executable of a bench build folder (make bench passes it as $1).
set -euo pipefail
build=${1:?usage: scripts/bench.sh BUILD_FOLDER}
export no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost
status=0
found=0
for bench in "$build"/*_bench; do
    [[ -x $bench ]] || continue
    found=1
    echo "=== $(basename "$bench")"
    "$bench" || status=1
done
if [[ $found == 0 ]]; then
    echo "no benchmark executables in $build" >&2
    exit 1
fi
exit $status
