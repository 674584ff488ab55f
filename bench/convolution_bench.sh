#!/usr/bin/env bash
# Runs convolution_bench.exe under Wine, then Debian's ffmpeg with its afir
# filter on the same input and responses, and prints both CPU figures and
# their ratio. ffmpeg's figure includes reading and decoding the files.
#   bench/convolution_bench.sh            (after scripts/build.sh)
set -eu
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/env.sh"
command -v ffmpeg >/dev/null || { echo "convolution_bench: ffmpeg not found (scripts/install-packages.sh installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Wine's drive Z: is the root of the Linux file system.
"$root/scripts/wine-run.sh" "$CORVANTA_BUILD/bench/convolution_bench.exe" "Z:${work//\//\\}" | tee "$work/ours.txt"
seconds=20
echo
echo "ffmpeg afir on the same input and responses (CPU of the whole run)"
printf '%-6s %16s %16s %10s\n' ir "ours cpu s/s" "ffmpeg cpu s/s" ratio
for ir in 1s 4s cap; do
  ours=$(awk -v ir="$ir" '$1 == ir && NF >= 5 { print $4 }' "$work/ours.txt")
  TIMEFORMAT='%U %S'
  cpu=$( { time ffmpeg -nostdin -v error -i "$work/input.wav" -i "$work/ir-$ir.wav" \
            -filter_complex "[0:a][1:a]afir=dry=5:wet=5" -f null - >/dev/null 2>&1 ; } 2>&1 | awk '{ print $1 + $2 }')
  theirs=$(awk -v c="$cpu" -v s="$seconds" 'BEGIN { printf "%.4f", c / s }')
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  printf '%-6s %16s %16s %10s\n' "$ir" "${ours:--}" "$theirs" "$ratio"
done
