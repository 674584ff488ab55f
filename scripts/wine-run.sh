#!/usr/bin/env bash
# Runs a Windows program of ours under Wine with the project's own prefix:
#   scripts/wine-run.sh [--test-program] program.exe [arguments...]
# --test-program (how CTest runs our test programs): a program that ends
# before its main has run has tested nothing; it is named and started once
# more. Our test main marks its start in the file CORVANTA_MAIN_MARK names,
# and writes its verdict there once its tests have run.
# WINEDEBUG=-all and Wine's null graphics driver by default; set
# CORVANTA_WINE_DISPLAY=1 to show windows on $DISPLAY (a real one or Xvfb).
# Starts a PulseAudio daemon with a null sink when no sound server runs, and
# stops it again afterwards.
set -u
test_program=0
if [ "${1:-}" = --test-program ]; then test_program=1; shift; fi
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
if [ $test_program = 1 ]; then
  mark_dir=$(mktemp -d /tmp/corvanta-main.XXXXXX)
  for attempt in 1 2; do
    CORVANTA_MAIN_MARK="Z:${mark_dir//\//\\}\\started" "$CORVANTA_WINE" "$@" <&0 &
    pid=$!
    # Past its verdict the program only ends itself, and under load Wine has
    # been seen to hang in that end for minutes; after a grace it is ended.
    while kill -0 $pid 2>/dev/null; do
      if [ -s "$mark_dir/started" ] && grep -q '^verdict ' "$mark_dir/started" 2>/dev/null; then
        for _ in $(seq 150); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
        if kill -0 $pid 2>/dev/null; then
          echo "wine-run: $1 did not end within 30 s of its verdict; ended" >&2
          kill -9 $pid 2>/dev/null
        fi
        break
      fi
      sleep 0.1
    done
    wait $pid 2>/dev/null
    rc=$?
    [ $rc = 0 ] || [ -e "$mark_dir/started" ] && break
    echo "wine-run: $1 ended with code $rc before its main ran" >&2
    [ $attempt = 1 ] && echo "wine-run: starting $1 again" >&2
  done
  # Past the verdict the program only ends itself; another code than the
  # verdict's is Wine's own fault in ending it, not the tests'.
  verdict=$(sed -n 's/^verdict \([0-9][0-9]*\)$/\1/p' "$mark_dir/started" 2>/dev/null)
  if [ -n "$verdict" ] && [ "$verdict" != $rc ]; then
    echo "wine-run: $1 ended with code $rc after its tests gave verdict $verdict; the verdict holds" >&2
    rc=$verdict
  fi
  rm -rf "$mark_dir"
else
  "$CORVANTA_WINE" "$@"
  rc=$?
fi
# A test program ends with 0, 1 (a test failed), 3 (it crashed) or 4 (a test
# ran past its limit) and says why itself; any other code comes from Wine or
# the loader, often with nothing printed, so it is named here.
case $rc in
  0|1|3|4) ;;
  *) echo "wine-run: $1 ended with code $rc" >&2 ;;
esac
corvanta_audio_down
exit $rc
