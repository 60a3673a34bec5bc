# SPDX-License-Identifier: Apache-2.0
# The two quick-start commands: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)

.PHONY: run test build configure bootstrap bench bench-report format package package-check fuzz

bootstrap:
	@bash scripts/bootstrap.sh

configure: bootstrap
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOUNDCARDS_WERROR=ON >/dev/null

# Everything: the programs, the tests and the benchmarks.
build: configure
	@cmake --build build -j$(JOBS)

# Only the app and its content.
run: configure
	@cmake --build build -j$(JOBS) --target soundcards
	@bash scripts/run.sh

test: bootstrap
	@bash scripts/test.sh

# The Debian packages soundcards and soundcards-data in build-package/, built with Debian's
# hardening flags and reproducibly (see docs/DEPLOYING.md); only the programs and the content.
package: bootstrap
	@JOBS=$(JOBS) bash packaging/build_package.sh build-package

# The packages of the last commit built in two clones and compared byte for byte, then lintian and
# the metainfo's validation with its network check (packaging/test_reproducible.sh).
package-check: bootstrap
	@JOBS=$(JOBS) bash packaging/test_reproducible.sh build-repro

# Long fuzzing: every target for FUZZ_SECONDS (default 600) from its corpus, JOBS at a time, in the
# clang ASan+UBSan build that `make test` also uses. See docs/TESTING.md.
FUZZ_SECONDS ?= 600
fuzz: bootstrap
	@cmake -S . -B build-asan -DSOUNDCARDS_WERROR=ON -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_COMPILER=clang++ "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" \
	  -DSC_SANITIZE=address,undefined -DSC_FUZZ=ON >/dev/null
	@cmake --build build-asan -j$(JOBS) --target fuzz_targets
	@JOBS=$(JOBS) bash fuzz/run.sh long build-asan $(FUZZ_SECONDS)

bench: configure
	@cmake --build build -j$(JOBS) --target soundcards soundcards_bench
	@./build/soundcards_bench

# Every row of docs/PERFORMANCE.md with its reference, measured in the same run (Xvfb for windows).
bench-report: configure
	@cmake --build build -j$(JOBS) --target soundcards sc_startup_floor sc_play_clip soundcards_bench
	@/usr/bin/python3 bench/bench_report.py --build build

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i
