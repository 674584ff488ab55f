#!/usr/bin/env bash
# Builds the fuzz targets of the tag, playlist, radio and MIDI readers, the
# SoundFont check and the YouTube text routines natively (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) over the same reader sources the program
# uses, and runs each for a bounded time.
#   scripts/fuzz.sh [seconds-per-target]      (default 20)
# Targets run side by side; a fault stops the script with its input saved
# as $CORVANTA_BUILD/fuzz/crash-<target>-* (replay: <target>_fuzz <file>).
set -eu
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
seconds="${1:-${CORVANTA_FUZZ_SECONDS:-20}}"
out="${CORVANTA_FUZZ_BUILD:-$CORVANTA_BUILD/fuzz}"
cxx="${CORVANTA_FUZZ_CXX:-clang++}"
command -v "$cxx" >/dev/null || { echo "fuzz: $cxx not found (scripts/install-packages.sh installs clang)" >&2; exit 1; }

src="$CORVANTA_ROOT"
readers=("$src/trackinfo/text_encoding.cpp" "$src/trackinfo/id3_tags.cpp"
         "$src/trackinfo/tag_text.cpp" "$src/trackinfo/tag_lookup.cpp"
         "$src/platform/audio/tag_readers.cpp" "$src/playlists/playlist_text.cpp"
         "$src/trackinfo/chapter_readers.cpp" "$src/settings/setting_text.cpp"
         "$src/radio/radio_text.cpp" "$src/radio/query_encoding.cpp"
         "$src/playlists/path_rules.cpp" "$src/platform/files/device_names.cpp"
         "$src/youtube/youtube_text.cpp" "$src/youtube/hosts.cpp"
         "$src/platform/audio/midi_file.cpp" "$src/platform/audio/soundfont_check.cpp")
flags=(-std=c++17 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -I"$src")
targets=(id3_tags tag_blocks stream_title audio_tag_readers playlist_text chapters radio_text youtube_text
         midi_file soundfont_check)
mkdir -p "$out"

pids=()
for t in "${targets[@]}"; do
  "$cxx" "${flags[@]}" "$src/tests/fuzz/${t}_fuzz.cpp" "${readers[@]}" -o "$out/${t}_fuzz" &
  pids+=($!)
done
# The SoundFont synthesizer, over the SoundFont check's seeds (Ogg Vorbis
# samples decoded by the system's libvorbis).
synth=("$src/platform/audio/midi/soundfont.cpp" "$src/platform/audio/midi/vorbis_sample.cpp"
       "$src"/platform/audio/midi/sf2_*.cpp)
"$cxx" "${flags[@]}" "$src/tests/fuzz/soundfont_synth_fuzz.cpp" "${readers[@]}" "${synth[@]}" -lvorbis -logg \
  -o "$out/soundfont_synth_fuzz" &
pids+=($!)
targets+=(soundfont_synth)
for p in "${pids[@]}"; do wait "$p"; done

# The MIDI and SoundFont seeds come from the tests' own fixture builders.
mkdir -p "$out/corpus-midi_file" "$out/corpus-soundfont_check"
"$cxx" -std=c++17 -I"$src" "$src/tests/fuzz/midi_seeds.cpp" -o "$out/midi_seeds"
"$out/midi_seeds" "$out"
mkdir -p "$out/corpus-soundfont_synth"
cp "$out/corpus-soundfont_check/"* "$out/corpus-soundfont_synth/"
# Inputs that once made a target fail stay among its seeds.
for d in "$src"/tests/fuzz/seeds/*/; do
  mkdir -p "$out/corpus-$(basename "$d")"
  cp "$d"* "$out/corpus-$(basename "$d")/"
done

# Seed inputs: one well-formed example of each form the readers know.
seed() { mkdir -p "$out/corpus-$1"; printf "$3" > "$out/corpus-$1/$2"; }
seed id3_tags v3 'ID3\x03\x00\x00\x00\x00\x00\x2eTIT2\x00\x00\x00\x05\x00\x00\x00SongCOMM\x00\x00\x00\x09\x00\x00\x00eng\x00Nice\x00\x00\x00'
seed id3_tags v4-ext-utf16 'ID3\x04\x00\x40\x00\x00\x00\x28\x00\x00\x00\x06\x01\x00TPE1\x00\x00\x00\x09\x00\x00\x01\xff\xfeA\x00b\x00c\x00TIT2\x00\x00\x00\x07\x00\x00\x02\x00A\x00b\x00\x00'
seed id3_tags v1 'TAGSong\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00Caf\xe9'
seed tag_blocks vorbis 'ENCODER=x\x00title=Song\x00ARTIST=Band\x00TITLESORT=s\x00\x00'
seed tag_blocks icy 'ICY 200 OK\x00icy-name: My Station\x00icy-br:128,64\x00icy-genre:Jazz\x00\x00'
seed tag_blocks http '\x05HTTP/1.1 200 OK\r\nicy-name:  Radio\r\nicy-br: 99999999999\r\n\x00\x00'
seed audio_tag_readers flac 'fLaC\x84\x00\x00\x1a\x00\x00\x00\x00\x02\x00\x00\x00\x07\x00\x00\x00TITLE=a\x03\x00\x00\x00A=b'
seed audio_tag_readers ogg 'OggS\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x07\x16\x01vorbis\x03vorbis\x00\x00\x00\x00\x01\x00\x00\x00\x03\x00\x00\x00A=b'
seed audio_tag_readers ape 'xx\x04\x00\x00\x00\x00\x00\x00\x00Year\x001999APETAGEX\xd0\x07\x00\x00\x31\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
seed audio_tag_readers riff 'RIFF\x00\x00\x00\x00WAVELIST\x12\x00\x00\x00INFOINAM\x05\x00\x00\x00Song\x00\x00'
seed audio_tag_readers id3v2-wav 'RIFF\x00\x00\x00\x00WAVEid3 \x0e\x00\x00\x00ID3\x03\x00\x00\x00\x00\x00\x04\x00\x00\x00\x00'
seed stream_title plain "StreamTitle='Some Artist - Some Song';StreamUrl='';"
seed stream_title text-attr 'Some Artist - text="Some Song" song_spot="M"'
seed stream_title attrs 'title="Song" artist="Band"'
seed stream_title quoted 'StreamTitle="Double";'
seed playlist_text m3u '\xef\xbb\xbf#EXTM3U\r\n#EXTINF:10,A - B\r\n\tsub\\a.mp3 \r\nhttp://h/s\n'
seed playlist_text pls '[playlist]\r\nNumberOfEntries=2\r\nFile1= "http://h/x" \r\nFILE2=b.mp3\r\n'
seed playlist_text pls-utf16 '\xff\xfe[\x00p\x00l\x00a\x00y\x00l\x00i\x00s\x00t\x00]\x00\n\x00F\x00i\x00l\x00e\x001\x00=\x00x\x00'
seed playlist_text m3u-cr '#EXTM3U\ra.mp3\r\rb.mp3\r\nc.mp3'
seed playlist_text m3u-utf16be '\xfe\xff\x00a\x00\r\x00\n\x65\xe5\x00\r'
seed playlist_text long-form-entry '\\\\?\\UNC\\srv\\share\\lists\\mix.m3u\nsub/../..\\.\\a.mp3'
seed playlist_text hls-media '#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.3,\nhttp://h/seg0.ts\n#EXT-X-ENDLIST\n'

seed chapters vorbis 'CHAPTER001=00:00:00.000\x00CHAPTER001NAME=Intro\x00CHAPTER002=1:30.5\x00\x00'
seed chapters chap 'ID3\x04\x00\x00\x00\x00\x00\x2bCHAP\x00\x00\x00\x21\x00\x00c1\x00\x00\x00\x03\xe8\x00\x00\x07\xd0\xff\xff\xff\xff\xff\xff\xff\xffTIT2\x00\x00\x00\x04\x00\x00\x00One'
seed radio_text radio-browser '[{"name":"Jazz FM","url":"http://h/a","url_resolved":"https://h/b","country":"Canada","codec":"MP3","bitrate":128},{"name":"x\\"y","url":"http://h/c"}]'
seed radio_text tunein '<opml><body><outline type="audio" text="Caf&amp;amp;e &quot;1&quot;" URL="http://h/Tune.ashx?id=s1" bitrate="64" subtext="Paris"/><outline type="link" text="More"></outline></body></opml>'
seed radio_text iheart-search '{"total":1,"hits":[{"id":1234 ,"name":"Rock","description":"d","callLetters":"WXYZ","city":"Austin","state":"TX"}]}'
seed radio_text iheart-stations '{"stations":{"results":[{"id":"5/6\n","description":"News"}]}}'
seed radio_text iheart-streams '{"hits":[{"streams":{"shoutcast_stream":"","secure_shoutcast_stream":"https://h/s","pls_stream":"http://h/p.pls"}}]}'
seed radio_text utf16 '\xff\xfe[\x00{\x00"\x00n\x00a\x00m\x00e\x00"\x00:\x00"\x00\x3d\xd8\xb5\xdf"\x00}\x00]\x00'
seed radio_text escapes '[{"name":"Caf\\u00e9 \\/ \\"Q\\" \\\\ \\ud83c\\udfb5\\ud83c \\u0000\\b\\f\\n\\r\\t \\u12","url":"https:\\/\\/h\\/a"}]'
seed youtube_text escapes '{"items": [{"id": {"videoId": "v\\u002d1"}, "snippet": {"title": "\\udfb5\\ud83c \\u0000 \\\\", "channelTitle": "\\/"}}]}'
seed youtube_text api '{"nextPageToken": "CDIQAA", "items": [{"id": {"videoId": "a-1_B"}, "snippet": {"title": "T &amp; \\u00e9", "channelTitle": "C"}}]}'
seed youtube_text ytdlp 'WARNING: x\n{"id": "v1", "title": "One \\"q\\"", "channel": "C", "duration_string": "3:25"}\r\n'
seed youtube_text url 'https://www.youtube.com/watch?v=abc&list=PL1 \\"a\\\\'

# Real files too, made by the tag tests' own fixture script: the first and
# the last 4 KiB of each (an input is at most 4096 bytes), so the tags at a
# file's start and those at its end (ID3v1, APE) are fuzzed as encoders
# write them.
real="$out/real-files"
if sh "$src/tests/platform/audio/make_tag_fixtures.sh" "$real" >/dev/null 2>&1; then
  for f in "$real"/*; do
    name=$(basename "$f")
    for t in audio_tag_readers id3_tags chapters; do
      mkdir -p "$out/corpus-$t"
      head -c 4096 "$f" > "$out/corpus-$t/head-$name"
      tail -c 4096 "$f" > "$out/corpus-$t/tail-$name"
    done
  done
else
  echo "fuzz: the real files could not be made, so only the written seeds are used" >&2
fi

dict_of() { case "$1" in playlist_text) echo playlists.dict ;; midi_file|soundfont_check|soundfont_synth) echo midi.dict ;; radio_text) echo radio.dict ;; youtube_text) echo youtube.dict ;; *) echo trackinfo.dict ;; esac; }

echo "fuzz: ${#targets[@]} targets, ${seconds} s each"
pids=()
for t in "${targets[@]}"; do
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}" \
  "$out/${t}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -dict="$src/tests/fuzz/$(dict_of "$t")" -artifact_prefix="$out/crash-$t-" \
    -print_final_stats=1 "$out/corpus-$t" > "$out/$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$t.log" | tail -n 1)
    echo "fuzz: $t: ${runs:-?} inputs, no fault"
  else
    failed=1
    echo "fuzz: $t: FAULT (log $out/$t.log)"
    grep -E 'ERROR|SUMMARY|check failed|runtime error|Test unit written' "$out/$t.log" | head -n 20 || true
  fi
done
exit $failed
