#!/bin/sh
# Makes the decoding fixtures of the core audio tests with Debian's tools:
#   make_core_fixtures.sh <output folder>
# sine.*: two seconds of a 440 Hz stereo sine at half scale, 44100 Hz
# (Opus decodes at 48000 Hz). The bad files: text named .mp3, an empty
# file, a FLAC cut inside its first frame and one cut in half.
set -eu
out=$1
mkdir -p "$out"
cd "$out"
sox -n -r 44100 -c 2 -b 16 sine.wav synth 2 sine 440 gain -6
lame --quiet -b 128 sine.wav sine.mp3
oggenc --quiet -q 4 -o sine.ogg sine.wav
flac --silent --force --no-padding -o sine.flac sine.wav
opusenc --quiet --bitrate 96 sine.wav sine.opus
printf 'This is a plain text file, not audio at all.\n' > notaudio.mp3
: > empty.mp3
head -c 400 sine.flac > cut_first_frame.flac
size=$(wc -c < sine.flac)
head -c $((size / 2)) sine.flac > cut_half.flac
# Five seconds of MPEG-2 (22050 Hz) and MPEG-2.5 (11025 Hz) Layer III,
# whose frames hold 576 samples: with an Info header (constant bitrate),
# with a Xing header (variable bitrate), and one without either.
sox -n -r 22050 -c 2 -b 16 lsf22.wav synth 5 sine 440 gain -6
sox -n -r 11025 -c 2 -b 16 lsf11.wav synth 5 sine 440 gain -6
lame --quiet -b 64 lsf22.wav mpeg2_info.mp3
lame --quiet -V 6 lsf22.wav mpeg2_xing.mp3
lame --quiet -b 32 lsf11.wav mpeg25_info.mp3
lame --quiet -V 6 lsf11.wav mpeg25_xing.mp3
lame --quiet -t -b 64 lsf22.wav mpeg2_plain.mp3
rm lsf22.wav lsf11.wav
# A 128 kbps MP3 with a long ID3v2 tag: the tag must not count in its bitrate.
lame --quiet -b 128 --id3v2-only --tt "A title long enough to make the tag weigh" --tc "$(printf '%0400d' 0)" sine.wav tagged.mp3
