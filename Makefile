# The two quick-start commands: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)

.PHONY: run test build bootstrap bench format package

bootstrap:
	@bash scripts/bootstrap.sh

build: bootstrap
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOUNDCARDS_WERROR=ON >/dev/null
	@cmake --build build -j$(JOBS)

run: build
	@bash scripts/run.sh

test: bootstrap
	@bash scripts/test.sh

# The Debian package, build/soundcards_VERSION_ARCH.deb (CPack; see docs/DEPLOYING.md).
package: build
	@cmake --build build --target package

bench: build
	@cmake --build build -j$(JOBS) --target soundcards_bench
	@./build/soundcards_bench

format:
	@find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i
