#!/usr/bin/env bash
# Builds everything and starts Corvanta under Wine:
#   scripts/run.sh [files or URLs...]
# Files are passed on as absolute Windows paths (Wine's drive Z: is the Unix
# root), so relative names work from any folder; other arguments go through
# unchanged. With a display ($DISPLAY set) the window is shown there; set
# CORVANTA_WINE_DISPLAY=0 to run without one.
set -eu
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$CORVANTA_ROOT/scripts/build.sh"

args=()
for arg in "$@"; do
  if [ -e "$arg" ]; then
    full=$(realpath -- "$arg")
    args+=("Z:${full//\//\\}")
  else
    args+=("$arg")
  fi
done

if [ -n "${DISPLAY:-}" ] && [ -z "${CORVANTA_WINE_DISPLAY:-}" ]; then
  export CORVANTA_WINE_DISPLAY=1
fi
exec "$CORVANTA_ROOT/scripts/wine-run.sh" "$CORVANTA_BUILD/out/corvanta.exe" "${args[@]}"
