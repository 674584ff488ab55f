# Shared paths and tools of the project's scripts; sourced, never run.
CORVANTA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORVANTA_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/corvanta"
CORVANTA_BUILD="${CORVANTA_BUILD:-$CORVANTA_ROOT/build}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko prompts when a prefix is made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# The null graphics driver needs no display; CORVANTA_WINE_DISPLAY=1 uses
# $DISPLAY (a real one or Xvfb) through a prefix of its own.
if [ "${CORVANTA_WINE_DISPLAY:-0}" = 1 ]; then
  export WINEPREFIX="${CORVANTA_WINEPREFIX:-$CORVANTA_CACHE/wine-display}"
else
  export WINEPREFIX="${CORVANTA_WINEPREFIX:-$CORVANTA_CACHE/wine}"
fi
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$CORVANTA_CACHE/runtime}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
CORVANTA_WINE="$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)"
CORVANTA_WINESERVER="$(command -v wineserver || echo /usr/lib/wine/wineserver64)"
[ -x "$CORVANTA_WINESERVER" ] || CORVANTA_WINESERVER=/usr/lib/wine/wineserver
