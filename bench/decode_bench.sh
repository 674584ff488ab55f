#!/usr/bin/env bash
# Our decoders beside ffmpeg's, on the same files in the same run: ten
# minutes of the shared bench signal as a 44.1 kHz stereo 16-bit WAV
# (written by encode_bench.exe), encoded by Debian's tools to MP3
# (`lame --preset cbr 192`), Ogg Vorbis (`oggenc -b 192`), FLAC (level 5)
# and Opus (`opusenc --bitrate 128`). Each file is decoded by
# audio_bench.exe --decode-only under Wine (the audio library with its
# plug-ins) to 16-bit and to float samples, and by `ffmpeg -f null` to the
# same sample formats. Each figure is seconds of audio per second of CPU
# (user + system): ours over about two seconds of decoding in a loop,
# ffmpeg's over its whole run (start-up and the null muxer included);
# "ratio" is ours / ffmpeg's.
#   bench/decode_bench.sh        (after scripts/build.sh)
set -eu
. "$(dirname "${BASH_SOURCE[0]}")/bench_common.sh"
encode="$CORVANTA_BUILD/bench/encode_bench.exe"
decode="$CORVANTA_BUILD/bench/audio_bench.exe"
bench_needs decode_bench "$encode" "$decode"
bench_work decode
seconds=600

"$CORVANTA_ROOT/scripts/wine-run.sh" "$encode" write "$(winepath -w "$work/bench.wav")"
lame --quiet --preset cbr 192 "$work/bench.wav" "$work/bench.mp3"
oggenc -Q -b 192 -o "$work/bench.ogg" "$work/bench.wav"
flac -s -f -o "$work/bench.flac" "$work/bench.wav"
opusenc --quiet --bitrate 128 "$work/bench.wav" "$work/bench.opus"
formats="wav mp3 ogg flac opus"

args=()
for f in $formats; do args+=("$(winepath -w "$work/bench.$f")"); done
"$CORVANTA_ROOT/scripts/wine-run.sh" "$decode" --decode-only "${args[@]}" | tee "$work/ours.txt"

# ffmpeg_rtf FILE CODEC: seconds of audio per CPU second of ffmpeg decoding
# FILE to CODEC's samples and dropping them.
ffmpeg_rtf() { cpu_rtf "$seconds" ffmpeg -nostdin -v error -threads 1 -i "$1" -c:a "$2" -f null -; }
ours() { awk -v n="bench.$1" -v k="$2" '$1 == "decode" && $2 == n && $3 == k { print $4 }' "$work/ours.txt"; }

echo
echo "Decoders on $seconds s of 44.1 kHz stereo, real-time factor from CPU time:"
printf '  %-5s %-7s %10s %10s %7s\n' format samples ours ffmpeg ratio
for f in $formats; do
  for k in 16-bit float; do
    codec=pcm_s16le
    [ "$k" = float ] && codec=pcm_f32le
    awk -v n="$f" -v k="$k" -v o="$(ours "$f" "$k")" -v x="$(ffmpeg_rtf "$work/bench.$f" "$codec")" 'BEGIN{
      r = (x > 0 && o > 0) ? sprintf("%.2f", o / x) : "-";
      printf "  %-5s %-7s %9sx %9sx %7s\n", n, k, o, x, r }'
  done
done
