#!/usr/bin/env bash
# The tray program as a user runs it, on an X server with a tray (trayer), against the device
# simulator: it connects by itself, the demo text arrives in an X window, a lock chord adds
# the lock's icon to the tray, Disconnect from the tray menu removes it, a second copy (the
# headless korvanta) is refused, and Exit from the menu lets go of the key a chord holds.
# Arguments: korvanta-tray, korvanta, the simulator, korvanta-xsink, the demo chord script,
# the demo text. Skipped (status 77) without KORVANTA_TEST_DISPLAY or trayer.
set -u
tray_bin=$1 korvanta_bin=$2 sim_bin=$3 xsink_bin=$4 chords=$5 expected_file=$6
[ -n "${KORVANTA_TEST_DISPLAY:-}" ] || { echo "skipped: no KORVANTA_TEST_DISPLAY"; exit 77; }
command -v trayer >/dev/null && command -v xdotool >/dev/null && command -v xwininfo >/dev/null ||
  { echo "skipped: trayer, xdotool or xwininfo missing (scripts/setup installs them)"; exit 77; }
export DISPLAY=$KORVANTA_TEST_DISPLAY
work=$(mktemp -d)
chmod 700 "$work"
export XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config
# The program's own leaks are the unit tests' business; here Qt's and the X libraries' would
# only hide the result.
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; echo "--- korvanta-tray said:"; cat "$work/err" 2>/dev/null; exit 1; }

# Waits up to 20 s for a file to contain a text (a count of lines with it, when given).
wait_for() {
  local count=${3:-1}
  for _ in $(seq 200); do
    [ "$(grep -cF -- "$2" "$1" 2>/dev/null)" -ge "$count" ] && return 0
    sleep 0.1
  done
  fail "waited for '$2' in $(basename "$1")"
}
# The tray program's icons that the tray holds.
icons() { xwininfo -root -tree | grep -c '"korvanta-tray": ("korvanta-tray"'; }
wait_icons() {
  for _ in $(seq 100); do [ "$(icons)" -eq "$1" ] && return 0; sleep 0.1; done
  fail "the tray holds $(icons) icons of ours, not $1"
}
# Where the main icon is: of our icons in the tray, the one made first (the lowest window
# id); the tray puts new icons first, so its place changes as locks come and go.
main_icon_xy() {
  xwininfo -root -tree | grep '"korvanta-tray": ("korvanta-tray"' | sort |
    awk '{ split($NF, p, "+"); print p[2] + 11, p[3] + 11; exit }'
}
visible_windows() { xdotool search --onlyvisible --class korvanta-tray 2>/dev/null | wc -l; }
# Opens the menu with a click on the main icon and chooses an item counted from the end:
# 1 is Exit, 2 the connect item.
choose_from_end() {
  local xy
  xy=$(main_icon_xy)
  [ -n "$xy" ] || fail "no main icon in the tray"
  # The menu is one more visible window of the program; keys go to it only once it is shown,
  # which on a busy machine can take a while.
  local before
  before=$(visible_windows)
  xdotool mousemove $xy click 1
  for _ in $(seq 100); do [ "$(visible_windows)" -gt "$before" ] && break; sleep 0.1; done
  [ "$(visible_windows)" -gt "$before" ] || fail "the menu did not open"
  sleep 0.2
  for _ in $(seq "$1"); do xdotool key Up; done
  xdotool key Return
}

trayer --edge top --align left --widthtype request --height 24 --SetDockType true --expand false \
  >/dev/null 2>&1 &
pids+=($!)

# The demo, then caps lock, then Control held down for the next key.
{ echo "pause 500"; cat "$chords"; printf 'pause 300\nF3\nF10\n'; } >"$work/chords"
"$sim_bin" "$work/chords" >"$work/sim.out" 2>/dev/null &
pids+=($!)
wait_for "$work/sim.out" /dev/
port=$(head -n 1 "$work/sim.out")
"$korvanta_bin" init "$port" 2>/dev/null || fail "init"
"$korvanta_bin" select words 2>/dev/null || fail "select words"

"$xsink_bin" --output "$work/typed" >"$work/xsink.out" 2>&1 &
xsink_pid=$!
pids+=($xsink_pid)
wait_for "$work/xsink.out" ready

"$tray_bin" --output x11 >/dev/null 2>"$work/err" &
tray_pid=$!
pids+=($tray_pid)
wait_for "$work/err" "korvanta-tray: connected"
wait_icons 1
wait_for "$work/err" "locks: Caps Lock"
wait_icons 2
sleep 0.5
kill -TERM "$xsink_pid"; wait "$xsink_pid"
expected=$(cat "$expected_file")
[ "$(cat "$work/typed")" = "$expected" ] || fail "typed '$(cat "$work/typed")'"
"$xsink_bin" --pressed | grep -q Control || fail "the chord's Control key is not down"

# One copy per user: the headless program does not take the port away.
"$korvanta_bin" --output text >/dev/null 2>"$work/second" </dev/null && fail "a second copy ran"
grep -q "already running" "$work/second" || fail "the second copy did not say why it ended"

choose_from_end 2
wait_for "$work/err" "korvanta-tray: disconnected"
wait_for "$work/err" "locks: none"
wait_icons 1

# Connect again from the menu: the device plays its script again.
choose_from_end 2
wait_for "$work/err" "korvanta-tray: connected" 2
wait_for "$work/err" "locks: Caps Lock" 2
wait_icons 2
sleep 0.5
"$xsink_bin" --pressed | grep -q Control || fail "the chord's Control key is not down"

choose_from_end 1
wait "$tray_pid" || fail "exit status $? after Exit"
wait_icons 0
pressed=$("$xsink_bin" --pressed) || fail "keys still down after Exit: $pressed"
echo ok
