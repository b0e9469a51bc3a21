#!/usr/bin/env bash
# The Linux program with "reconnect on", against the device simulator on a pseudo-terminal
# reached through a link the test makes: the link removed and the device gone, then a new
# device and the link made again; the program connects by itself and types again. With
# "reconnect off" (the default) it stays disconnected.
# Arguments: the korvanta program, the simulator, the demo chord script, the demo text.
set -u
korvanta_bin=$1 sim_bin=$2 chords=$3 expected_file=$4
work=$(mktemp -d)
link=$work/dev/korvanta-port
source "$(dirname "$0")/harness.sh"
korvanta() { "$korvanta_bin" "$@"; }
# How often a text is in a file.
count() { grep -cF -- "$2" "$1" 2>/dev/null; }
# A new device on a new pseudo-terminal; the link is made separately.
start_sim() {
  "$sim_bin" "$chords" >"$work/sim.out" 2>/dev/null &
  sim_pid=$!
  wait_for "$work/sim.out" /dev/
  pty=$(head -n 1 "$work/sim.out")
}
# The device is unplugged: its port goes first, then the device.
unplug() {
  rm -f "$link"
  kill -KILL "$sim_pid"; wait "$sim_pid" 2>/dev/null; sim_pid=""
}
start_korvanta() {
  "$korvanta_bin" --output text >"$work/out" 2>"$work/err" &
  main_pid=$!
}
stop_korvanta() {
  kill -TERM "$main_pid"; wait "$main_pid" || fail "exit status $? after SIGTERM"; main_pid=""
}
# The typed text with every erased character taken back. The program writes on at its own
# offset after the test empties the file, so the emptied part reads as NUL bytes: dropped.
typed() { tr -d '\000' <"$work/out" | perl -pe '1 while s/[^\x08]\x08//'; }

expected=$(cat "$expected_file")
mkdir -p "$work/dev"
start_sim
ln -s "$pty" "$link"
korvanta init "$link" 2>/dev/null || fail "init"
korvanta select words 2>/dev/null || fail "select words"
korvanta show 2>/dev/null | grep -q "^reconnect when the keyboard returns: off$" || fail "not off by default"
grep -qi "ReconnectWhenPresent" "$XDG_CONFIG_HOME/korvanta/korvanta.ini" && fail "init wrote the optional setting"
korvanta reconnect on 2>/dev/null || fail "reconnect on"
grep -q "^ReconnectWhenPresent=1$" "$XDG_CONFIG_HOME/korvanta/korvanta.ini" || fail "the setting was not stored"

start_korvanta
wait_for "$work/err" "korvanta: connected"
wait_for "$work/out" "keyboard!"

# Unplugged: it waits, and says so.
unplug
wait_for "$work/err" "Korvanta Error 111: Disconnecting Korvanta because of error"
wait_for "$work/err" "waiting for the keyboard on $link"
# Nothing is tried while the port is not there (no attempt, no failure counted).
sleep 1.5
[ "$(count "$work/err" "connecting to")" = 1 ] || fail "tried to connect while the port was gone"

# Plugged in again, on a different pseudo-terminal behind the same link: connects by itself
# and types again.
: >"$work/out"
start_sim
ln -s "$pty" "$link"
for _ in $(seq 150); do [ "$(count "$work/err" "korvanta: connected")" -ge 2 ] && break; sleep 0.1; done
[ "$(count "$work/err" "korvanta: connected")" = 2 ] || fail "did not connect again by itself"
wait_for "$work/out" "keyboard!"
[ "$(typed | head -n 1)" = "$expected" ] || fail "typed '$(typed)' after reconnecting"
grep -q "^ConnectionsFailed=0$" "$XDG_CONFIG_HOME/korvanta/korvanta.ini" || fail "failure count not 0"

# The user's disconnect ends the waiting: a device that comes back is left alone.
unplug
wait_for "$work/err" "waiting for the keyboard on $link"
kill -USR1 "$main_pid" # connect: fails at once (no port), and the waiting starts afresh
wait_for "$work/err" "Korvanta Error 101: Cannot connect to Korvanta"
stop_korvanta

# Started after a failed attempt, with the keyboard there: it waits for it and connects.
start_sim
ln -s "$pty" "$link"
start_korvanta
wait_for "$work/err" "waiting for the keyboard on $link"
wait_for "$work/err" "korvanta: connected"
wait_for "$work/out" "keyboard!"
stop_korvanta

# Off: the device going away leaves it disconnected, even when the port comes back.
korvanta reconnect off 2>/dev/null || fail "reconnect off"
start_korvanta
wait_for "$work/err" "korvanta: connected"
unplug
wait_for "$work/err" "Korvanta Error 111: Disconnecting Korvanta because of error"
start_sim
ln -s "$pty" "$link"
sleep 2
[ "$(count "$work/err" "connecting to")" = 1 ] || fail "connected by itself with the setting off"
grep -q "waiting for the keyboard" "$work/err" && fail "waited for the keyboard with the setting off"
[ "$(tail -n 1 "$work/err")" = "korvanta: disconnected" ] || fail "not left disconnected"
stop_korvanta
echo "ok"
