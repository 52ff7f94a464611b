# The two set-up commands of the README:
#   make run    installs what is missing, builds, serves the demo feeds on loopback and opens the app
#   make test   installs what is missing, builds and runs every test
# The web app on loopback: make web-demo (builds the site first when missing, then serves it with
# the demo feeds on http://127.0.0.1:$(DEMO_PORT)/ for Chromium).
# Further targets: make bench (benchmarks), make fuzz (short fuzzing runs, needs clang),
# make asan (the whole suite under Address/UndefinedBehavior/LeakSanitizer).
# Publishing the web app: make web WEBSITE=https://www.example.com (the maker's web site, which
# the app's logo opens; required), then scripts/publish-web build-web/site DEST.

BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
DEMO_PORT ?= 8642
SCREEN  ?= 960x640
# The maker's web site named in the published page. make web refuses to package without one;
# the tests and the demo build theirs with the demo server's web site.
WEBSITE ?=
DEMO_WEBSITE = http://localhost:$(DEMO_PORT)

.PHONY: deps build run test asan bench fuzz clean web web-test web-demo

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	$(MAKE) web-test WEBSITE=$(or $(WEBSITE),$(DEMO_WEBSITE))
	@# The native build's test of the Node runner builds the runner in build-web/wasm, where the
	@# page is built next. The browser tests run against the web build just made; their browser
	@# and packages come first.
	if [ -f build-web/site-test/index.html ]; then tests/web/install; fi
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

run: build
	scripts/run-demo $(BUILD) $(DEMO_PORT) $(SCREEN)

asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DVL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL_BUILD_TESTS=OFF -DVL_BUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	scripts/run-bench build-bench

fuzz:
	scripts/install-deps clang libclang-rt-14-dev
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVL_BUILD_TESTS=OFF -DVL_BUILD_ASSETS=OFF -DVL_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)
	scripts/run-fuzz build-fuzz

# The browser build: the static site in build-web/site/ (the libraries are built into
# build-web/deps on first use).
web: deps
	@if [ -z "$(WEBSITE)" ]; then echo "make web: name the maker's web site, which the app's logo opens:" \
	  "make web WEBSITE=https://www.example.com (make web-demo and make test give the demo's own)" >&2; exit 2; fi
	scripts/build-web-deps build-web/deps
	emcmake cmake -S . -B build-web/wasm -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL_WEB_DEPS=$(CURDIR)/build-web/deps >/dev/null
	cmake --build build-web/wasm -j $(JOBS)
	scripts/package-web --app build-web/wasm/app --out build-web/site --website "$(WEBSITE)"

# The test build of the site in build-web/site-test/: the same app with the hooks that the
# browser tests, the benchmarks and outside tools drive it with (window.vertalineState,
# window.vertalineRunScript, ?script=ADDRESS, ...; app/web/library_test_hooks.js lists them).
# The published site (make web) has none of them.
web-test: web
	scripts/package-web --app build-web/wasm/app-test --out build-web/site-test --website "$(WEBSITE)"

# The web app and the demo feeds from the demo server on loopback, until Ctrl-C.
web-demo: build
	if [ ! -f build-web/site/index.html ]; then $(MAKE) web WEBSITE=$(or $(WEBSITE),$(DEMO_WEBSITE)); fi
	$(BUILD)/tools/feedserver/vl-feedserver --root demo --site build-web/site --port $(DEMO_PORT)

clean:
	rm -rf build build-asan build-bench build-fuzz build-web/wasm build-web/site build-web/site-test
