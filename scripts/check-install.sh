#!/usr/bin/env bash
# The installed package, from a built tree (default build/): installs it into a temporary prefix
# and moves the prefix (the package must not depend on where it was installed), checks that the
# installed headers build with the installed include folders alone, builds and runs the example
# host against the package, and checks that an install of the Plugin component alone holds no
# stand-in and is refused by a host that asks for the StandIn component.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
jobs=${JOBS:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/staged" >/dev/null
mv "$work/staged" "$work/prefix"
prefix=$work/prefix

# One translation unit that includes every installed header: plug-in headers by package path,
# platform and stand-in headers as the plug-in's headers include them.
{
  (cd "$prefix/include" && find VxPwCommonCmd -name '*.h' -not -path '*/platform/*' | sort |
    sed 's/.*/#include <&>/')
  (cd "$prefix/include/VxPwCommonCmd/platform" && find . -name '*.h' | sort |
    sed 's|^\./||; s/.*/#include "&"/')
} >"$work/all_headers.cpp"
if ! g++ -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I"$prefix/include" \
  -I"$prefix/include/VxPwCommonCmd/platform" "$work/all_headers.cpp"; then
  echo "check-install: the installed headers do not build on their own (above)" >&2
  exit 1
fi

cmake -S examples/minimal_host -B "$work/example" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$work/example" -j "$jobs" >/dev/null
"$work/example/minimal_host"

cmake --install "$build" --prefix "$work/plugin-only" --component Plugin >/dev/null
if compgen -G "$work/plugin-only/lib/libvxpwhost.so*" >/dev/null ||
  [ -e "$work/plugin-only/include/VxPwCommonCmd/platform/standin" ]; then
  echo "check-install: the Plugin component installs the stand-in" >&2
  exit 1
fi
if cmake -S examples/minimal_host -B "$work/refused" -DCMAKE_PREFIX_PATH="$work/plugin-only" \
  >"$work/refused.log" 2>&1; then
  echo "check-install: a host that asks for StandIn found a Plugin-only install" >&2
  exit 1
fi
if ! grep -q "component StandIn is not installed" "$work/refused.log"; then
  cat "$work/refused.log" >&2
  echo "check-install: a Plugin-only install was refused for another reason (above)" >&2
  exit 1
fi
echo "check-install: the installed package builds and runs the example host"
