#!/usr/bin/env bash
# The plug-in builds against the platform's interface headers alone: each of its sources is
# compiled with host/include as the only project include path, and none of them names the
# stand-in's own machinery.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
if grep -nE '(^|[^a-z])host::|standin/|\.\./host|\.(str|view|vec)\(\)' frame/* commands/* notify/*; then
  echo "check-boundary: the plug-in names stand-in helpers (above)" >&2
  status=1
fi
for source in frame/*.cpp commands/*.cpp notify/*.cpp; do
  if ! g++ -std=c++20 -fsyntax-only -Wall -Wextra -Werror -Ihost/include "$source"; then
    echo "check-boundary: $source does not build with the platform headers alone" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "check-boundary: the plug-in builds with the platform's interface headers alone"
exit $status
