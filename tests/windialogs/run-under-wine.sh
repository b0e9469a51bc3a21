#!/usr/bin/env bash
# Runs the dialog tests (korvanta_windialogs_tests.exe) under Wine, in a prefix of their own
# inside the build folder, and ends that prefix's wineserver when done, also on failure.
#
#   run-under-wine.sh EXE WORKDIR [GTEST-ARGUMENT]...
set -euo pipefail
exe=$1 work=$(cd "$2" && pwd)
shift 2

source "$(dirname "$0")/../win32/wine-environment.sh" "$work/wineprefix"
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# Wine creates no window without an X server: the test display scripts/test started, else an
# Xvfb of our own on a free display.
if [ -n "${KORVANTA_TEST_DISPLAY:-}" ]; then
  export DISPLAY=$KORVANTA_TEST_DISPLAY
else
  startXvfb "$work/xvfb-display"
fi

mkdir -p "$WINEPREFIX"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init >/dev/null 2>&1 || true
  # A virtual desktop: Wine's windows are then not the X server's top-level windows, and
  # hiding one does not wait for a window manager that Xvfb does not have.
  "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
  "$wineserver" -w # the registry is saved when the server ends
fi

# Into a file, not a pipe: Wine's helper processes keep their inherited output open until
# the wineserver ends, so a reader of a pipe would wait for them.
output="$work/last-run.txt"
status=0
"$wine" "$exe" --gtest_color=no "$@" >"$output" 2>&1 || status=$?
cat "$output"
if grep -q 'Running 0 tests' "$output"; then
  echo "no test ran" >&2
  status=1
fi
exit "$status"
