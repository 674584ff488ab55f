#!/usr/bin/env bash
# Our MIDI rendering beside Debian's FluidSynth on the same files and fonts
# in the same run, reverb and chorus off on both sides:
# - Sound: a General MIDI suite (audio_bench.exe --write-gm-suite: every
#   program's phrase at three velocities, the drum kit, sweeps of CC1, CC7,
#   CC10, CC11 and pitch bend) rendered by ours (audio_bench.exe --render,
#   linear interpolation) and by `fluidsynth -ni -F` (float samples, so no
#   dither floor stands in the quiet bands) with TimGM6mb and with
#   FluidR3; midi_compare prints per section the level difference and the
#   log-spectral distance (dB, third-octave bands of 46 ms frames) once the
#   whole render's level difference is taken out, then the median and worst.
# - Speed: a generated three-minute General MIDI file (audio_bench.exe
#   --write-midi: drums, piano under the pedal, strings, bass) with TimGM6mb;
#   ours at 128 and 1000 voices, linear and sinc, beside fluidsynth at the
#   same polyphony. Each figure is seconds of audio per second of CPU (user +
#   system), fluidsynth's over its whole run; "ratio" is ours / fluidsynth's.
#   bench/midi_bench.sh        (after scripts/build.sh)
set -eu
. "$(dirname "${BASH_SOURCE[0]}")/bench_common.sh"
bench="$CORVANTA_BUILD/bench/audio_bench.exe"
bench_needs midi_bench "$bench"
bench_work midi
fonts=(/usr/share/sounds/sf2/TimGM6mb.sf2 /usr/share/sounds/sf2/FluidR3_GM.sf2)
seconds=180
run() { "$CORVANTA_ROOT/scripts/wine-run.sh" "$@" | tr -d '\r'; }

g++ -O2 -std=c++17 -o "$work/midi_compare" "$CORVANTA_ROOT/bench/midi_compare.cpp"
run "$bench" --write-gm-suite "$(winepath -w "$work/suite.mid")" "$(winepath -w "$work/sections.txt")"
for font in "${fonts[@]}"; do
  name=$(basename "$font" .sf2)
  [ -f "$font" ] || { echo "midi_bench: $font missing (scripts/install-packages.sh)" >&2; exit 1; }
  run "$bench" --render "$(winepath -w "$font")" "$(winepath -w "$work/suite.mid")" "$(winepath -w "$work/ours-$name.wav")"
  fluidsynth -ni -q -R 0 -C 0 -O float -F "$work/fluid-$name.wav" -r 44100 "$font" "$work/suite.mid" >/dev/null 2>&1
  echo
  echo "General MIDI suite with $name, ours beside fluidsynth:"
  "$work/midi_compare" "$work/sections.txt" "$work/ours-$name.wav" "$work/fluid-$name.wav"
done

font=${fonts[0]}
run "$bench" --write-midi "$(winepath -w "$work/bench.mid")"
run "$bench" --midi "$(winepath -w "$font")" "$(winepath -w "$work/bench.mid")" | tee "$work/ours.txt"
declare -A fluid
for voices in 128 1000; do
  fluid[$voices]=$(cpu_rtf "$seconds" fluidsynth -ni -q -R 0 -C 0 -o synth.polyphony=$voices -F "$work/fluid.wav" \
    -r 44100 "$font" "$work/bench.mid")
done

echo
echo "MIDI rendering of $seconds s with TimGM6mb, dry, real-time factor from CPU time:"
printf '  %-26s %9s %7s\n' renderer rtf ratio
while read -r _ voices interp rtf; do
  awk -v n="ours, $voices voices, $interp" -v o="$rtf" -v x="${fluid[$voices]}" 'BEGIN{
    printf "  %-26s %8sx %7s\n", n, o, (x > 0 ? sprintf("%.2f", o / x) : "-") }'
done < <(grep '^midi ' "$work/ours.txt")
for voices in 128 1000; do printf '  %-26s %8sx\n' "fluidsynth, $voices voices" "${fluid[$voices]}"; done
