# Wraps CMake: set-up, build, tests and the sample session.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
MAKEFLAGS += --no-print-directory
CMAKE_FLAGS ?=

WINDOWS_BUILD ?= build-windows

.PHONY: all setup configure build test demo bench clean windows windows-test

all: build

setup:
	@scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The demo needs the plug-in, the platform library and vxhost only (vxhost depends on both).
demo: configure
	@cmake --build $(BUILD) -j $(JOBS) --target vxhost
	@$(BUILD)/vxhost

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target vxpw_bench
	@$(BUILD)/vxpw_bench

# The Windows cross build (mingw-w64) and its tests under Wine.
windows:
	@scripts/setup-windows.sh
	@cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DVXPW_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS)

windows-test: windows
	@scripts/test-windows.sh $(WINDOWS_BUILD) $(BUILD)

clean:
	@rm -rf $(BUILD)
