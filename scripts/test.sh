#!/usr/bin/env bash
# Builds everything and runs every test under Wine.
set -eu
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$CORVANTA_ROOT/scripts/build.sh"
"$CORVANTA_ROOT/scripts/wine-session.sh" start
rc=0
ctest --test-dir "$CORVANTA_BUILD" -j "$(nproc)" --output-on-failure "$@" || rc=$?
"$CORVANTA_ROOT/scripts/wine-session.sh" stop
exit $rc
