#!/usr/bin/env bash
# Runs a Windows program of ours under Wine with the project's own prefix:
#   scripts/wine-run.sh program.exe [arguments...]
# WINEDEBUG=-all and Wine's null graphics driver by default; set
# CORVANTA_WINE_DISPLAY=1 to show windows on $DISPLAY (a real one or Xvfb).
# Starts a PulseAudio daemon with a null sink when no sound server runs, and
# stops it again afterwards.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
. "$CORVANTA_ROOT/scripts/wine-prefix.sh"
corvanta_wine_prefix
corvanta_audio_up
# A wineserver that Wine starts on its own inherits our output pipes and
# outlives the program, so a caller reading them (CTest) would wait for it.
# Start one detached from them instead; it exits 2 when one already runs.
# On a fresh server the prefix's services are booted detached as well: the
# first program would start them with our pipes.
if "$CORVANTA_WINESERVER" -p10 </dev/null >/dev/null 2>&1; then
  "$CORVANTA_WINE" wineboot </dev/null >/dev/null 2>&1 || true
fi
"$CORVANTA_WINE" "$@"
rc=$?
# A test program ends with 0, 1 (a test failed), 3 (it crashed) or 4 (a test
# ran past its limit) and says why itself; any other code comes from Wine or
# the loader, often with nothing printed, so it is named here.
case $rc in
  0|1|3|4) ;;
  *) echo "wine-run: $1 ended with code $rc" >&2 ;;
esac
corvanta_audio_down
exit $rc
