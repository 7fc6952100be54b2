#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
set -euo pipefail

# libedit-dev: line editing in the host program; libcli11-dev: its command line;
# libcpp-httplib-dev: the web server of `vxhost serve`; chromium and a
# CJK font: the browser test of its session report and the report's screenshot; librapidcheck-dev:
# the property tests; libpugixml-dev: the stand-in's clipboard documents; libmuparser-dev: the
# formula benchmark's reference; libsimdjson-dev: the load benchmark's second reference (linked
# into the benchmark only); clang and libclang-rt-14-dev (libFuzzer and the sanitizer
# runtimes): the fuzz targets (scripts/fuzz.sh); doxygen: the API reference; python3-jsonschema:
# the test that checks files against the estimate schema (docs/estimate.schema.json).
packages=(cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libedit-dev
  libcli11-dev libcpp-httplib-dev chromium fonts-wqy-microhei librapidcheck-dev libpugixml-dev
  libmuparser-dev libsimdjson-dev clang libclang-rt-14-dev doxygen python3-jsonschema)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# Node.js and npm: the editor's browser test installs playwright-core into the build tree with npm
# (CMake does, at configure time). A Node.js that came with the machine is used as it is.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get install -y ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "setup: missing Debian packages: ${missing[*]}" >&2
  echo "setup: run as root:  sudo $line" >&2
  exit 1
fi
