#!/usr/bin/env bash
# The Debian package as a user gets it, without installing it: unpacked into a temporary root
# (whose path holds a space), its contents and control fields checked, and its korvanta run
# from there against its own korvanta-sim with only the package's data, typing the demo text;
# then lintian, which must report no error.
# Arguments: the .deb, the demo chord script, the demo text.
set -u
deb=$(realpath "$1") chords=$(realpath "$2") expected_file=$(realpath "$3")
work=$(mktemp -d "${TMPDIR:-/tmp}/korvanta package.XXXXXX")
root=$work/root
source "$(dirname "$0")/../frontend/harness.sh"

dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"

# Control fields: the name, the section, and dependencies found from the programs' libraries.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = korvanta ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
depends=$(field Depends)
dependedOn=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for library in libc6 libstdc++6 libx11-6 libxtst6 libxkbcommon0 libqt6widgets6; do
  grep -qxF "$library" <<<"$dependedOn" || fail "Depends lacks $library: $depends"
done
dpkg-deb -I "$deb" conffiles | grep -qx /etc/xdg/autostart/korvanta-tray.desktop ||
  fail "the autostart entry is not a conffile"

# What must be in it, and what must not.
for path in usr/bin/korvanta usr/bin/korvanta-tray usr/bin/kvfc usr/bin/korvanta-sim usr/bin/korvanta-replay \
  usr/share/korvanta/language/english.kvf usr/share/korvanta/symbols/standard.kvf \
  usr/share/korvanta/boosters/words.bst usr/share/korvanta/VkKeyScanChars.txt \
  usr/share/korvanta/manual/index.htm usr/share/korvanta/manual/keys.svg \
  usr/share/doc/korvanta/manual/index.htm usr/share/doc/korvanta/copyright usr/share/doc/korvanta/changelog.gz \
  usr/lib/udev/rules.d/70-korvanta-uinput.rules etc/xdg/autostart/korvanta-tray.desktop \
  usr/share/applications/korvanta-tray.desktop; do
  [ -e "$root/$path" ] || fail "the package has no /$path"
done
for program in korvanta korvanta-tray kvfc korvanta-sim korvanta-replay; do
  page=$root/usr/share/man/man1/$program.1.gz
  zcat "$page" 2>/dev/null | grep -q "^\.TH \"${program^^}\" \"1\"" || fail "no manual page for $program"
  readelf -S "$root/usr/bin/$program" | grep -q '\.symtab' && fail "$program is not stripped"
done
for program in korvanta-xsink korvanta-type; do
  [ -e "$root/usr/bin/$program" ] && fail "the test tool $program is in the package"
done
grep -q '^KERNEL=="uinput".*TAG+="uaccess"' "$root/usr/lib/udev/rules.d/70-korvanta-uinput.rules" ||
  fail "the udev rule does not give the seat's user /dev/uinput"
grep -q '<img src="keys.svg"' "$root/usr/share/korvanta/manual/index.htm" || fail "the manual does not show the keys"
grep -q '>Error messages<' "$root/usr/share/korvanta/manual/index.htm" || fail "the manual has no error chapter"

# The tools work from the unpacked root on the installed samples.
bin=$root/usr/bin data=$root/usr/share/korvanta
QT_QPA_PLATFORM=offscreen "$bin/korvanta-tray" --help | grep -q "^Usage: korvanta-tray" || fail "korvanta-tray --help"
"$bin/kvfc" check "$data/language/english.kvf" "$data/symbols/standard.kvf" "$data/boosters/words.bst" \
  >/dev/null || fail "kvfc check on the installed rules"
"$bin/kvfc" chord-bytes "$chords" >"$work/bytes" || fail "kvfc chord-bytes"
expected=$(cat "$expected_file")
"$bin/korvanta-replay" --chars "$data/VkKeyScanChars.txt" "$data/language/english.kvf" \
  "$data/symbols/standard.kvf" "$data/boosters/words.bst" <"$work/bytes" >"$work/replay" ||
  fail "korvanta-replay"
[ "$(sed -n 's/^text: //p' "$work/replay")" = "$expected" ] || fail "korvanta-replay typed '$(tail -n 1 "$work/replay")'"

# korvanta finds the package's data beside its own folder, writes first settings from it,
# and types the demo through the simulator.
"$bin/korvanta-sim" "$chords" >"$work/sim.out" 2>/dev/null &
sim_pid=$!
wait_for "$work/sim.out" /dev/
port=$(head -n 1 "$work/sim.out")
"$bin/korvanta" init "$port" 2>/dev/null || fail "korvanta init"
"$bin/korvanta" select words 2>/dev/null || fail "korvanta select words"
"$bin/korvanta" show >"$work/show" 2>/dev/null || fail "korvanta show"
grep -qxF "settings from the program folder $data/" "$work/show" || fail "program folder: $(head -n 1 "$work/show")"
grep -qxF "booster folder: $data/boosters" "$work/show" || fail "booster folder: $(grep booster "$work/show")"
grep -qx "  l english" "$work/show" || fail "the installed language is not active"
"$bin/korvanta" --output text >"$work/out" 2>"$work/err" &
main_pid=$!
wait_for "$work/err" "connected"
wait_for "$work/out" "keyboard!"
typed=$(perl -pe '1 while s/[^\x08]\x08//' "$work/out" | head -n 1)
[ "$typed" = "$expected" ] || fail "korvanta typed '$typed'"
kill -TERM "$main_pid"; wait "$main_pid" || fail "exit status $? after SIGTERM"; main_pid=""

# lintian: no error; its warnings and notes are shown.
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1
status=$?
cat "$work/lintian"
[ $status -eq 0 ] || fail "lintian reports errors"
grep -q '^E: ' "$work/lintian" && fail "lintian reports errors"
echo "ok: $(basename "$deb")"
