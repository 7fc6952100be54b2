# Wraps CMake: set-up, build, tests and the sample session.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
MAKEFLAGS += --no-print-directory
CMAKE_FLAGS ?=

.PHONY: all setup configure build test demo bench clean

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

clean:
	@rm -rf $(BUILD)
