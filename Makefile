# Front door. `make` installs what is missing, builds the three targets and
# collects the programs in dist/; `make test` runs every test suite (native,
# win64 under Wine, win32 under the private 32-bit Wine).
#   dist/sfxpack                        native builder tool (both stubs built in)
#   dist/x86/, dist/x64/                per Windows target: BxSetup.exe (the
#                                       installer), stub/BxSetup.exe, payload/,
#                                       sfxpack.exe
# One build does it: the native tree (build/native) configured with
# BX_WINDOWS_BUILDS=ON drives the two Windows trees (build/win32,
# build/win64) and orders the work by the files each part needs: the stubs,
# then the native sfxpack that carries them and appends the payload, then
# the rest of the Windows trees (cmake/WindowsBuilds.cmake).
# `make test-native` builds the native tree alone (on a tree that `make`
# has configured, with the Windows trees its sfxpack needs).
JOBS ?= $(shell nproc)
# Signing: with SIGN_CERT and SIGN_KEY (PEM certificate and key) the build
# ends by signing every installer in dist/ with osslsigncode; without them
# nothing is signed.
SIGN_CERT ?=
SIGN_KEY ?=
INSTALLERS = dist/x64/BxSetup.exe dist/x86/BxSetup.exe

# The installer `make demo` shows: x64 or x86.
ARCH ?= x64

# The Windows tests open real windows, so they run inside a virtual X display.
WINE_CTEST = xvfb-run -a -s "-screen 0 1024x768x24" ctest --preset

.PHONY: all bootstrap bootstrap-native build native install test test-native test-win64 test-win32 test-asan \
	test-large fuzz-build fuzz fuzz-smoke tidy demo clean

all: build

bootstrap:
	@sh scripts/bootstrap

bootstrap-native:
	@sh scripts/bootstrap native

build: bootstrap
	cmake --preset native -DBX_WINDOWS_BUILDS=ON
	cmake --build --preset native -j $(JOBS)
	cmake --install build/native --prefix dist >/dev/null
ifneq ($(SIGN_CERT)$(SIGN_KEY),)
	@test -n "$(SIGN_CERT)" && test -n "$(SIGN_KEY)" || { echo "make: signing needs both SIGN_CERT and SIGN_KEY" >&2; exit 2; }
	for installer in $(INSTALLERS); do sh scripts/sign-installer "$(SIGN_CERT)" "$(SIGN_KEY)" $$installer || exit 1; done
endif

# The native tree as it is configured: alone on a fresh tree, with the
# Windows trees once `make` has configured it so.
native: bootstrap-native
	cmake --preset native
	cmake --build --preset native -j $(JOBS)

# Installs the native sfxpack as a Linux tool: PREFIX/bin/sfxpack, its man
# page (share/man/man1/sfxpack.1) and its bash completion, under DESTDIR
# when given (for packages).
PREFIX ?= /usr/local
DESTDIR ?=
install: build
	DESTDIR="$(DESTDIR)" cmake --install build/native --component tool --prefix "$(PREFIX)"

# Every suite, one after the other, after the whole build.
test: build
	ctest --preset native -j $(JOBS)
	$(MAKE) test-asan fuzz-smoke
	$(WINE_CTEST) win64
	$(WINE_CTEST) win32

test-native: native
	ctest --preset native -j $(JOBS)

# The native suite again, built with AddressSanitizer and UBSan.
test-asan: bootstrap-native
	cmake --preset native-asan
	cmake --build --preset native-asan -j $(JOBS)
	ctest --preset native-asan -j $(JOBS)

# The fuzz target over the archive reader and extractor (clang, libFuzzer,
# ASan, UBSan), seeded with installers made by the builder. fuzz-smoke runs
# it for FUZZ_SECONDS; a long campaign: make fuzz FUZZ_RUNS=10000000.
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?= 10000000
FUZZ_CORPUS = build/fuzz/corpus
fuzz-build: bootstrap-native
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	build/fuzz/tests/fuzz/make_seeds build/fuzz/seeds
	mkdir -p $(FUZZ_CORPUS)

fuzz-smoke: fuzz-build
	build/fuzz/tests/fuzz/archive_fuzzer -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $(FUZZ_CORPUS) build/fuzz/seeds

fuzz: fuzz-build
	build/fuzz/tests/fuzz/archive_fuzzer -runs=$(FUZZ_RUNS) -print_final_stats=1 $(FUZZ_CORPUS) build/fuzz/seeds

test-win64 test-win32: build
	$(WINE_CTEST) $(@:test-%=%)

# Not in `make test` (minutes, and about 7 GB of disk while it runs): an
# installer whose last stream crosses 2 GiB, extracted by the 64- and 32-bit
# engine under Wine (tests/tools/large_archive_test.sh).
test-large: build
	tests/tools/large_archive_test.sh "$(CURDIR)" dist/sfxpack dist/x64/sfxpack.exe dist/x86/sfxpack.exe build

# clang-tidy (.clang-tidy) over the product code, from the compilation
# databases of the native tree and of the win64 tree (the Windows-only code);
# any finding fails. Needs the trees configured only, not built.
tidy: bootstrap
	cmake --preset native >/dev/null
	cmake --preset win64 >/dev/null
	JOBS=$(JOBS) sh scripts/tidy build/native build/win64

# Runs the installer of ARCH under Wine and saves a screenshot of every page.
demo: build
	sh scripts/demo $(ARCH)

clean:
	rm -rf build dist

# --- Benchmark (bench/; results in docs/performance.md) ----------------------
# make bench        the full run: ~200 MiB payloads, BENCH_RUNS (7) runs of
#                   each case; BENCH_LARGE=1 adds the 1 GiB payload,
#                   BENCH_WINE=1 the installer's GUI under Wine. Writes
#                   docs/performance.md.
# make bench-smoke  small payloads, 3 runs: shows that the bench still runs
#                   (CI); never fails on timing.
# make bench-clean  removes what runs left in build/bench/ (payloads,
#                   installers, outputs, the Wine prefix); a run removes its
#                   own at its end unless BENCH_KEEP=1.
# The bench's own programs build in build/bench/, apart from the main builds.
BENCH_BUILD = build/bench
BENCH_WINE_ON = $(filter 1,$(BENCH_WINE))
BENCH_ARGS = --source . --sfxpack build/native/tools/sfxpack --stub build/win64/stub/BxSetup.exe \
	--payload-tool $(BENCH_BUILD)/native/bench/bench_payload --reference $(BENCH_BUILD)/native/bench/bench_reference \
	--measure $(BENCH_BUILD)/native/bench/bench_measure --retrying $(BENCH_BUILD)/native/bench/bench_retrying_extract $(if $(filter 1,$(BENCH_KEEP)),--keep)
BENCH_COMMAND = make bench$(if $(BENCH_RUNS), BENCH_RUNS=$(BENCH_RUNS))$(if $(BENCH_LARGE), BENCH_LARGE=$(BENCH_LARGE))$(if $(BENCH_WINE), BENCH_WINE=$(BENCH_WINE))

.PHONY: bench bench-smoke bench-tools bench-driver bench-clean

bench-tools: build
	cmake -S . -B $(BENCH_BUILD)/native -DCMAKE_BUILD_TYPE=Release -DBX_BUILD_BENCH=ON \
		-DBX_BUILD_TESTS=OFF -DBX_BUILD_TOOLS=OFF
	cmake --build $(BENCH_BUILD)/native -j $(JOBS) --target bench_payload bench_reference bench_measure bench_retrying_extract

bench-driver: build
	cmake -S . -B $(BENCH_BUILD)/win64 --toolchain cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
		-DBX_BUILD_BENCH=ON -DBX_HOST_SFXPACK=$(CURDIR)/build/native/tools/sfxpack
	cmake --build $(BENCH_BUILD)/win64 -j $(JOBS) --target bench_gui_driver

bench: bench-tools $(if $(BENCH_WINE_ON),bench-driver)
	$(if $(BENCH_WINE_ON),xvfb-run -a -s "-screen 0 1024x768x24") python3 bench/run_bench.py $(BENCH_ARGS) \
		--work $(BENCH_BUILD)/full --doc docs/performance.md --command "$(BENCH_COMMAND)" \
		$(if $(BENCH_WINE_ON),--driver $(BENCH_BUILD)/win64/bench/bench_gui_driver.exe --sfxpack-exe dist/x64/sfxpack.exe)

bench-smoke: bench-tools
	python3 bench/run_bench.py $(BENCH_ARGS) --work $(BENCH_BUILD)/smoke --smoke

bench-clean:
	rm -rf $(BENCH_BUILD)/full $(BENCH_BUILD)/smoke
