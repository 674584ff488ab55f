#!/usr/bin/env bash
# Builds everything and runs every test under Wine.
set -eu
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$CORVANTA_ROOT/scripts/build.sh"
# The tag readers' fuzz targets run natively for a bounded time first, so
# CTest's summary stays the run's closing lines.
rc=0
"$CORVANTA_ROOT/scripts/fuzz.sh" "${CORVANTA_FUZZ_SECONDS:-15}" || rc=$?
"$CORVANTA_ROOT/scripts/wine-session.sh" start
ctest --test-dir "$CORVANTA_BUILD" -j "$(nproc)" --output-on-failure "$@" || rc=$?
"$CORVANTA_ROOT/scripts/wine-session.sh" stop
exit $rc
