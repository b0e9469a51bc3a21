#!/usr/bin/env bash
# Installs, runs, upgrades and removes the setup program under Wine, in a prefix made afresh
# inside the build folder, and ends that prefix's wineserver when done, also on failure.
#
#   run-installer-test.sh SETUP CHECK WORKDIR VERSION MANUAL SAMPLES TABLE
#     SETUP    the setup program          CHECK    InstallCheck.exe
#     WORKDIR  where the prefix goes      VERSION  the version it should register
#     MANUAL   1 when it holds the manual SAMPLES  the compiled samples it should install
#     TABLE    the character table it should install; the manual is the folder "manual" beside it
set -euo pipefail
setup=$1 check=$2 work=$3 version=$4 manual=$5 samples=$6 table=$7

source "$(dirname "$0")/../win32/wine-environment.sh" "$work/wineprefix"

cleanup() {
  "$wineserver" -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# The program makes windows: an X server of our own on a free display for Wine.
startXvfb "$work/xvfb-display.txt" 640x480x24

failed=0
fail() { echo "FAILED: $*"; failed=1; }
step() { echo "== $* ($((SECONDS - started)) s)"; }

# win PROGRAM ARG...: runs a Windows program and shows what it printed. Into a file, not a
# pipe: Wine's helper processes keep their inherited output open until the wineserver ends.
win() {
  local status=0
  "$wine" "$@" >"$work/output.txt" 2>&1 || status=$?
  cat "$work/output.txt"
  return "$status"
}

started=$SECONDS
step "a fresh prefix"
"$wineserver" -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
"$wine" wineboot --init >/dev/null 2>&1

folder='C:\Program Files\Korvanta'
installed="$WINEPREFIX/drive_c/Program Files/Korvanta"
programs="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
# Wine names the common Startup folder "StartUp"; Windows file names ignore case.
startup="$programs/StartUp"
menuLink='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Korvanta.lnk'
startupLink='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Startup\Korvanta.lnk'

step "silent install"
win "$setup" /S || fail "the setup program ended with $?"

step "the files"
checkSame() { cmp -s "$1" "$2" || fail "$2 is not a copy of $1"; }
for file in Korvanta.exe uninstall.exe; do
  [ -f "$installed/$file" ] || fail "no $file"
done
checkSame "$table" "$installed/VkKeyScanChars.txt"
for file in language/english.kvf symbols/standard.kvf boosters/words.bst; do
  checkSame "$samples/$file" "$installed/$file"
done
if [ "$manual" = 1 ]; then
  [ -s "$installed/manual/index.htm" ] || fail "no manual/index.htm"
  diff -r "$(dirname "$table")/manual" "$installed/manual" || fail "the manual is not installed as built"
fi
[ -f "$programs/Korvanta.lnk" ] || fail "no Start menu shortcut"
[ -f "$startup/Korvanta.lnk" ] || fail "no shortcut in the Startup folder"

step "the settings, their security and the uninstall entry"
win "$check" first-port || fail "InstallCheck first-port"
port=$(tr -d '\r\n' <"$work/output.txt")
settings=("KeyboardEventDelay=0" "ConnectionsFailed=0" "RepeatRateDelay=47" "BoosterFolder=$folder\\boosters"
          "ActivePort=$port" "ActiveFiles=lenglish;sstandard")
win "$check" values "${settings[@]}" || fail "the first settings"
win "$check" access || fail "the settings key's security"
win "$check" user-writes || fail "a user without administrator rights writing the settings"
win "$check" uninstall-entry "$folder" "$version" || fail "the uninstall entry"
win "$check" shortcut "$menuLink" "$folder\\Korvanta.exe" "$folder" || fail "the Start menu shortcut"
win "$check" shortcut "$startupLink" "$folder\\Korvanta.exe" "$folder" || fail "the Startup shortcut"

step "the program started from its shortcut and closed"
win "$check" run "$menuLink" || fail "starting and stopping the program"

step "an upgrade without the start with Windows keeps the user's settings, adds a missing one and restores the files"
# Every value changed (one to the empty text, which is a value too), one removed.
changed=("ConnectionsFailed=2" "RepeatRateDelay=99" "BoosterFolder=D:\\my boosters" "ActivePort=COM9"
         "ActiveFiles=")
for setting in "${changed[@]}"; do
  win "$check" set "${setting%%=*}" "${setting#*=}" || fail "changing $setting"
done
win "$check" delete KeyboardEventDelay || fail "removing KeyboardEventDelay"
rm -f "$installed/language/english.kvf"
win "$setup" /S /NOSTARTUP || fail "the second install ended with $?"
checkSame "$samples/language/english.kvf" "$installed/language/english.kvf"
[ -f "$programs/Korvanta.lnk" ] || fail "no Start menu shortcut after the upgrade"
[ ! -e "$startup/Korvanta.lnk" ] || fail "the Startup shortcut is still there after an upgrade without it"
win "$check" values "${changed[@]}" "KeyboardEventDelay=0" || fail "the settings after the upgrade"
win "$check" access || fail "the settings key's security after the upgrade"
win "$check" user-writes || fail "a user writing the settings after the upgrade"

step "silent uninstall"
win "$installed/uninstall.exe" /S || fail "the uninstaller ended with $?"
# The uninstaller runs on from a copy of itself in the temporary folder and returns at once.
for _ in $(seq 300); do
  [ -e "$installed" ] || break
  sleep 0.1
done
"$wineserver" -w
[ ! -e "$installed" ] || fail "the program folder is still there: $(find "$installed" | head)"
[ ! -e "$programs/Korvanta.lnk" ] || fail "the Start menu shortcut is still there"
[ ! -e "$startup/Korvanta.lnk" ] || fail "the Startup shortcut is still there"
win "$check" absent || fail "registry keys left behind"

step "done"
exit "$failed"
