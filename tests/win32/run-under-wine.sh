#!/usr/bin/env bash
# Runs the Windows platform tests (korvanta_win32_tests.exe) under Wine, in a prefix of their
# own inside the build folder, and ends that prefix's wineserver when done, also on failure.
#
#   run-under-wine.sh platform EXE WORKDIR        the tests that need no device
#   run-under-wine.sh device EXE WORKDIR SIM      the transports against korvanta-sim: each
#       group of tests gets a fresh simulator on a pseudo-terminal that Wine reaches as COM7
set -euo pipefail
mode=$1 exe=$2 work=$3 sim=${4:-}

source "$(dirname "$0")/wine-environment.sh" "$work/wineprefix"
port=COM7
sim_pid=""
watcher_pid=""

# A Windows path for a path of this machine (Wine's drive Z: is the root).
windowsPath() { local p=$1; echo "Z:${p//\//\\}"; }

stopSimulator() {
  if [ -n "$watcher_pid" ]; then kill "$watcher_pid" 2>/dev/null || true; wait "$watcher_pid" 2>/dev/null || true; fi
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  watcher_pid="" sim_pid=""
}
cleanup() {
  stopSimulator
  "$wineserver" -k 2>/dev/null || true
}
trap cleanup EXIT

mkdir -p "$WINEPREFIX"
# The wineserver takes a pseudo-terminal that a program opens as its controlling terminal and
# lists its objects on its standard error when the simulator's end goes away; that goes to a
# log here. Starting it first also makes the prefix's first start happen here, once.
"$wineserver" -p 2>>"$work/wineserver.log"
[ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot --init >/dev/null 2>&1

failed=0
# runTests FILTER [VAR=VALUE]...: one start of the test program, with the given environment.
runTests() {
  local filter=$1; shift
  echo "== $filter"
  local output="$work/last-run.txt"
  # Into a file, not a pipe: Wine's helper processes keep their inherited output open until
  # the wineserver ends, so a reader of a pipe would wait for them.
  if ! env "$@" "$wine" "$exe" --gtest_filter="$filter" --gtest_color=no >"$output" 2>&1; then
    failed=1
  fi
  cat "$output"
  # A filter that no longer matches any test must not pass quietly.
  if grep -q 'Running 0 tests' "$output"; then
    echo "no test matches $filter" >&2
    failed=1
  fi
}

# startSimulator SCRIPT-TEXT [OPTION]...: a fresh simulator playing the script, reached as COM7.
startSimulator() {
  local script=$1; shift
  printf '%s' "$script" >"$work/sim-script.txt"
  : >"$work/sim-line.txt"
  "$sim" "$@" "$work/sim-script.txt" >"$work/sim-line.txt" 2>"$work/sim-errors.txt" &
  sim_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/sim-line.txt" ] && break
    sleep 0.1
  done
  local line
  line=$(head -n1 "$work/sim-line.txt")
  [ -n "$line" ] || { echo "korvanta-sim did not start: $(cat "$work/sim-errors.txt")" >&2; exit 1; }
  ln -sfn "$line" "$WINEPREFIX/dosdevices/com7"
}

# Ends the simulator when the test asks for it (the line then drops), and says it has.
watchForDropRequest() {
  local request=$1
  rm -f "$request" "$request.done"
  (
    while [ ! -e "$request" ]; do sleep 0.05; done
    kill "$sim_pid" 2>/dev/null || true
    # Gone, or a zombie until this script collects it: either way its line is closed.
    while [ -e "/proc/$sim_pid" ] && [ "$(cut -d' ' -f3 "/proc/$sim_pid/stat" 2>/dev/null)" != Z ]; do
      sleep 0.05
    done
    touch "$request.done"
  ) &
  watcher_pid=$!
}

case "$mode" in
platform)
  runTests 'CommLine.*:ProgramFolder*:RegistrySettings*:Kinds/*:Texts/*:PortList.*:SerialTransportNoDevice.*'
  ;;
device)
  [ -x "$sim" ] || { echo "no native korvanta-sim at $sim: build the native tools first" >&2; exit 1; }
  chords=$'L1 M1 R1\npause 3000\nR2\nL1 M1 R1\n'
  log="$work/ftd2xx-calls.txt"

  # COM8 exists but refuses every open with access denied: Wine answers so for a folder.
  mkdir -p "$work/refusing-port"
  ln -sfn "$work/refusing-port" "$WINEPREFIX/dosdevices/com8"
  startSimulator "$chords"
  runTests 'SerialTransport.*:SerialConnection.*:PortProbe.*' KORVANTA_TEST_PORT=$port KORVANTA_TEST_REFUSING_PORT=COM8
  stopSimulator
  rm -f "$WINEPREFIX/dosdevices/com8"

  # The device goes away mid-chord: the driver ends the simulator when the test asks.
  startSimulator $'F2\npress L1 M1\npause 60000\n'
  watchForDropRequest "$work/drop-request"
  rm -f "$log"
  runTests 'FtdiLineDrop.*' KORVANTA_FTD2XX_PORT=$port KORVANTA_FTD2XX_LOG="$(windowsPath "$log")" \
    KORVANTA_FTD2XX_DIR="$(windowsPath "$work/ftd2xx_full")" \
    KORVANTA_TEST_DROP_REQUEST="$(windowsPath "$work/drop-request")" \
    KORVANTA_FTD2XX_UNPLUGGED="$(windowsPath "$work/drop-request.done")"
  stopSimulator

  for group in "FtdiTransport.*:FtdiConnection.*|ftd2xx_full" "FtdiLackingWrite.*|ftd2xx_without_write" \
               "FtdiLackingPurge.*|ftd2xx_without_purge"; do
    filter=${group%|*} folder=${group#*|}
    startSimulator "$chords"
    rm -f "$log"
    runTests "$filter" KORVANTA_FTD2XX_PORT=$port KORVANTA_FTD2XX_LOG="$(windowsPath "$log")" \
      KORVANTA_FTD2XX_DIR="$(windowsPath "$work/$folder")"
    stopSimulator
  done
  ;;
*)
  echo "unknown mode $mode" >&2; exit 2 ;;
esac
exit "$failed"
