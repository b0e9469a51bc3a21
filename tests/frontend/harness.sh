# Sourced by the end-to-end scripts that run korvanta against the device simulator. The caller
# has made `work`, a folder of its own: the program's runtime and settings folders go there,
# and at exit the program (main_pid) and the simulator (sim_pid) are ended and `work` removed.
# A script that ends either itself clears its pid.
export XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config
sim_pid="" main_pid=""
cleanup() {
  [ -n "$main_pid" ] && kill -KILL "$main_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill -KILL "$sim_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# Fails the test, with what korvanta wrote to $work/err.
fail() { echo "FAILED: $*"; [ -s "$work/err" ] && { echo "--- korvanta said:"; cat "$work/err"; }; exit 1; }
# Waits up to 15 s for a file to contain a text.
wait_for() {
  for _ in $(seq 150); do grep -qF -- "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  fail "waited for '$2' in $(basename "$1")"
}
