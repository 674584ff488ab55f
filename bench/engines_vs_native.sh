#!/usr/bin/env bash
# Our Rubber Band and Speedy engines beside the native tools, on one core:
# one 60 s, 44.1 kHz stereo WAV of the shared bench signal at speed 1.5,
# Debian's rubberband program (real-time mode, -2 and -3) beside our R2 and
# R3 engines, and a small native driver over Debian's libsonic beside
# Speedy with the nonlinear speedup off (and, for information, on).
# Ours run under Wine through the engine's fill path (engine_bench.exe over
# a decoding source). Each figure is seconds of audio per second of CPU,
# the best of a few runs; "ratio" is ours / native.
#   bench/engines_vs_native.sh        (after scripts/build.sh)
# CORVANTA_BENCH_CPU picks the core (default: the last one).
set -eu
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/env.sh"
"$CORVANTA_ROOT/scripts/install-packages.sh"
bench="$CORVANTA_BUILD/bench/engine_bench.exe"
[ -f "$bench" ] || { echo "engines_vs_native: build first (scripts/build.sh)" >&2; exit 1; }
cpu=${CORVANTA_BENCH_CPU:-$(($(nproc) - 1))}
runs=${CORVANTA_BENCH_RUNS:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/corvanta-engines.XXXXXX")
trap 'rm -rf "$work"' EXIT

wine_run() { taskset -c "$cpu" "$CORVANTA_ROOT/scripts/wine-run.sh" "$@"; }

wav="$work/bench.wav"
wine_run "$bench" write "$(winepath -w "$wav")"
gcc -O2 -o "$work/native_sonic" "$CORVANTA_ROOT/bench/native_sonic.c" -lsonic

# best_rtf COMMAND...: the highest "rtf" figure of the runs.
best_rtf() {
  local best=0 r
  for _ in $(seq "$runs"); do
    r=$("$@" | awk '/^rtf /{print $2}')
    best=$(awk -v a="$best" -v b="${r:-0}" 'BEGIN{print (b > a) ? b : a}')
  done
  echo "$best"
}

# rubberband_rtf ENGINE: the program's own CPU time (user + system).
rubberband_once() {
  local t
  t=$( { TIMEFORMAT='%3U %3S'; time taskset -c "$cpu" rubberband -q -R "$1" -T1.5 "$wav" "$work/out.wav" >/dev/null 2>&1; } 2>&1 )
  awk -v t="$t" 'BEGIN{split(t, p, " "); printf "rtf %.2f\n", 60 / (p[1] + p[2])}'
}

ours_r2=$(best_rtf wine_run "$bench" run "$(winepath -w "$wav")" 1)
native_r2=$(best_rtf rubberband_once -2)
ours_r3=$(best_rtf wine_run "$bench" run "$(winepath -w "$wav")" 2)
native_r3=$(best_rtf rubberband_once -3)
ours_speedy=$(best_rtf wine_run "$bench" run "$(winepath -w "$wav")" 3 0)
ours_nonlinear=$(best_rtf wine_run "$bench" run "$(winepath -w "$wav")" 3 1)
native_sonic=$(best_rtf taskset -c "$cpu" "$work/native_sonic" "$wav")

echo "Engines at speed 1.5 on core $cpu, 60 s of 44.1 kHz stereo, real-time factor (best of $runs):"
row() { awk -v n="$1" -v o="$2" -v t="$3" -v x="$4" 'BEGIN{printf "  %-28s ours %7.2fx  %-22s %7.2fx  ratio %.2f\n", n, o, t, x, (x > 0 ? o / x : 0)}'; }
row "Rubber Band R2" "$ours_r2" "rubberband -R -2" "$native_r2"
row "Rubber Band R3" "$ours_r3" "rubberband -R -3" "$native_r3"
row "Speedy, speedup off" "$ours_speedy" "libsonic (native)" "$native_sonic"
row "Speedy, nonlinear speedup" "$ours_nonlinear" "libsonic (native)" "$native_sonic"
