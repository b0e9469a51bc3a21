#!/usr/bin/env bash
# Runs the tray program's tests under Wine on an Xvfb display of their own, in a Wine prefix of
# their own whose programs share one desktop with the desktop shell's taskbar and tray, and
# leaves nothing running, also on failure.
#
#   run-wintray.sh window PREFIX WORKDIR TESTS-EXE
#       the main window in the test program (korvanta_wintray_tests.exe)
#   run-wintray.sh e2e PREFIX WORKDIR KORVANTA-EXE KEYSINK-EXE SIM NATIVE-PROGRAM-DIR DATA-DIR
#       Korvanta.exe in Wine's desktop shell, connected to korvanta-sim on COM7, typing the
#       demo into a test window
set -euo pipefail
mode=$1 prefix=$2 work=$3
shift 3

source "$(dirname "$0")/../win32/wine-environment.sh" "$prefix"
sim_pid="" desktop_pid="" sink_pid="" korvanta_pid=""

cleanup() {
  "$wineserver" -k 2>/dev/null || true
  for pid in $korvanta_pid $sink_pid $desktop_pid $sim_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT

mkdir -p "$work" "$WINEPREFIX"
startXvfb "$work/xvfb-display"

"$wineserver" -p 2>>"$work/wineserver.log"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init >/dev/null 2>&1
  # Every program on one virtual desktop named "shell", which has a taskbar and a tray.
  "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d shell /f >/dev/null 2>&1
  "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v shell /d 1024x768 /f >/dev/null 2>&1
fi

case "$mode" in
window)
  exe=$1
  output="$work/window-tests.txt"
  # Into a file: Wine's helper processes keep an inherited pipe open until the wineserver ends.
  status=0
  "$wine" "$exe" --gtest_color=no >"$output" 2>&1 || status=$?
  cat "$output"
  grep -q 'Running 0 tests' "$output" && { echo "no tests ran" >&2; exit 1; }
  exit "$status"
  ;;
e2e)
  # Sourced: its processes are ended by the clean-up here.
  . "$(dirname "$0")/end-to-end.sh" "$@"
  ;;
*)
  echo "unknown mode $mode" >&2; exit 2 ;;
esac
