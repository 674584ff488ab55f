#!/usr/bin/env bash
# Times our radio answer readers (radio_scan_bench.exe under Wine, CPU time
# of the reading alone) beside python3's json.loads on the same well-formed
# answers, each read the same number of times from text already in memory,
# and prints the ratio in MB/s, ours / python3, above 1 better. The
# adversarial answers are ours alone: their 4 and 16 MB rates set beside the
# 1 MB one show whether any reader grows faster than the text.
#   bench/radio_scan_bench.sh          (after scripts/build.sh)
set -eu
. "$(dirname "${BASH_SOURCE[0]}")/bench_common.sh"
exe="$CORVANTA_BUILD/bench/radio_scan_bench.exe"
bench_needs radio_scan_bench "$exe"
bench_work radio-scan

ours=$("$CORVANTA_ROOT/scripts/wine-run.sh" "$exe" "Z:${work//\//\\}" | tr -d '\r')
echo "$ours"
repeats=$(echo "$ours" | awk '/^repeats/ { print $2 }')

python_rate() {
  python3 - "$1" "$repeats" <<'PY'
import json, sys, time
text = open(sys.argv[1], encoding="utf-8").read()
repeats = int(sys.argv[2])
start = time.process_time()
for _ in range(repeats):
    json.loads(text)
seconds = time.process_time() - start
print("%.1f" % (len(text) * repeats / 1e6 / seconds))
PY
}
for form in radio-browser iheart; do
  native=$(python_rate "$work/$form.json")
  mine=$(echo "$ours" | awk -v f="$form" '$1 == "well-formed" && $2 == f { print $(NF-1) }')
  printf 'python3 json.loads %-14s %9s MB/s   (ours / python3: %s)\n' "$form" "$native" \
    "$(awk -v o="$mine" -v n="$native" 'BEGIN { printf "%.2fx", (n > 0 ? o / n : 0) }')"
done
