# The two commands of the README, plus the benchmarks. Each does its own set-up.
JOBS ?= $(shell nproc)
CONFIGURE = cmake --preset
BUILD = cmake --build
HOST_DIRS = -DTARNWICK_WIN64_DIR=$(CURDIR)/build/win64 \
            -DTARNWICK_WIN32_DIR=$(CURDIR)/build/win32 \
            -DTARNWICK_FUZZ_DIR=$(CURDIR)/build/fuzz

.PHONY: run test bench setup win32 dist pictures

# The main job: build the shipped DLLs into dist/ and run the simulated game
# session, then the windowed session under wine64, where the stand-in game
# starts the 64-bit Tarnwick.dll through the 64-bit loader.
run: dist
	$(CONFIGURE) host $(HOST_DIRS) >/dev/null
	$(BUILD) build/host --target tarnwick_sim -j $(JOBS)
	./build/host/sim/tarnwick_sim
	$(CONFIGURE) win64 >/dev/null
	$(BUILD) build/win64 --target steam_api steam_api_orig stand_in_game Tarnwick -j $(JOBS)
	tools/windowed-session build/win64

# Every test: host under sanitizers, win64 under wine64, the DLLs' PE checks and a
# short run of each fuzz target. The host build also builds the benchmarks (not
# run), so that they keep building. CTest's summary line comes last.
test: setup
	$(CONFIGURE) win32 >/dev/null
	$(BUILD) build/win32 -j $(JOBS)
	$(CONFIGURE) win64 >/dev/null
	$(BUILD) build/win64 -j $(JOBS)
	$(CONFIGURE) fuzz >/dev/null
	$(BUILD) build/fuzz -j $(JOBS)
	$(CONFIGURE) host $(HOST_DIRS) >/dev/null
	$(BUILD) build/host -j $(JOBS)
	tools/run-tests build/host $(JOBS)

# Pictures of the menu's pages (home, a page with every kind of setting, the
# presets, a key capture beside a shared key) and of the modules' pages and
# windows over the fake world into docs/pictures/, drawn by the overlay under
# wine64.
pictures: setup
	$(CONFIGURE) win64 >/dev/null
	$(BUILD) build/win64 --target menu_pictures module_pictures -j $(JOBS)
	tools/with-display tools/with-wine tools/pictures build/win64 docs/pictures

# The host's benchmarks, then those that run under wine64 on a virtual display.
bench: setup
	$(CONFIGURE) bench >/dev/null
	$(BUILD) build/bench -j $(JOBS)
	@for b in $$(find build/bench/bench -maxdepth 1 -type f -executable | sort); do "$$b" || exit 1; done
	$(CONFIGURE) bench-win64 >/dev/null
	$(BUILD) build/bench-win64 -j $(JOBS)
	@for b in $$(find build/bench-win64/bench -maxdepth 1 -name '*.exe' | sort); do \
	  tools/with-display tools/with-wine tools/wine-run "$$b" || exit 1; done

dist: setup
	$(CONFIGURE) win32 >/dev/null
	$(BUILD) build/win32 -j $(JOBS)
	mkdir -p dist
	cp build/win32/core/dll/Tarnwick.dll build/win32/loader/steam_api.dll dist/

setup:
	@if [ "$$(id -u)" = 0 ]; then bash tools/setup.sh; else sudo bash tools/setup.sh; fi
