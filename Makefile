# Quick start: `make run` opens the program, `make test` builds and runs every test.
# Both install what they need first (Debian 12, apt-get; through sudo when not root): `make run`
# the build set of scripts/packages-build.txt only, `make test` the package, test and windows sets
# too. `make test` runs the Linux tests, then cross-builds shibei-cli.exe and runs its tests under
# Wine (`make windows-test`).

BUILD    ?= build
JOBS     ?= $(shell nproc)
# Seconds that `make fuzz` gives each fuzz target.
FUZZ_SECONDS ?= 60
CMAKE_FLAGS ?=

.PHONY: all deps deps-package deps-test configure configure-tests configure-run programs build \
	test run package bench fuzz sanitize format format-check clean windows windows-test

all: build

deps:
	@scripts/install-deps.sh build

deps-package:
	@scripts/install-deps.sh build package

deps-test:
	@scripts/install-deps.sh build package test windows

# Tests stay as the build folder has them: off in a fresh one, on once `make test` has run.
configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

configure-tests: deps-test
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHIBEI_BUILD_TESTS=ON \
	    $(CMAKE_FLAGS) >/dev/null

# As configure, with the sample item site that `make run` serves where no display is available.
configure-run: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHIBEI_BUILD_SAMPLE_SITE=ON \
	    $(CMAKE_FLAGS) >/dev/null

# The window, the command line and the sample site; no test, no benchmark.
programs: configure-run
	@cmake --build $(BUILD) -j $(JOBS) --target programs

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: configure-tests format-check
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory windows-test

run: programs
	@scripts/run.sh $(BUILD)

# The .deb (and its -dbgsym .ddeb) in $(BUILD); see cmake/package.cmake.
package: deps-package configure
	@cmake --build $(BUILD) -j $(JOBS) --target package

bench: deps-test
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

# shibei-cli.exe for 64-bit Windows, cross-built with MinGW-w64 in $(BUILD)-windows (without
# --render); see scripts/windows-build.sh and docs/windows.md.
windows:
	@BUILD_WINDOWS=$(BUILD)-windows JOBS=$(JOBS) scripts/windows-build.sh

# The same with its tests, run under Wine; the end-to-end ones compare it with $(BUILD)'s
# shibei-cli on the sample site that $(BUILD) serves.
windows-test: configure-tests
	@cmake --build $(BUILD) -j $(JOBS) --target shibei-cli shibei-sample-site
	@BUILD_WINDOWS=$(BUILD)-windows JOBS=$(JOBS) scripts/windows-build.sh --test $(BUILD)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check: deps-test
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-asan $(BUILD)-tsan $(BUILD)-windows
