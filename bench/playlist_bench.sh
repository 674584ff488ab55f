#!/usr/bin/env bash
# Makes a tree of 10,000 audio files in 1,000 folders and an M3U of 100,000
# lines (relative, absolute and URL entries among #EXTINF lines), then times
# our folder scan with Add Folder's sort and our M3U reader under Wine beside
# `find DIR -type f | sort` and `grep -vc '^#'` on the same tree and file,
# every side pinned to one core (the last).
#   bench/playlist_bench.sh          (after scripts/build.sh)
set -eu
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/env.sh"
exe="$CORVANTA_BUILD/bench/playlist_bench.exe"
[ -f "$exe" ] || { echo "playlist_bench: build first (scripts/build.sh)" >&2; exit 1; }
work=$(mktemp -d /tmp/playlist-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

tree="$work/tree"
for a in $(seq -w 0 99); do
  for b in $(seq 0 9); do
    d="$tree/artist$a/album$b"
    mkdir -p "$d"
    for t in $(seq -w 0 9); do : > "$d/track$t.mp3"; done
  done
done
m3u="$work/big.m3u"
awk -v tree="Z:${tree//\//\\\\}" 'BEGIN {
  print "#EXTM3U"
  for (i = 0; i < 50000; i++) {
    print "#EXTINF:" (i % 600) ",Artist " i " - Title " i
    k = i % 3
    if (k == 0) print "tree\\artist" sprintf("%02d", i % 100) "\\album" (i % 10) "\\track" (i % 10) ".mp3"
    else if (k == 1) print tree "\\artist" sprintf("%02d", i % 100) "\\missing" i ".mp3"
    else print "http://radio.example/stream/" i
  }
}' > "$m3u"
# The relative entries name files of the tree, every one of them.
missing=$(grep '^tree' "$m3u" | tr '\\' / | while read -r entry; do [ -f "$work/$entry" ] || echo "$entry"; done | wc -l)
[ "$missing" = 0 ] || { echo "playlist_bench: $missing relative entries name no file" >&2; exit 1; }
echo "tree: $(find "$tree" -type f | wc -l) files in $(find "$tree" -mindepth 2 -type d | wc -l) folders; m3u: $(wc -l < "$m3u") lines"

core=$(( $(nproc) - 1 ))
ms() { date +%s%N | awk '{ printf "%.1f", $1 / 1e6 }'; }
start=$(ms); native_files=$(taskset -c "$core" sh -c 'find "$1" -type f | sort' sh "$tree" | wc -l); end=$(ms)
native_scan=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
start=$(ms); native_lines=$(taskset -c "$core" grep -vc '^#' "$m3u"); end=$(ms)
native_m3u=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')

ours=$(taskset -c "$core" "$CORVANTA_ROOT/scripts/wine-run.sh" "$exe" "Z:${tree//\//\\}" "Z:${m3u//\//\\}" | tr -d '\r')
echo "$ours"
our_scan=$(echo "$ours" | awk '/^scan/ { print $(NF-3) }')
our_m3u=$(echo "$ours" | awk '/^m3u/ { print $(NF-3) }')
# The ratio is a speed, ours / native: the native time over ours, above 1 better.
printf '%-28s %8s entries %10s ms   (ours / native: %s)\n' "native find | sort" "$native_files" "$native_scan" \
  "$(awk -v o="$our_scan" -v n="$native_scan" 'BEGIN { printf "%.3fx", (o > 0 ? n / o : 0) }')"
printf '%-28s %8s entries %10s ms   (ours / native: %s)\n' "native grep -vc '^#'" "$native_lines" "$native_m3u" \
  "$(awk -v o="$our_m3u" -v n="$native_m3u" 'BEGIN { printf "%.3fx", (o > 0 ? n / o : 0) }')"
