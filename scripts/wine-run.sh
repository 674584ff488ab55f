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
corvanta_audio_down
exit $rc
