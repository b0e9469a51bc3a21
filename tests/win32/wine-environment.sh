# Sourced by the scripts that run Windows programs under Wine: the Wine programs, the
# caller's prefix, and an X server of our own for programs that make windows. The caller ends
# the prefix's wineserver and the X server (xvfb_pid) in its own clean-up.
#
#   source wine-environment.sh PREFIX
export WINEPREFIX="$1"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
command -v wine64 >/dev/null 2>&1 && wine=$(command -v wine64)
wineserver=/usr/lib/wine/wineserver
xvfb_pid=""

# startXvfb NUMBER-FILE [SCREEN]: an Xvfb on a free display, whose number goes to NUMBER-FILE;
# sets DISPLAY and xvfb_pid.
startXvfb() {
  local numberFile=$1 screen=${2:-1024x768x24}
  : >"$numberFile"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 "$screen" 3>"$numberFile" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$numberFile" ] && break
    sleep 0.1
  done
  [ -s "$numberFile" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(tr -d '[:space:]' <"$numberFile")"
}
