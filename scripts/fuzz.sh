#!/usr/bin/env bash
# Builds the libFuzzer targets (clang; address and undefined-behaviour sanitizers) and runs each
# for a bounded time, starting from its committed seed corpus.
#
#   scripts/fuzz.sh [TARGET...]        all targets when none is named
#   FUZZ_SECONDS=60                    time per target
#   BUILD_FUZZ=build-fuzz              build folder
#
# Fails on the first crash, sanitizer report or mismatch with the reference; the input that did it
# is left in $BUILD_FUZZ/artifacts/<target>/. Copy it into fuzz/corpus/<target>/ under a name
# that says what it holds, fix the fault, and commit both: every input that once failed stays in
# the corpus, and each later run replays it first. New inputs that the run finds go to a scratch
# corpus in the build folder, never into the committed one.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
build=${BUILD_FUZZ:-build-fuzz}
jobs=${JOBS:-$(nproc)}
all=(fuzz_text fuzz_find_matches fuzz_address_after fuzz_classify_address fuzz_saving_path)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

scripts/install-deps.sh build fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DSHIBEI_BUILD_FUZZ=ON -DSHIBEI_BUILD_UI=OFF -DSHIBEI_BUILD_TESTS=OFF >/dev/null
if ! cmake --build "$build" -j "$jobs" --target "${targets[@]}" >"$build/build.log" 2>&1; then
    tail -n 60 "$build/build.log"
    exit 1
fi

# A leak or any sanitizer report ends the run as a crash does.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for target in "${targets[@]}"; do
    scratch="$build/corpus/$target"
    artifacts="$build/artifacts/$target"
    mkdir -p "$scratch" "$artifacts"
    log="$build/$target.log"
    start=$SECONDS
    if "$build/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$scratch" "fuzz/corpus/$target" \
        >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        echo "$target: ok, $runs runs in $((SECONDS - start)) s ($rate/s)"
    else
        echo "$target: FAILED after $((SECONDS - start)) s; the tail of $log:"
        tail -n 40 "$log"
        ls "$artifacts"/* 2>/dev/null | sed 's/^/  input: /'
        status=1
    fi
done
exit $status
