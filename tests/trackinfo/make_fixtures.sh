#!/bin/sh
# Makes the tagged audio files of the track information tests with
# Debian's encoders:  make_fixtures.sh <output folder>
# Each is one second of a 440 Hz sine with known tags.
set -eu
out=$1
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

sox -n -r 44100 -c 2 -b 16 sine.wav synth 1 sine 440
# No tag at all; the tests put their own ID3v2 tags in front of it.
lame --quiet -t sine.wav plain.mp3
ff -i plain.mp3 -c copy -id3v2_version 4 -write_id3v1 0 -metadata title="Zwölf Töne" \
    -metadata artist="Die Künstlerin" -metadata album="Späte Lieder" v24.mp3
oggenc -Q -c "TITLE=Ogg Song" -c "ARTIST=Ogg Artist" -c "ALBUM=Ogg Album" -o tags.ogg sine.wav
flac -s -f -T "title=Flac Song" -T "Artist=Flac Artist" -T "ALBUM=Flac Album" -o tags.flac sine.wav
# A TITLE entry present but empty (flac -T drops empty values).
flac -s -f -T "ARTIST=Flac Artist" -o empty-title.flac sine.wav
metaflac --set-tag="TITLE=" empty-title.flac
ff -i sine.wav -c:a aac -b:a 96k -metadata title="MP4 Song" -metadata artist="MP4 Artist" \
    -metadata album="MP4 Album" tags.m4a
