#!/usr/bin/env bash
# Our MIDI rendering beside Debian's FluidSynth and TiMidity++, on the same
# file and SoundFont in the same run: a generated three-minute General MIDI
# file (audio_bench.exe --write-midi: drums, piano under the pedal, strings,
# bass) with Debian's TimGM6mb. Ours is audio_bench.exe --midi under Wine
# (bassmidi.dll at 128 and 1000 voices, linear and sinc interpolation, to
# float samples); `fluidsynth -ni -F` and `timidity -Ow` write WAV files.
# Each figure is seconds of audio per second of CPU (user + system), the
# native tools' over their whole run; "ratio" is ours / fluidsynth's.
#   bench/midi_bench.sh        (after scripts/build.sh)
set -eu
. "$(dirname "${BASH_SOURCE[0]}")/bench_common.sh"
bench="$CORVANTA_BUILD/bench/audio_bench.exe"
bench_needs midi_bench "$bench"
bench_work midi
font=/usr/share/sounds/sf2/TimGM6mb.sf2
seconds=180

"$CORVANTA_ROOT/scripts/wine-run.sh" "$bench" --write-midi "$(winepath -w "$work/bench.mid")"
"$CORVANTA_ROOT/scripts/wine-run.sh" "$bench" --midi "$(winepath -w "$font")" "$(winepath -w "$work/bench.mid")" |
  tr -d '\r' | tee "$work/ours.txt"
fluid=$(cpu_rtf "$seconds" fluidsynth -ni -q -F "$work/fluid.wav" -r 44100 "$font" "$work/bench.mid")
timid=$(cpu_rtf "$seconds" timidity -q -Ow -o "$work/timidity.wav" -x "soundfont $font" "$work/bench.mid")

echo
echo "MIDI rendering of $seconds s with TimGM6mb, real-time factor from CPU time:"
printf '  %-26s %9s %7s\n' renderer rtf ratio
while read -r _ voices interp rtf; do
  awk -v n="ours, $voices voices, $interp" -v o="$rtf" -v x="$fluid" 'BEGIN{
    printf "  %-26s %8sx %7s\n", n, o, (x > 0 ? sprintf("%.2f", o / x) : "-") }'
done < <(grep '^midi ' "$work/ours.txt")
printf '  %-26s %8sx\n' "fluidsynth" "$fluid" "timidity" "$timid"
