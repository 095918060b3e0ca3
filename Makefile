# The two commands of the README: `make run` and `make test`. Each does all the set-up it needs.
JOBS ?= $(shell nproc)

.PHONY: setup run build test build-asan bench clean

setup:
	@tools/setup.sh

build/release/build.ninja: | setup
	cmake --preset release

build: setup build/release/build.ninja
	cmake --build --preset release -j $(JOBS)

run: build
	build/release/bin/dossier $(ARGS)

build/asan/build.ninja: | setup
	cmake --preset asan

build-asan: setup build/asan/build.ninja
	cmake --build --preset asan -j $(JOBS)

test: build-asan
	ctest --preset asan -j $(JOBS)

bench: build
	@if [ -x bench/run.sh ]; then bench/run.sh; else echo "no benchmarks yet"; fi

clean:
	rm -rf build
