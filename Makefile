# The two quick-start commands: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)

.PHONY: run test build bootstrap bench bench-report format

bootstrap:
	@bash scripts/bootstrap.sh

build: bootstrap
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOUNDCARDS_WERROR=ON >/dev/null
	@cmake --build build -j$(JOBS)

run: build
	@bash scripts/run.sh

test: bootstrap
	@bash scripts/test.sh

bench: build
	@cmake --build build -j$(JOBS) --target soundcards_bench
	@./build/soundcards_bench

# Every row of docs/PERFORMANCE.md with its reference, measured in the same run (Xvfb for windows).
bench-report: build
	@cmake --build build -j$(JOBS) --target soundcards sc_startup_floor sc_play_clip soundcards_bench
	@/usr/bin/python3 bench/bench_report.py --build build

format:
	@find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i
