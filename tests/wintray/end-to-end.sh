# Sourced by run-wintray.sh (which set up the display, the prefix and the clean-up):
# Korvanta.exe from the build tree, in Wine's desktop shell, against korvanta-sim on COM7.
#   end-to-end.sh KORVANTA-EXE KEYSINK-EXE SIM NATIVE-PROGRAM-DIR DATA-DIR
korvanta=$1 helper_exe=$2 sim=$3 samples=$4 data=$5
[ -x "$sim" ] || { echo "no native korvanta-sim at $sim: build the native tools first" >&2; exit 1; }
[ -f "$samples/language/english.kvf" ] || { echo "no compiled sample rules in $samples" >&2; exit 1; }
bin=$(dirname "$korvanta")
keys="$work/keys.log" simlog="$work/sim.log"
main_class="Korvanta Control Application"
sink_class="Korvanta Key Sink"
WM_COMMAND=0x111 WM_RECONNECT=0x8065 WM_REPORT_KEYS_DOWN=0x8001
settings_key='HKEY_LOCAL_MACHINE\Software\Korvanta\Korvanta\Keyboard'
korvanta_pid=""
failures=0

windowsPath() { local p=$1; echo "Z:${p//\//\\}"; }
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
helper() { "$wine" "$helper_exe" "$@" 2>>"$work/helper.log" | tr -d '\r'; }
# waitFor SECONDS COMMAND...: until the command succeeds; 1 on time-out.
waitFor() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.3
  done
}
trayIcons() { helper trayicons | cut -d' ' -f1; }
trayBalloons() { helper trayicons | cut -d' ' -f2; }
trayIconsAre() { [ "$(trayIcons)" = "$1" ]; }
trayBalloonsAre() { [ "$(trayBalloons)" = "$1" ]; }
post() { "$wine" "$helper_exe" post "$@" >/dev/null 2>&1; }
windowExists() { "$wine" "$helper_exe" find "$@" >/dev/null 2>&1; }
# The repeat byte of every connection the simulator saw, in order.
repeatBytes() { awk '/ got / { if (after) printf "%s ", $NF; after = ($NF == "F3") }' "$simlog"; }
repeatBytesAre() { [ "$(repeatBytes)" = "$1" ]; }
storedFailures() {
  "$wine" reg query "$settings_key" /v ConnectionsFailed 2>/dev/null | tr -d '\r' | awk '/ConnectionsFailed/ { print $NF }'
}
storedFailuresAre() { [ "$(storedFailures)" = "$1" ]; }
# The characters typed, with each backspace taking the one before.
typedText() {
  awk '/^CHAR / { if ($2 == 8) { if (n > 0) n-- } else t[n++] = $2 + 0 } END { for (i = 0; i < n; i++) printf "%c", t[i] }' "$keys"
}
typedTextIs() { [ "$(typedText)" = "$1" ]; }
processEnded() { ! kill -0 "$1" 2>/dev/null; }

writeSettings() { # ConnectionsFailed RepeatRateDelay
  local boosters
  boosters=$(windowsPath "$bin/boosters")
  cat >"$work/settings.reg" <<REG
REGEDIT4

[HKEY_LOCAL_MACHINE\\Software\\Korvanta\\Korvanta\\Keyboard]
"KeyboardEventDelay"="0"
"ConnectionsFailed"="$1"
"RepeatRateDelay"="$2"
"BoosterFolder"="${boosters//\\/\\\\}"
"ActivePort"="COM7"
"ActiveFiles"="lenglish;sstandard;bwords"
REG
  "$wine" regedit /S "$(windowsPath "$work/settings.reg")" >/dev/null 2>&1
}

startSimulator() {
  stopSimulator
  : >"$work/sim-line.txt"
  : >"$simlog"
  "$sim" --verbose "$work/chords.txt" >"$work/sim-line.txt" 2>"$simlog" &
  sim_pid=$!
  waitFor 10 test -s "$work/sim-line.txt" || { echo "korvanta-sim did not start" >&2; exit 1; }
  ln -sfn "$(head -n1 "$work/sim-line.txt")" "$WINEPREFIX/dosdevices/com7"
}
stopSimulator() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  sim_pid=""
}

startKorvanta() {
  (cd "$bin" && exec "$wine" ./Korvanta.exe >>"$work/korvanta.log" 2>&1) &
  korvanta_pid=$!
  waitFor 20 windowExists "$main_class" || fail "Korvanta.exe made no main window"
}
# Exit from the menu; the program must end by itself with 0.
exitKorvanta() {
  post "$main_class" $WM_COMMAND 5003
  if waitFor 15 processEnded "$korvanta_pid"; then
    local code=0
    wait "$korvanta_pid" || code=$?
    [ "$code" = 0 ] || fail "Korvanta.exe ended with $code"
  else
    fail "Korvanta.exe did not end after Exit"
  fi
  korvanta_pid=""
}

# The program folder beside the program: the compiled sample rules and the character table.
for folder in language symbols boosters; do
  rm -rf "${bin:?}/$folder"
  cp -r "$samples/$folder" "$bin/$folder"
done
cp "$samples/VkKeyScanChars.txt" "$bin/"
# The demo, then the caps lock chord; then the device waits.
{ cat "$data/demo.chords"; printf 'F3\npause 600000\n'; } >"$work/chords.txt"
expected=$(sed 's/\xc3\xa9//g' "$data/demo.txt") # é comes as Alt + keypad keys: no WM_CHAR under Wine
rm -f "$keys" "$work/korvanta.log"

echo "== the desktop shell and the test window"
writeSettings 0 43
"$wine" explorer /desktop=shell,1024x768 >/dev/null 2>&1 &
desktop_pid=$!
waitFor 30 windowExists Shell_TrayWnd || { echo "the desktop shell did not start" >&2; exit 1; }
"$wine" "$helper_exe" sink "$(windowsPath "$keys")" >/dev/null 2>&1 &
sink_pid=$!
waitFor 20 grep -qs READY "$keys" || { echo "the test window did not start" >&2; exit 1; }

echo "== connects at start and types the demo"
startSimulator
startKorvanta
waitFor 20 repeatBytesAre "2B " || fail "no connection with the repeat byte 0x2B: $(repeatBytes)"
waitFor 30 typedTextIs "$expected" || fail "typed \"$(typedText)\", expected \"$expected\""
# é (130 in code page 850): Alt held while the keypad types 1 3 0.
alt_keys=$(awk '/^CHAR 102$/ { on = 1; next } on && /^CHAR / { exit } on && /KEYDOWN/ { printf "%s ", $2 }' "$keys")
case "$alt_keys" in
  "18 97 99 96 "* | "18 35 34 45 "*) ;;
  *) fail "é was not typed as Alt + keypad 1 3 0: key downs after 'f': $alt_keys" ;;
esac

echo "== the caps lock chord adds its icon with a balloon"
# The shell keeps a tooltip for every icon it ever showed, and shows a balloon for at least
# 10 s unless its icon goes away first.
waitFor 15 trayIconsAre 2 || fail "tray icons: $(trayIcons), expected the main icon and caps lock"
waitFor 15 trayBalloonsAre 1 || fail "no balloon shown for caps lock"

echo "== Disconnect removes the lock icon, Connect connects again"
post "$main_class" $WM_COMMAND 5002 || fail "cannot post Disconnect"
waitFor 6 trayBalloonsAre 0 || fail "the caps lock icon (and its balloon) stayed after Disconnect"
post "$main_class" $WM_COMMAND 5002 || fail "cannot post Connect"
waitFor 20 repeatBytesAre "2B 2B " || fail "no second connection: $(repeatBytes)"
waitFor 30 trayBalloonsAre 1 || fail "no caps lock icon after the demo played again"

echo "== a new repeat byte, applied while connected, reconnects with it"
writeSettings 0 106
post "$main_class" $WM_RECONNECT 0 || fail "cannot post WM_RECONNECT"
waitFor 20 repeatBytesAre "2B 2B 6A " || fail "no reconnection with 0x6A: $(repeatBytes)"

echo "== Exit while the demo is typed again leaves no key down"
exitKorvanta
post "$sink_class" $WM_REPORT_KEYS_DOWN 0
waitFor 10 grep -qs '^DOWN' "$keys" || fail "the test window did not report its keys"
down=$(grep '^DOWN' "$keys" | tail -n1)
[ "$down" = "DOWN" ] || fail "keys still down after Exit: ${down#DOWN }"

echo "== a failed connection counts, and the next start stays disconnected"
stopSimulator
rm -f "$WINEPREFIX/dosdevices/com7"
storedFailuresAre 0 || fail "ConnectionsFailed is $(storedFailures) after good connections"
startKorvanta
waitFor 20 windowExists "#32770" "Korvanta Error 101" || fail "no box \"Korvanta Error 101\""
storedFailuresAre 0 || fail "the failure was counted before the box was closed"
post "#32770" $WM_COMMAND 1 "Korvanta Error 101"
waitFor 10 storedFailuresAre 1 || fail "ConnectionsFailed is $(storedFailures), expected 1"
exitKorvanta
startSimulator
startKorvanta
sleep 3
grep -q 'got' "$simlog" && fail "a start after a failed attempt connected by itself (ConnectionsFailed" \
  "$(storedFailures)): $(head -n 3 "$simlog" | tr '\n' ' ')"
storedFailuresAre 1 || fail "ConnectionsFailed changed to $(storedFailures)"

echo "== a second start ends at once with 0"
second_start=$SECONDS
second=0
(cd "$bin" && timeout 30 "$wine" ./Korvanta.exe >/dev/null 2>&1) || second=$?
[ "$second" = 0 ] || fail "the second start ended with $second"
[ $((SECONDS - second_start)) -le 10 ] || fail "the second start took $((SECONDS - second_start)) s"
windowExists "$main_class" || fail "the first copy is gone"
exitKorvanta

echo "== $failures failures"
[ "$failures" = 0 ]
