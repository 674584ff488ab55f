#!/usr/bin/env bash
# Keeps one wineserver and one sound server up for a whole test run, so each
# Wine start is cheap:  scripts/wine-session.sh start | stop
set -u
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
. "$CORVANTA_ROOT/scripts/wine-prefix.sh"
state="$CORVANTA_CACHE/session-own-pulse"
case "${1:-}" in
  start)
    corvanta_wine_prefix
    corvanta_audio_up
    echo "$CORVANTA_OWN_PULSE" > "$state"
    # Exits with 2 when a server for the prefix already runs: that one serves.
    "$CORVANTA_WINESERVER" -p </dev/null >/dev/null 2>&1 || true
    # The first program on a fresh server starts the prefix's services, which
    # inherit its pipes and live on; boot them here, detached, so CTest never
    # waits on a pipe a service holds.
    "$CORVANTA_WINE" wineboot </dev/null >/dev/null 2>&1 || true
    ;;
  stop)
    "$CORVANTA_WINESERVER" -k >/dev/null 2>&1 || true
    CORVANTA_OWN_PULSE=$(cat "$state" 2>/dev/null || echo 0)
    corvanta_audio_down
    rm -f "$state"
    ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
