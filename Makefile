# The two commands of the README: `make run` and `make test`. Both install what is missing first.
# `make test` runs every test twice: in the ordinary build, then in a second build made with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, where the fuzz targets also replay the files
# that once broke a reader.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
ASAN_CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release -DKAMIRO_SANITIZE=ON -DKAMIRO_BUILD_FUZZ=ON \
	-DKAMIRO_BUILD_BENCH=OFF

# Leaks inside system libraries (fontconfig, Qt) are listed in the suppressions file; ours fail.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/.ci/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: deps configure build run test test-plain test-sanitized configure-sanitized \
	build-sanitized clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)

# The sanitizer pass runs after the plain one, also under `make -j`.
test: test-plain
	@$(MAKE) --no-print-directory test-sanitized

test-plain: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

configure-sanitized: deps
	@CC=clang CXX=clang++ cmake -S . -B $(ASAN_BUILD) $(ASAN_CMAKE_FLAGS) >/dev/null

# Test discovery runs the test programs while building, so they need the sanitizer settings too.
build-sanitized: configure-sanitized
	@$(SANITIZER_ENV) cmake --build $(ASAN_BUILD) -j $(JOBS)

test-sanitized: build-sanitized
	@cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# The Debian package of the plain build, made by CPack: $(BUILD)/kamiro_<version>_<arch>.deb.
.PHONY: deb
deb: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
