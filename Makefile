# The two commands of the README: `make run` and `make test`. Each does all the set-up it needs.
JOBS ?= $(shell nproc)

# `make fuzz`: the libFuzzer targets (clang), each for FUZZ_SECONDS; `make fuzz-ci` briefly.
FUZZ_SECONDS ?= 600

.PHONY: setup run build test build-asan bench clean build-fuzz fuzz fuzz-ci package

setup:
	@tools/setup.sh

build/release/build.ninja: | setup
	cmake --preset release

# The two programs only; the tests build in `make test`, the benchmarks in `make bench`.
PROGRAMS = dossier dossier-cli

build: setup build/release/build.ninja
	cmake --build --preset release -j $(JOBS) --target $(PROGRAMS)

run: build
	build/release/bin/dossier $(ARGS)

# The Debian package of the release build, checked by lintian: build/release/package/dossier_*.deb.
package: build
	rm -f build/release/package/*.deb
	cd build/release && cpack -G DEB
	lintian --fail-on error build/release/package/*.deb

build/asan/build.ninja: | setup
	cmake --preset asan

build-asan: setup build/asan/build.ninja
	cmake --build --preset asan -j $(JOBS)

test: build-asan
	ctest --preset asan -j $(JOBS)

build/fuzz/build.ninja: | setup
	cmake --preset fuzz

build-fuzz: setup build/fuzz/build.ninja
	cmake --build --preset fuzz -j $(JOBS)

fuzz: build-fuzz
	tools/fuzz.sh $(FUZZ_SECONDS)

fuzz-ci: build-fuzz
	FUZZ_SEED=1 tools/fuzz.sh 30

bench: build
	@if [ -x bench/run.sh ]; then bench/run.sh; else echo "no benchmarks yet"; fi

clean:
	rm -rf build
