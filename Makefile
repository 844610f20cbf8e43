# Quick start: `make run` opens the program, `make test` builds and runs every test.
# Both install what they need first (Debian 12, apt-get; through sudo when not root).

BUILD    ?= build
JOBS     ?= $(shell nproc)
# Seconds that `make fuzz` gives each fuzz target.
FUZZ_SECONDS ?= 60
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run bench fuzz sanitize format format-check clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build format-check
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD)

bench: deps
	@cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DSHIBEI_BUILD_BENCH=ON \
	    -DSHIBEI_BUILD_TESTS=ON -DSHIBEI_BUILD_UI=ON >/dev/null
	@cmake --build $(BUILD)-bench -j $(JOBS)
	@scripts/bench.sh $(BUILD)-bench

# libFuzzer targets (clang), each for FUZZ_SECONDS from its committed corpus; see scripts/fuzz.sh.
fuzz: deps
	@FUZZ_SECONDS=$(FUZZ_SECONDS) BUILD_FUZZ=$(BUILD)-fuzz JOBS=$(JOBS) scripts/fuzz.sh

# The tests without the window under ASan+UBSan, then under TSan; see scripts/sanitize.sh.
sanitize: deps
	@BUILD_ASAN=$(BUILD)-asan JOBS=$(JOBS) scripts/sanitize.sh address
	@BUILD_TSAN=$(BUILD)-tsan JOBS=$(JOBS) scripts/sanitize.sh thread

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check: deps
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-asan $(BUILD)-tsan
