# The two quick-start commands: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build build-run run studio test sanitize thread-sanitize fuzz package clean \
  web web-test run-web

# CMake's own progress percentage, without make's "Entering directory" line for every sub-make.
BUILD_TOOL_FLAGS = -- --no-print-directory

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) $(BUILD_TOOL_FLAGS)

# Only what `make run` starts: the game and the content server (no tests, no benchmarks).
# The "Built target" line of each library up to date is left out, so a run that builds nothing
# opens with the game's own lines; what is compiled still shows with CMake's percentage.
build-run: configure
	@bash -o pipefail -c "cmake --build $(BUILD) -j $(JOBS) --target enazo enazo-content-server $(BUILD_TOOL_FLAGS) \
	  | { grep --line-buffered -v '\] Built target' || true; }"

run: build-run
	@bash scripts/run.sh

# The writers' studio at http://127.0.0.1:8080/studio/ and the game in author mode beside it.
studio: configure
	@cmake --build $(BUILD) -j $(JOBS) --target enazo enazo-content-server enazo-lint $(BUILD_TOOL_FLAGS)
	@bash scripts/studio.sh

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer in its own
# folder (build-sanitize/); any report fails its test.
sanitize: deps
	@bash scripts/sanitize.sh build-sanitize $(JOBS)

# The tests of what other threads call into (the host hand-over), built with ThreadSanitizer
# in build-tsan/; any report fails.
thread-sanitize: deps
	@bash scripts/thread_sanitize.sh build-tsan $(JOBS)

# Each libFuzzer program (clang) for FUZZ_SECONDS from its seed corpus in fuzz/corpus/.
FUZZ_SECONDS ?= 60
fuzz: deps
	@bash scripts/fuzz.sh $(FUZZ_SECONDS) build-fuzz

# A Debian package of the game in build/package/ (see README: Installing the package).
package: build-run
	@cd $(BUILD) && cpack -G DEB --config CPackConfig.cmake -B package

# The browser edition in build-web/ (README: The web edition). The libraries it links are built
# from Debian's source packages the first time and cached (scripts/web/build-deps.sh).
web: configure
	@bash scripts/web/build.sh $(BUILD) $(JOBS)

# The content server with the browser edition at http://127.0.0.1:8090/play/: plain HTTP on the
# loopback address, which a browser treats as secure, so no certificate warning comes first.
run-web: web
	@cmake --build $(BUILD) -j $(JOBS) --target enazo-content-server $(BUILD_TOOL_FLAGS)
	@echo "The web edition: open http://127.0.0.1:8090/play/ (Ctrl-C stops the server)"
	@$(BUILD)/bin/enazo-content-server --http --port 8090

# The browser edition played in headless Chromium against the content server (tests/web/).
web-test: web build
	@cd $(BUILD) && ctest --output-on-failure -L web --timeout 600

clean:
	rm -rf $(BUILD) build-web build-web-cmake
