#!/usr/bin/env bash
# The Windows build's tests under Wine, in a fresh Wine prefix inside the build folder: the export
# table of the plug-in, the load tests, the unit tests, and the bundled sample run by vxhost.exe
# compared byte for byte with the Linux program's output (when a Linux build is given).
#   scripts/test-windows.sh [WINDOWS_BUILD] [LINUX_BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
linux=${2:-}
export WINEPREFIX=$PWD/$build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1 || true
fail=0

# The factory unmangled (C linkage), and every exported class and routine of the public API.
exports=$(x86_64-w64-mingw32-objdump -p "$build/VxPwCommonCmd.dll")
for name in '\] createObject$' CModifyWstCmd_PW CModifyWstCmd_HYPC CDeleteWstCmd_PW \
  DeleteWastageRelation DeleteWastageRelationAndProxy CSchemeItemModifyCmd UpdateChildAmount \
  CBillAmountModifyCmd CPwUpdateTransport.*UpdateTran CUpdateWastPartNotifyInstance; do
  if ! grep -qE "$name" <<<"$exports"; then
    echo "test-windows: VxPwCommonCmd.dll does not export $name" >&2
    fail=1
  fi
done
[ $fail -eq 0 ] && echo "test-windows: export table: createObject and the API classes and routines"

# Left out under Wine, by name:
#   VxhostVersion.*: runs the program through a POSIX shell (std::system with its quoting).
#   Hostile*, *Deep*: the 100,000-level and 200,000-child trees and the very deep bills of the
#             stack tests; Wine's heap walks its free list, so their hundreds of thousands of
#             live blocks take many minutes there (natively seconds; on Linux in make test).
# Left out of the Windows build altogether (CMakeLists.txt): the pseudo-terminal and libedit
# tests, the Chromium test of the report page and the program tests through a POSIX shell; the
# fork-based registry unload test (tests/load).
skip='Hostile*:*Deep*:VxhostVersion.*'
(cd "$build" && wine vxpw_load_tests.exe) || fail=1
(cd "$build" && wine vxpw_tests.exe --gtest_filter="-$skip" --gtest_brief=1) || fail=1

# The bundled sample: the same output as the Linux program's.
if [ -n "$linux" ] && [ -x "$linux/vxhost" ]; then
  # The time the session took, at the end of its summary line, is the one part that may differ.
  untimed='s/, in [0-9.]* s$//'
  "$linux/vxhost" | sed "$untimed" >"$build/sample-linux.out" || true
  (cd "$build" && wine vxhost.exe | sed "$untimed" >sample-windows.out) || true
  if cmp -s "$build/sample-linux.out" "$build/sample-windows.out"; then
    echo "test-windows: sample: $(wc -l <"$build/sample-windows.out") lines, as on Linux"
  else
    echo "test-windows: the sample's output differs from Linux:" >&2
    diff "$build/sample-linux.out" "$build/sample-windows.out" | head -20 >&2 || true
    fail=1
  fi
fi

[ $fail -eq 0 ] && echo "test-windows: passed"
exit $fail
