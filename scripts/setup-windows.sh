#!/usr/bin/env bash
# The Windows cross build's tools and dependencies: Debian's mingw-w64 compiler (POSIX threads),
# Wine to run the test programs, and Windows builds of pugixml, GoogleTest and rapidcheck made
# from Debian's sources (GoogleTest from the `googletest` package, pugixml and rapidcheck from
# their Debian source packages, fetched with `apt-get source` through an apt list of this
# script's own, so that the machine's apt configuration stays as it is). Everything built goes
# under DEPS (default .deps/windows in the source tree), never into the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=${VXPW_WINDOWS_DEPS:-$root/.deps/windows}
jobs=${JOBS:-4}

packages=(cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 googletest
  dpkg-dev nlohmann-json3-dev libcli11-dev)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup-windows: missing Debian packages: ${missing[*]}" >&2
    echo "setup-windows: run as root:  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "setup-windows: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi

# One stamp per dependency and version of this script's recipe: a finished build is kept.
recipe=1
stamp() { echo "$deps/.built-$1-$recipe"; }
toolchain=$root/cmake/mingw-w64-x86_64.cmake
src=$deps/src
mkdir -p "$src"

cross_cmake() {  # source dir, build dir, extra arguments
  local s=$1 b=$2
  shift 2
  cmake -S "$s" -B "$b" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVXPW_WINDOWS_DEPS="$deps" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" "$@" >/dev/null
  cmake --build "$b" -j "$jobs" >/dev/null
  cmake --install "$b" >/dev/null
}

# apt-get source through a private list of Debian's source archive (the suites the machine's
# sources name), its own state and cache folders.
fetch_source() {  # source package name
  local pkg=$1 apt=$deps/apt
  if [ ! -f "$apt/updated" ]; then
    mkdir -p "$apt/lists/partial" "$apt/archives/partial"
    local suite
    suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    cat >"$apt/sources.list" <<LIST
deb-src http://deb.debian.org/debian $suite main
LIST
    apt-get -qq -o APT::Sandbox::User=root -o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null \
      -o Dir::State::Lists="$apt/lists" -o Dir::Cache::Archives="$apt/archives" update
    touch "$apt/updated"
  fi
  rm -rf "$src/$pkg"
  mkdir -p "$src/$pkg"
  (cd "$src/$pkg" && apt-get -qq -o APT::Sandbox::User=root -o Dir::Etc::SourceList="$apt/sources.list" \
    -o Dir::Etc::SourceParts=/dev/null -o Dir::State::Lists="$apt/lists" \
    -o Dir::Cache::Archives="$apt/archives" source --download-only "$pkg" >/dev/null &&
    dpkg-source --no-check -x ./*.dsc tree >/dev/null)
}

# The header-only libraries of the build machine (nlohmann-json, CLI11), with their package
# files, copied beside the others: the cross build then searches the target's folders only.
if [ ! -f "$(stamp headers)" ]; then
  mkdir -p "$deps/include" "$deps/share/cmake"
  cp -r /usr/include/nlohmann /usr/include/CLI "$deps/include/"
  cp -r /usr/share/cmake/nlohmann_json /usr/share/cmake/CLI11 "$deps/share/cmake/"
  touch "$(stamp headers)"
fi

if [ ! -f "$(stamp googletest)" ]; then
  echo "setup-windows: GoogleTest for Windows"
  cross_cmake /usr/src/googletest "$deps/build/googletest" -Dgtest_disable_pthreads=OFF
  touch "$(stamp googletest)"
fi

if [ ! -f "$(stamp pugixml)" ]; then
  echo "setup-windows: pugixml for Windows"
  fetch_source pugixml
  cross_cmake "$src/pugixml/tree" "$deps/build/pugixml" -DBUILD_SHARED_LIBS=OFF \
    -DPUGIXML_BUILD_TESTS=OFF
  touch "$(stamp pugixml)"
fi

if [ ! -f "$(stamp rapidcheck)" ]; then
  echo "setup-windows: rapidcheck for Windows"
  fetch_source rapidcheck
  cross_cmake "$src/rapidcheck/tree" "$deps/build/rapidcheck" -DBUILD_SHARED_LIBS=OFF \
    -DRC_ENABLE_TESTS=OFF -DRC_ENABLE_EXAMPLES=OFF -DRC_INSTALL_ALL_EXTRAS=ON
  touch "$(stamp rapidcheck)"
fi
