#!/bin/sh
# Makes the tagged audio files of the tag-block tests with Debian's encoders:
#   make_tag_fixtures.sh <output folder>
# Every file is one second of a 440 Hz sine with known tags.
set -eu
out=$1
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

sox -n -r 44100 -c 2 -b 16 sine.wav synth 1 sine 440

lame --quiet --id3v2-only --tt "Song Title" --ta "The Artist" --tl "The Album" \
    --ty 2001 --tn 7 --tg Rock --tc "Nice comment" sine.wav id3v23.mp3
lame --quiet --id3v1-only --tt "Old Title" --ta "Old Artist" --tl "Old Album" \
    --ty 1999 --tn 3 --tg Jazz sine.wav id3v1.mp3
# ID3v2.4 with UTF-8 text frames.
ff -i id3v1.mp3 -map_metadata -1 -c copy -id3v2_version 4 -write_id3v1 0 \
    -metadata title="Titel vier" -metadata artist="Künstlerin" -metadata album="Das Album" id3v24.mp3

oggenc -Q -c "TITLE=Ogg Song" -c "artist=Ogg Artist" -c "CHAPTER001=00:00:00.000" \
    -c "CHAPTER001NAME=Intro" -c "CHAPTER002=00:00:00.500" -c "CHAPTER002NAME=Part two" \
    -o chapters.ogg sine.wav
flac -s -f -T "TITLE=Flac Song" -T "ARTIST=Flac Artist" -T "CHAPTER001=00:00:00.000" \
    -T "CHAPTER001NAME=Start" -T "CHAPTER002=00:00:00.250" -T "CHAPTER002NAME=Later" \
    -o chapters.flac sine.wav
opusenc --quiet --title "Opus Song" --artist "Opus Artist" --comment "CHAPTER001=00:00:00.000" \
    --comment "CHAPTER001NAME=Opening" sine.wav tags.opus

ff -i sine.wav -c:a aac -b:a 96k -metadata title="MP4 Song" -metadata artist="MP4 Artist" \
    -metadata album="MP4 Album" -metadata date=2020 -metadata track=5 -metadata genre=Pop \
    -metadata comment="MP4 comment" tags.m4a
ff -i sine.wav -c:a wavpack -metadata title="WavPack Song" -metadata artist="WavPack Artist" \
    -metadata date=2018 -metadata track=2 tags.wv
ff -i sine.wav -c:a wmav2 -metadata title="WMA Song" -metadata artist="WMA Artist" \
    -metadata album="WMA Album" tags.wma
ff -i sine.wav -c copy -metadata title="Wave Song" -metadata artist="Wave Artist" \
    -metadata genre=Folk -metadata comment="Wave comment" info.wav
