#!/bin/sh
# Makes the DSD and WavPack fixtures of the audio core tests:
#   make_dsd_fixtures.sh <output folder> <dsd_fixture_writer.c>
# dsd64.dsf (stereo, 3 s), dsd128.dsf (mono, 2 s), dsd256.dsf (stereo, 2 s)
# and dsd64.dff (stereo, 2 s): a 1 kHz tone at half scale through a
# second-order delta-sigma modulator, written by our own writer; dsd64.wv:
# dsd64.dsf packed by Debian's wavpack. nolength.wv: 2.5 s of a 440 Hz sine
# packed by wavpack, then with the sample count of every block header
# marked unknown, as streaming encoders leave it.
set -eu
out=$1
writer_source=$2
mkdir -p "$out"
cd "$out"
gcc -O2 -o dsd_fixture_writer "$writer_source" -lm
./dsd_fixture_writer dsf dsd64.dsf 2822400 2 3
./dsd_fixture_writer dsf dsd128.dsf 5644800 1 2
./dsd_fixture_writer dsf dsd256.dsf 11289600 2 2
./dsd_fixture_writer dff dsd64.dff 2822400 2 2
rm -f dsd_fixture_writer
wavpack -q -y dsd64.dsf -o dsd64.wv
sox -n -r 44100 -c 2 -b 16 nolength.wav synth 2.5 sine 440 gain -6
wavpack -q -y nolength.wav -o nolength.wv
rm -f nolength.wav
python3 - nolength.wv <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
at = data.find(b'wvpk')
while at >= 0:
    data[at + 12:at + 16] = b'\xff\xff\xff\xff'
    at = data.find(b'wvpk', at + 32)
open(path, 'wb').write(data)
PY
