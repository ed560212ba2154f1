# The two commands of the README: `make run` and `make test`. Both install what is missing first.
# `make test` checks every C++ file against .clang-format, then runs every test in the ordinary
# build; then again in a second build made with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, where the fuzz targets also replay the files that once broke a
# reader; then once more in a third build made with clang and ThreadSanitizer, for the threads of
# the bands, strips, batches, decoding worker and window. The builds `make` configures stop on
# any compiler warning (WERROR=OFF lets them through); a build configured by hand chooses with
# -DKAMIRO_WERROR.
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc)
WERROR ?= ON
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
ASAN_CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release -DKAMIRO_SANITIZE=ON -DKAMIRO_BUILD_FUZZ=ON \
	-DKAMIRO_BUILD_BENCH=OFF
TSAN_CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release -DKAMIRO_TSAN=ON -DKAMIRO_BUILD_BENCH=OFF

# Leaks inside system libraries (fontconfig, Qt) are listed in the suppressions file; ours fail.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/.ci/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# What Qt and GLib, which are not built with ThreadSanitizer, do among their own threads is left
# out by the suppressions file; any report in our code fails the test.
TSAN_ENV = TSAN_OPTIONS=suppressions=$(CURDIR)/.ci/tsan.supp:halt_on_error=1:second_deadlock_stack=1:print_suppressions=0

.PHONY: deps configure build run test check-format test-plain test-sanitized configure-sanitized \
	build-sanitized test-thread configure-thread build-thread clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DKAMIRO_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)

# The sanitizer passes run after the plain one and one after the other, also under `make -j`.
test: check-format
	@$(MAKE) --no-print-directory test-plain
	@$(MAKE) --no-print-directory test-sanitized
	@$(MAKE) --no-print-directory test-thread

check-format: deps
	@bash scripts/check-format.sh

test-plain: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

configure-sanitized: deps
	@CC=clang CXX=clang++ cmake -S . -B $(ASAN_BUILD) $(ASAN_CMAKE_FLAGS) \
		-DKAMIRO_WERROR=$(WERROR) >/dev/null

# Test discovery runs the test programs while building, so they need the sanitizer settings too.
build-sanitized: configure-sanitized
	@$(SANITIZER_ENV) cmake --build $(ASAN_BUILD) -j $(JOBS)

test-sanitized: build-sanitized
	@cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

configure-thread: deps
	@CC=clang CXX=clang++ cmake -S . -B $(TSAN_BUILD) $(TSAN_CMAKE_FLAGS) \
		-DKAMIRO_WERROR=$(WERROR) >/dev/null

build-thread: configure-thread
	@$(TSAN_ENV) cmake --build $(TSAN_BUILD) -j $(JOBS)

# A child process that writes to its test's error output (the decoding worker) may report a race
# while the test still passes; ctest's log holds every test's output, so a report there fails.
test-thread: build-thread
	@cd $(TSAN_BUILD) && $(TSAN_ENV) ctest --output-on-failure -j $(JOBS)
	@if grep -q "WARNING: ThreadSanitizer" $(TSAN_BUILD)/Testing/Temporary/LastTest.log; then \
		echo "A ThreadSanitizer report in a test that passed: $(TSAN_BUILD)/Testing/Temporary/LastTest.log" >&2; \
		exit 1; fi

# The Debian package of the plain build, made by CPack: $(BUILD)/kamiro_<version>_<arch>.deb.
.PHONY: deb
deb: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
