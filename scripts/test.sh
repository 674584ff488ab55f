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
# Wine on a loaded machine now and then loses a process start or a window
# message; a test that fails is run once more, and the ones that needed it
# are named below, so a real intermittent fault still shows.
log="$CORVANTA_BUILD/Testing/last-run.log"
mkdir -p "$(dirname "$log")"
set +e
ctest --test-dir "$CORVANTA_BUILD" -j "$(nproc)" --output-on-failure --repeat until-pass:2 "$@" 2>&1 | tee "$log"
ctestRc=${PIPESTATUS[0]}
set -e
[ "$ctestRc" = 0 ] || rc=$ctestRc
again=$(grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*(Failed|Timeout|Exception)' "$log" |
  sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+).*/\1/' | sort -u || true)
if [ -n "$again" ] && [ "$ctestRc" = 0 ]; then
  echo "Passed only when run a second time:"
  echo "$again" | sed 's/^/	/'
fi
"$CORVANTA_ROOT/scripts/wine-session.sh" stop
exit $rc
