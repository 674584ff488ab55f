# Shared by the benchmark scripts that set our figures beside a native
# tool's; sourced, never run. Sets up the packages and the environment, and
# gives:
#   bench_needs NAME FILE...      stops with a hint when a built file is missing
#   bench_work NAME               a scratch folder in $work, removed on exit
#   cpu_rtf SECONDS COMMAND...    seconds of audio per CPU second (user +
#                                 system) of COMMAND, its output dropped
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/env.sh"
"$CORVANTA_ROOT/scripts/install-packages.sh"

bench_needs() {
  local name=$1 f
  shift
  for f in "$@"; do
    [ -f "$f" ] || { echo "$name: build first (scripts/build.sh)" >&2; exit 1; }
  done
}

bench_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/corvanta-$1.XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

cpu_rtf() {
  local seconds=$1 t
  shift
  t=$( { TIMEFORMAT='%3U %3S'; time "$@" >/dev/null 2>&1; } 2>&1 )
  awk -v t="$t" -v s="$seconds" 'BEGIN{split(t, p, " "); printf "%.2f", s / (p[1] + p[2])}'
}
