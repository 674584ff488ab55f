#!/usr/bin/env bash
# Runs convolution_bench.exe under Wine, then Debian's ffmpeg with its afir
# filter on the same input and responses at the same uniform partitions of
# 1024 frames (minp=maxp=1024), and prints both CPU figures per second of
# audio and the ratio ffmpeg / ours (above 1: ours is faster). ffmpeg's
# reading and decoding is taken off its figure by a decode-only run of the
# same files; ours times the processing alone. Both sides run pinned to one
# core (the last one).
#   bench/convolution_bench.sh            (after scripts/build.sh)
set -eu
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/env.sh"
command -v ffmpeg >/dev/null || { echo "convolution_bench: ffmpeg not found (scripts/install-packages.sh installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Wine's drive Z: is the root of the Linux file system.
core=$(( $(nproc) - 1 ))
taskset -c "$core" "$root/scripts/wine-run.sh" "$CORVANTA_BUILD/bench/convolution_bench.exe" "Z:${work//\//\\}" | tee "$work/ours.txt"
seconds=20
echo
echo "ffmpeg afir on the same input and responses, minp=maxp=1024 (CPU of the filtering alone)"
printf '%-6s %16s %16s %18s\n' ir "ours cpu s/s" "ffmpeg cpu s/s" "ffmpeg / ours"
TIMEFORMAT='%U %S'
cpu_of() { { time taskset -c "$core" ffmpeg -nostdin -v error -threads 1 -filter_complex_threads 1 "$@" -f null - >/dev/null 2>&1 ; } 2>&1 | awk '{ print $1 + $2 }'; }
for ir in 1s 4s cap; do
  ours=$(awk -v ir="$ir" '$1 == ir && NF >= 5 { print $4 }' "$work/ours.txt")
  filtered=$(cpu_of -i "$work/input.wav" -i "$work/ir-$ir.wav" \
            -filter_complex "[0:a][1:a]afir=dry=5:wet=5:minp=1024:maxp=1024")
  decoded=$(cpu_of -i "$work/input.wav" -i "$work/ir-$ir.wav" -filter_complex "[0:a][1:a]amerge=inputs=2")
  theirs=$(awk -v f="$filtered" -v d="$decoded" -v s="$seconds" 'BEGIN { c = f - d; if (c < 0) c = 0; printf "%.4f", c / s }')
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { if (a > 0) printf "%.2fx", b / a; else print "-" }')
  printf '%-6s %16s %16s %18s\n' "$ir" "${ours:--}" "$theirs" "$ratio"
done
