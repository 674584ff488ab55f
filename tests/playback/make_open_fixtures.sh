#!/bin/sh
# Fixtures of the open tests: a 4 s, 440 Hz MP3 and the same tone as ADTS
# AAC for the stream servers, and an HLS playlist of MP3-in-MPEG-TS segments
# of it.
#   make_open_fixtures.sh <output folder>
set -eu
out=$1
mkdir -p "$out"
sox -n -r 44100 -c 2 -b 16 "$out/tone.wav" synth 4 sine 440 vol 0.5
lame --quiet -b 128 --cbr "$out/tone.wav" "$out/tone.mp3"
ffmpeg -loglevel error -y -i "$out/tone.wav" -c:a aac -b:a 128k -f adts "$out/tone.aac"
rm -rf "$out/hls"
mkdir -p "$out/hls"
ffmpeg -loglevel error -y -i "$out/tone.wav" -c:a libmp3lame -b:a 128k -f hls -hls_time 1.3 \
  -hls_list_size 0 -hls_playlist_type vod -hls_segment_filename "$out/hls/seg%d.ts" "$out/hls/playlist.m3u8"
