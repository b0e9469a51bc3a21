#!/usr/bin/env bash
# The Linux program as a user runs it, against the device simulator, with the text output:
# start, connect, type, a second copy refused, new settings applied while connected, the
# device unplugged, a failed attempt not retried by itself, and exit on SIGTERM.
# Arguments: the korvanta program, the simulator, the demo chord script, the demo text.
set -u
korvanta_bin=$1 sim_bin=$2 chords=$3 expected_file=$4
work=$(mktemp -d)
source "$(dirname "$0")/harness.sh"
korvanta() { "$korvanta_bin" "$@"; }
start_sim() {
  "$sim_bin" "$chords" >"$work/sim.out" 2>/dev/null &
  sim_pid=$!
  wait_for "$work/sim.out" /dev/
  port=$(head -n 1 "$work/sim.out")
}
# The typed text with every erased character taken back.
typed() { perl -pe '1 while s/[^\x08]\x08//' "$work/out"; }

expected=$(cat "$expected_file")
start_sim
korvanta init "$port" 2>/dev/null || fail "init"
korvanta select words 2>/dev/null || fail "select words"
korvanta show 2>/dev/null | grep -q "^port: $port$" || fail "show does not give the port"
korvanta init "$port" 2>/dev/null && fail "init overwrote an existing settings file"

"$korvanta_bin" --output text >"$work/out" 2>"$work/err" &
main_pid=$!
wait_for "$work/err" "connected"
wait_for "$work/out" "keyboard!"
[ "$(typed | head -n 1)" = "$expected" ] || fail "typed '$(typed)'"

# A second copy ends at once, saying so.
korvanta --output text >/dev/null 2>"$work/second" </dev/null
[ $? -ne 0 ] || fail "a second copy ran"
grep -q "already running" "$work/second" || fail "a second copy did not say why it ended"

# New settings applied while connected: a new connection, which the device answers by
# playing its script again.
korvanta repeat 3 31 2>/dev/null || fail "repeat"
: >"$work/out"
kill -HUP "$main_pid"
wait_for "$work/err" "reconnecting"
wait_for "$work/out" "keyboard!"
grep -q "^RepeatRateDelay=96$" "$XDG_CONFIG_HOME/korvanta/korvanta.ini" || fail "repeat not stored"

# The device is unplugged.
kill -KILL "$sim_pid"; wait "$sim_pid" 2>/dev/null; sim_pid=""
wait_for "$work/err" "Korvanta Error 111: Disconnecting Korvanta because of error"

# A failed attempt is not retried, not even at the next start.
kill -USR1 "$main_pid"
wait_for "$work/err" "Korvanta Error 101: Cannot connect to Korvanta"
grep -q "^ConnectionsFailed=1$" "$XDG_CONFIG_HOME/korvanta/korvanta.ini" || fail "failure not counted"
kill -TERM "$main_pid"; wait "$main_pid" || fail "exit status $? after SIGTERM"; main_pid=""
"$korvanta_bin" --output text >"$work/out" 2>"$work/err" &
main_pid=$!
wait_for "$work/err" "does not connect by itself"
sleep 1
grep -q "connecting to" "$work/err" && fail "connected by itself after a failed attempt"
kill -TERM "$main_pid"; wait "$main_pid" || fail "exit status $? after SIGTERM"; main_pid=""
echo "ok"
