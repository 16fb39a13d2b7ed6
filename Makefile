# Two commands do all the set-up on a fresh Debian 12 machine:
#   make run    installs what is missing, builds and starts the program
#   make test   installs what is missing, builds and runs every test
#               (unit, scenario and end-to-end, then the unit tests again
#               under the address and undefined-behaviour sanitizers)

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)

.PHONY: all deps build run update-po test test-unit test-asan test-fuzz fuzz soak soak-build test-soak bench install uninstall package clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)/settings

# The translator's step: the catalogue template gathered again from the
# sources, and merged into every language's catalogue (po/README.md).
update-po:
	@bash po/update-po.sh

test-unit: build
	cd $(BUILD) && ctest --output-on-failure --timeout 300

$(ASAN_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSETTINGS_SANITIZE=ON -DSETTINGS_BENCH=OFF -DSETTINGS_TOOLS=OFF

test-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j$(JOBS) --target gui_tests app_tests
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -L unit --timeout 300

test: test-unit test-asan test-fuzz test-soak

# The readers' fuzz targets (fuzz/), built with clang and the sanitizers in
# their own folder; each runs FUZZ_SECONDS seconds from the seeds the program
# ships. `make test` runs each for 20 seconds.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60

fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) bash fuzz/run.sh $(FUZZ_BUILD)

test-fuzz: deps
	FUZZ_SECONDS=20 JOBS=$(JOBS) bash fuzz/run.sh $(FUZZ_BUILD)

# The soak (tests/soak): the whole program on the headless desktop, built
# with the sanitizers, under a seeded random stream of SOAK_EVENTS events; it
# checks the program's rules after every event and that its memory stays flat.
# A failure names the seed and the event to replay. `make test` runs 100,000.
# The sanitizer keeps a 1 MB quarantine and two-frame allocation stacks, so
# that its own memory settles early (the resident figure is then the
# program's) and the run stays quick; the seed replays a failure, for a
# rerun with longer stacks. The leak check runs when the soak ends.
SOAK_EVENTS ?= 1000000
SOAK_SEED   ?= 1
SOAK_ENV = ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=1:thread_local_quarantine_size_kb=64:malloc_context_size=2 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1

soak-build: deps $(ASAN_BUILD)/CMakeCache.txt
	@cmake -S . -B $(ASAN_BUILD) > /dev/null
	cmake --build $(ASAN_BUILD) -j$(JOBS) --target soak

soak: soak-build
	$(SOAK_ENV) SOAK_EVENTS=$(SOAK_EVENTS) SOAK_SEED=$(SOAK_SEED) $(ASAN_BUILD)/tests/soak

test-soak: soak-build
	$(SOAK_ENV) SOAK_EVENTS=100000 SOAK_SEED=$(SOAK_SEED) $(ASAN_BUILD)/tests/soak

# The start-up benchmark (bench/README.md). The windows it measures the
# program against are written with SDL2 and GTK 3, which the program does not
# use: their packages come with `install-deps.sh bench`, and the build is
# configured again so that it finds them and has the bench's targets.
# BENCH_ARGS goes to the script: `make bench BENCH_ARGS="-n 3 -c OTHER"`.
BENCH_ARGS ?=

bench:
	@bash scripts/install-deps.sh bench
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)
	@bash bench/startup_bench.sh $(BENCH_ARGS) $(BUILD)

# Installing: `make install` puts the program, its menu entry, icons, metadata
# and manual page under PREFIX (DESTDIR, when set, is put in front of every
# path, for staging); `make uninstall` removes what the last `make install`
# wrote (give it the same DESTDIR).
# `make package` builds the Debian package into $(BUILD)/package.
PREFIX ?= /usr/local

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)
	cp $(BUILD)/install_manifest.txt $(BUILD)/installed-files.txt

uninstall:
	@if [ ! -f $(BUILD)/installed-files.txt ]; then echo "nothing installed from $(BUILD)"; exit 0; fi; \
	while IFS= read -r f || [ -n "$$f" ]; do rm -fv "$(DESTDIR)$$f"; done < $(BUILD)/installed-files.txt; \
	rm -f $(BUILD)/installed-files.txt

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
