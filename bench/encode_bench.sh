#!/usr/bin/env bash
# Our recording encoders beside Debian's encoders, on the same file in the
# same run: ten minutes of the shared bench signal as a 44.1 kHz stereo
# 16-bit WAV, through encode_bench.exe under Wine (our WAV writer,
# bassenc_mp3.dll "--preset cbr 192", bassenc_ogg.dll "--bitrate 192",
# bassenc_flac.dll at its default level 5), then `lame --preset cbr 192`,
# `oggenc --managed -b 192` (the managed bitrate our Ogg encoder runs) and
# `flac` (level 5) on that WAV, every side pinned to one core (the last).
# Each figure is seconds of audio per second of CPU (user + system); ours
# include decoding the WAV and the tap, theirs reading it. "ratio" is
# ours / theirs, above 1 better.
#   bench/encode_bench.sh        (after scripts/build.sh)
set -eu
. "$(dirname "${BASH_SOURCE[0]}")/bench_common.sh"
bench="$CORVANTA_BUILD/bench/encode_bench.exe"
lib="$CORVANTA_BUILD/out/lib"
bench_needs encode_bench "$bench" "$lib/bassenc_mp3.dll"
bench_work encode
seconds=600

wav="$work/bench.wav"
"$CORVANTA_ROOT/scripts/wine-run.sh" "$bench" write "$(winepath -w "$wav")"
core=$(( $(nproc) - 1 ))
taskset -c "$core" "$CORVANTA_ROOT/scripts/wine-run.sh" "$bench" run "$(winepath -w "$wav")" "$(winepath -w "$lib")" \
  "$(winepath -w "$work")" | tee "$work/ours.txt"

# native_rtf OUTPUT COMMAND...: seconds of audio per CPU second of COMMAND,
# which must write OUTPUT.
native_rtf() {
  local out=$1 rtf
  shift
  rtf=$(cpu_rtf "$seconds" taskset -c "$core" "$@")
  [ -s "$out" ] || { echo "encode_bench: $1 wrote nothing" >&2; exit 1; }
  echo "$rtf"
}
native_mp3=$(native_rtf "$work/theirs.mp3" lame --preset cbr 192 "$wav" "$work/theirs.mp3")
native_ogg=$(native_rtf "$work/theirs.ogg" oggenc -Q --managed -b 192 -o "$work/theirs.ogg" "$wav")
native_flac=$(native_rtf "$work/theirs.flac" flac -s -f -o "$work/theirs.flac" "$wav")

ours() { awk -v f="$1" -v k="$2" '$1 == f { for (i = 2; i < NF; i++) if ($i == k) print $(i + 1) }' "$work/ours.txt"; }
bytes() { stat -c %s "$1"; }

echo
echo "Encoders on $seconds s of 44.1 kHz stereo, real-time factor from CPU time:"
printf '  %-5s %10s %12s  %-24s %10s %12s %7s\n' format ours "ours bytes" native native "bytes" ratio
row() {
  awk -v n="$1" -v o="$2" -v ob="$3" -v t="$4" -v x="$5" -v xb="$6" 'BEGIN{
    r = (x > 0) ? sprintf("%.2f", o / x) : "-";
    printf "  %-5s %9.1fx %12s  %-24s %9sx %12s %7s\n", n, o, ob, t, x, xb, r }'
}
row wav "$(ours wav rtf)" "$(ours wav bytes)" "(none: ours only)" "-" "-"
row mp3 "$(ours mp3 rtf)" "$(ours mp3 bytes)" "lame --preset cbr 192" "$native_mp3" "$(bytes "$work/theirs.mp3")"
row ogg "$(ours ogg rtf)" "$(ours ogg bytes)" "oggenc --managed -b 192" "$native_ogg" "$(bytes "$work/theirs.ogg")"
row flac "$(ours flac rtf)" "$(ours flac bytes)" "flac (level 5)" "$native_flac" "$(bytes "$work/theirs.flac")"
echo "  (decoding the WAV alone, ours: $(ours decode rtf)x)"
