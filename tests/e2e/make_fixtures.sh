#!/bin/sh
# Makes the audio files of the player's end-to-end tests with Debian's
# encoders:  make_fixtures.sh <output folder>
# Sines, so whatever plays is heard on the null sink's monitor too.
set -eu
out=$1
mkdir -p "$out"
cd "$out"
# Short entries for playing a list through.
for name in one two three; do
    sox -n -r 22050 -c 1 -b 16 "short-$name.wav" synth 1.2 sine 440
done
# For the tempo engines: a file shorter than one block they read, and one
# of two seconds.
sox -n -r 44100 -c 2 -b 16 blip.wav synth 0.02 sine 440
sox -n -r 44100 -c 2 -b 16 two-seconds.wav synth 2 sine 440
# Entries long enough that none ends while a test works on it.
for n in 1 2 3 4 5 6 7 8; do
    sox -n -r 8000 -c 1 -b 16 "t$n.wav" synth 40 sine 330
done
# Remembered positions start at one minute: 70 s takes part, 30 s does not.
sox -n -r 8000 -c 1 -b 16 seventy.wav synth 70 sine 330
sox -n -r 8000 -c 1 -b 16 thirty.wav synth 30 sine 330
# Twelve minutes, for the minute steps: FLAC keeps it small.
sox -n -r 8000 -c 1 -b 16 long.wav trim 0 720
flac -s -f -o long.flac long.wav
rm long.wav
# Twenty seconds, for the second steps and the end of a track.
sox -n -r 22050 -c 1 -b 16 twenty.wav synth 20 sine 440

# The readout files: 5.5 seconds each, so the length is 0:05 whatever an
# encoder adds at the end.
sox -n -r 44100 -c 2 -b 16 untagged.wav synth 5.5 sine 440
lame --quiet -b 128 untagged.wav untagged.mp3
# Tagged by the encoder itself: UTF-16 text frames and a COMM frame.
lame --quiet -b 128 --id3v2-only --tt "Morning Song" --ta "Anna Berg" --tl "First Light" --ty 2021 \
    --tn 3 --tg Jazz --tc "Recorded live" untagged.wav tagged.mp3
# Title only: announced by the title alone.
lame --quiet -b 128 --id3v2-only --tt "Lonely Title" untagged.wav title-only.mp3
flac -s -f -T "TITLE=River Song" -T "ARTIST=Flac Artist" -T "ALBUM=Flac Album" -T "DATE=2019" \
    -T "TRACKNUMBER=2" -T "GENRE=Folk" -T "COMMENT=From the hills" -o tagged.flac untagged.wav
# MPEG-2 and MPEG-2.5 Layer III, whose frames hold 576 samples, each with
# its Info header.
sox untagged.wav -r 22050 lsf22.wav
sox untagged.wav -r 11025 lsf11.wav
lame --quiet -b 64 lsf22.wav mpeg2.mp3
lame --quiet -b 32 lsf11.wav mpeg25.mp3
rm lsf22.wav lsf11.wav

# Six seconds, to hear a tempo step shorten what is left of it.
sox -n -r 22050 -c 1 -b 16 six.wav synth 6 sine 440
# Chapters: three minutes of silence with chapter comments, and the same
# sound as an MP3 that the test gives ID3v2 chapter frames.
sox -n -r 8000 -c 1 -b 16 chapters.wav trim 0 180
flac -s -f -T "CHAPTER001=00:00:00.000" -T "CHAPTER001NAME=Intro" -T "CHAPTER002=00:01:00.000" \
    -T "CHAPTER002NAME=Two" -T "CHAPTER003=00:02:00.000" -T "CHAPTER003NAME=Three" -o chapters.flac chapters.wav
lame --quiet -b 32 chapters.wav chapters-untagged.mp3
rm chapters.wav

# Over an hour of silence, for jumps past the hour: FLAC keeps it small.
sox -n -r 8000 -c 1 -b 16 hour.wav trim 0 3800
flac -s -f -o hour.flac hour.wav
rm hour.wav
# Seventy-five minutes of silence, for the status bar's hours.
sox -n -r 8000 -c 1 -b 16 hour-and-a-quarter.wav trim 0 4500
flac -s -f -o hour-and-a-quarter.flac hour-and-a-quarter.wav
rm hour-and-a-quarter.wav

# A comment of two lines, parted by a lone LF as taggers write it.
comment=$(printf 'First line\nSecond line')
lame --quiet -b 128 --id3v2-only --tt "Two Lines" --tc "$comment" untagged.wav two-line-comment.mp3
