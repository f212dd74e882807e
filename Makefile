# The two everyday commands: `make run` and `make test`; `make bench` runs the benchmarks.
PRESETS := default asan
JOBS ?= $(shell nproc)

.PHONY: deps deps-arm64 deps-web run test test-arm64 web run-web test-web bench-web bench fuzz fuzz-boxes soak monkey build build-asan clean

deps:
	@scripts/install-deps

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

build-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

run: build
	scripts/run-player $(ARGS)

test: build build-asan
	ctest --preset default -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The arm64 cross build (preset arm64), every test run under qemu-user. Its resource tree is
# drawn by the default preset's resgen, which is built first.
test-arm64: deps-arm64
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS) --target resgen
	cmake --preset arm64 >/dev/null
	cmake --build --preset arm64 -j $(JOBS)
	ctest --preset arm64 -j $(JOBS)

deps-arm64:
	@scripts/install-deps --arm64

# The browser build (preset web): the libraries built with emcc from Debian's source packages
# (cached in build/web/deps), the resource tree drawn by the default preset's resgen, and the
# page in build/web/site. `make run-web` serves it on loopback; `make test-web` plays it in
# headless Chromium. Neither is part of `make test`.
web: deps-web
	scripts/build-web-deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS) --target resgen whirligo-timeserver
	cmake --preset web >/dev/null
	cmake --build --preset web -j $(JOBS)

run-web: web
	scripts/run-web

test-web: deps-web
	scripts/test-web

bench-web: web
	@[ -d build/web/node/node_modules/playwright-core ] || (mkdir -p build/web/node && cd build/web/node && npm install --silent --no-audit --no-fund playwright-core@1 >/dev/null)
	node bench/web-page.mjs

deps-web:
	@scripts/install-deps --web

bench: deps
	cmake --preset default -DWHIRLIGO_BENCH=ON >/dev/null
	cmake --build --preset default -j $(JOBS)
	scripts/run-bench

# The saving soak: a long session of swipes, drags, purchases and payouts killed at SOAK_KILLS
# random moments, every gesture and every flow of the feature screens killed after each of its
# writes (the start after half of the kills under a locked store); not part of `make test`.
SOAK_KILLS ?= 300
soak: build
	WHIRLIGO_SOAK_KILLS=$(SOAK_KILLS) build/default/tests/desktop_saves_tests \
	  --gtest_filter='RandomKills.*:Gestures/KilledGesture.*:Flows/KilledFlow.*'

# The libFuzzer targets (clang), each run for FUZZ_TIME seconds; not part of `make test`.
FUZZ_TIME ?= 60
fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	fuzz/run $(FUZZ_TIME)

# 10 000 seeded box openings with random reopens, checked against the whole store; not part
# of `make test`. WHIRLIGO_SOAK_OPENINGS and WHIRLIGO_SOAK_SEED change the run.
fuzz-boxes: build
	build/default/tests/soak_boxes

# The guide's first session with random touches between its steps, MONKEY_SEEDS seeds from
# MONKEY_FIRST_SEED; `make test` runs 6 of them.
MONKEY_SEEDS ?= 2000
MONKEY_FIRST_SEED ?= 1
monkey: build
	WHIRLIGO_MONKEY_SEEDS=$(MONKEY_SEEDS) WHIRLIGO_MONKEY_FIRST_SEED=$(MONKEY_FIRST_SEED) \
	  build/default/tests/desktop_guide_tests --gtest_filter='GuideMonkey.*'

clean:
	rm -rf build
