#!/usr/bin/env bash
# Builds the program without its window and runs the text, net, engine and command-line tests
# under sanitizers.
#
#   scripts/sanitize.sh address   AddressSanitizer + UndefinedBehaviorSanitizer, in build-asan
#   scripts/sanitize.sh thread    ThreadSanitizer, in build-tsan
#
# Any report fails the test that made it, and so the pass. libcurl, OpenSSL and Boost come from
# Debian uninstrumented; scripts/sanitizers/ holds the few suppressions they need, each with its
# reason.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:?usage: scripts/sanitize.sh address|thread}
jobs=${JOBS:-$(nproc)}
here=$PWD/scripts/sanitizers
case $kind in
address)
    build=${BUILD_ASAN:-build-asan}
    sanitize=address,undefined
    export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
    export LSAN_OPTIONS=suppressions=$here/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ;;
thread)
    build=${BUILD_TSAN:-build-tsan}
    sanitize=thread
    export TSAN_OPTIONS=suppressions=$here/tsan.supp:halt_on_error=1:second_deadlock_stack=1
    ;;
*)
    echo "usage: scripts/sanitize.sh address|thread" >&2
    exit 2
    ;;
esac

scripts/install-deps.sh build test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHIBEI_SANITIZE="$sanitize" \
    -DSHIBEI_BUILD_UI=OFF -DSHIBEI_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs"
