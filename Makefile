# Set-up, build, run and test. Every target sets the machine up first (idempotent).
JOBS ?= $(shell nproc)
BUILD ?= build
export CCACHE_SLOPPINESS := time_macros,include_file_mtime,include_file_ctime
export CCACHE_DIR ?= $(HOME)/.cache/quellory-ccache
# Paths inside the checkout are hashed relative to it, so several checkouts share one cache.
export CCACHE_BASEDIR ?= $(CURDIR)

RELEASE_DIR := $(BUILD)/release

.PHONY: all setup build run test test-tsan bench pack clean format check install uninstall

all: build

setup:
	@bash scripts/setup.sh $(BUILD)

$(RELEASE_DIR)/build.ninja: | setup
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQL_UNITY=ON

build: setup $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	@$(MAKE) --no-print-directory pack

# The samples pack is built once into the release folder, beside the application, never committed.
pack: $(RELEASE_DIR)/build.ninja
	@bash scripts/build-pack.sh $(RELEASE_DIR)

run: build
	bash scripts/run.sh $(RELEASE_DIR)

# The release build's application, samples pack, desktop entry, icon and plug-ins: for this user
# (~/.local/bin, ~/.local/share, ~/.lv2, ~/.vst3), or with PREFIX=/usr/local or /usr as root for
# everyone ($PREFIX/bin, $PREFIX/share, $PREFIX/lib/lv2, $PREFIX/lib/vst3); DESTDIR stages that.
# Every file goes into a manifest beside the pack; uninstall removes those and nothing else. A PREFIX
# that is refused, or places that are not writable, stop it before the build.
PREFIX ?=
DESTDIR ?=
install:
	@PREFIX="$(PREFIX)" DESTDIR="$(DESTDIR)" bash scripts/install.sh check
	@$(MAKE) --no-print-directory build
	@PREFIX="$(PREFIX)" DESTDIR="$(DESTDIR)" bash scripts/install.sh install $(RELEASE_DIR)

uninstall:
	@PREFIX="$(PREFIX)" DESTDIR="$(DESTDIR)" bash scripts/install.sh uninstall

# Tests run in a build with AddressSanitizer and UndefinedBehaviorSanitizer (build/test), under a
# virtual X display; then the threaded ones again with ThreadSanitizer (build/tsan). The script sets
# the machine up first and prints the time of each phase.
test:
	bash scripts/test.sh $(BUILD) $(JOBS)

# The tests whose code crosses threads (tests/support/threaded-tests.txt) under ThreadSanitizer, in
# a build folder of their own (also the last step of `make test`).
test-tsan: setup
	bash scripts/test-tsan.sh $(BUILD)/tsan $(JOBS)

# Formats our own sources with .clang-format. `make test` fails on code this would change;
# QL_SKIP_FORMAT_CHECK=1 skips that check for one run.
format:
	@bash scripts/format.sh

# The fast source checks that `make test` runs first: layers, the README's environment variables,
# formatting.
check:
	@bash scripts/check-layers.sh
	@bash scripts/check-environment.sh
	@bash scripts/format.sh --check

bench: setup $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target quellory_bench
	$(RELEASE_DIR)/bench/quellory_bench

clean:
	rm -rf $(BUILD)/release $(BUILD)/test $(BUILD)/tsan
