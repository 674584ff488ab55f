# Cross builds of each third-party library for scripts/build-deps.sh;
# sourced, never run. Each build_<name> takes the unpacked source folder and
# installs static libraries and headers into $STAGE (include/, lib/).
# Expects: CROSS, CC, CXX, AR, RANLIB, JOBS, STAGE, WORK, TOOLCHAIN_FILE.

DEPS_CFLAGS="-O2 -pipe"
DEPS_SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

build_sqlite3() {
  local src=$1
  # The amalgamation is generated natively: a cross configure would try to
  # run the tools it builds for Windows.
  mkdir -p "$src/native"
  (cd "$src/native" && CC=gcc AR=ar RANLIB=ranlib ../configure --disable-tcl --disable-readline >/dev/null &&
    make -j"$JOBS" sqlite3.c)
  # The database is shared by the player's threads; extensions never load.
  $CC $DEPS_CFLAGS -DSQLITE_THREADSAFE=1 -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -DSQLITE_OMIT_LOAD_EXTENSION=1 -DSQLITE_DQS=0 -DSQLITE_ENABLE_FTS5 \
    -c "$src/native/sqlite3.c" -o "$src/native/sqlite3.o"
  $AR rcs "$STAGE/lib/libsqlite3.a" "$src/native/sqlite3.o"
  install -m 644 "$src/native/sqlite3.h" "$src/native/sqlite3ext.h" "$STAGE/include/"
}

# FFTW in double precision only, the one Rubber Band is built to use; its
# SSE2, AVX and AVX2 codelets are all in, and the library picks what the
# processor runs at start. Only the library is built (no tests, tools or
# Fortran wrappers). GCC keeps the stack 16-byte aligned on 64-bit Windows,
# so AVX values spilled there must not be moved with aligned instructions:
# the assembler writes every aligned vector move as an unaligned one.
build_fftw3() {
  local src=$1 dir
  # mingw-w64 has no memalign: FFTW aligns its own allocations.
  (cd "$src" && CC="$CC" AR="$AR" RANLIB="$RANLIB" \
    CFLAGS="-O3 -pipe -fomit-frame-pointer -fstrict-aliasing -fno-schedule-insns -Wa,-muse-unaligned-vector-move" \
    ./configure --host="$CROSS" --prefix="$STAGE" --disable-shared --enable-static \
      --enable-sse2 --enable-avx --enable-avx2 --with-our-malloc --disable-fortran --disable-doc \
      --disable-threads --disable-dependency-tracking)
  for dir in support kernel simd-support dft rdft reodft api; do
    make -C "$src/$dir" -j"$JOBS"
  done
  make -C "$src" -j"$JOBS" libfftw3.la
  install -m 644 "$src/.libs/libfftw3.a" "$STAGE/lib/"
  install -m 644 "$src/api/fftw3.h" "$STAGE/include/"
}

# Rubber Band's single file, configured here rather than by its own
# defaults: FFTW (double precision) for the transforms, the built-in
# resampler, no threads or timing of its own. Its FFTW plans are estimated
# (no wisdom is read or written) and made when a stretcher first uses each
# size.
# Its phase arithmetic calls atan2 and sincos for every bin of every
# block, and mingw-w64's run on the x87 unit, over half of R2's time: our
# rubberband_math.h, forced in first, takes those calls (exact to a few
# units in the last place, so nothing heard changes). -ffast-math is not
# used: it would change the library's results beyond its own tests.
RUBBERBAND_CONFIG="-DALREADY_CONFIGURED -DUSE_BQRESAMPLER -DNO_TIMING -DNO_THREADING -DNO_THREAD_CHECKS"
build_rubberband() {
  local src=$1
  local builtin
  # For the tests only: the same library over its built-in FFT, its
  # namespace renamed and its C interface kept local, so that one test
  # program can hold both and compare what they output. Compiled beside
  # the other.
  $CXX -O3 -pipe -std=c++14 -DNDEBUG $RUBBERBAND_CONFIG -DUSE_BUILTIN_FFT -DRubberBand=RubberBandBuiltinFft \
    -include "$DEPS_SCRIPTS/rubberband_math.h" \
    -c "$src/single/RubberBandSingle.cpp" -o "$src/rubberband_builtin_fft.o" &
  builtin=$!
  $CXX -O3 -pipe -std=c++14 -DNDEBUG $RUBBERBAND_CONFIG -DHAVE_FFTW3 -DFFTW_DOUBLE_ONLY -I"$STAGE/include" \
    -include "$DEPS_SCRIPTS/rubberband_math.h" \
    -c "$src/single/RubberBandSingle.cpp" -o "$src/rubberband.o"
  wait "$builtin"
  $AR rcs "$STAGE/lib/librubberband.a" "$src/rubberband.o"
  $CROSS-objcopy --wildcard --localize-symbol='rubberband_*' "$src/rubberband_builtin_fft.o"
  $AR rcs "$STAGE/lib/librubberband_builtin_fft.a" "$src/rubberband_builtin_fft.o"
  mkdir -p "$STAGE/include/rubberband"
  install -m 644 "$src/rubberband/RubberBandStretcher.h" "$src/rubberband/rubberband-c.h" \
    "$STAGE/include/rubberband/"
}

# Sonic at -O3, as its own Makefile builds it: the pitch search, most of
# its time, is a loop over samples that only -O3 vectorises (about 1.8
# times the speed of -O2, with the same integer results).
build_sonic() {
  local src=$1
  $CC -O3 -pipe -c "$src/sonic.c" -o "$src/sonic.o"
  $AR rcs "$STAGE/lib/libsonic.a" "$src/sonic.o"
  install -m 644 "$src/sonic.h" "$STAGE/include/"
}

build_kissfft() {
  local src=$1
  # Float samples (the default scalar), static (no KISS_FFT_SHARED), headers
  # in include/kissfft/; -O3 as its own Makefile's optimised builds.
  $CC -O3 -pipe -c "$src/kiss_fft.c" -o "$src/kiss_fft.o"
  $CC -O3 -pipe -c "$src/kiss_fftr.c" -o "$src/kiss_fftr.o"
  $AR rcs "$STAGE/lib/libkissfft.a" "$src/kiss_fft.o" "$src/kiss_fftr.o"
  mkdir -p "$STAGE/include/kissfft"
  install -m 644 "$src/kiss_fft.h" "$src/kiss_fftr.h" "$src/kiss_fft_log.h" "$STAGE/include/kissfft/"
}

cmake_cross() {
  local src=$1 build=$2; shift 2
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN_FILE" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$STAGE" -DCMAKE_INSTALL_LIBDIR=lib \
    -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build "$build" -j "$JOBS"
  cmake --install "$build"
}

build_soundtouch() {
  cmake_cross "$1" "$1/build" -DSOUNDSTRETCH=OFF -DSOUNDTOUCH_DLL=OFF -DOPENMP=OFF -DINTEGER_SAMPLES=OFF
}

build_flac() {
  # Stack protector and fortify need libssp, which the static program does
  # not carry; libFLAC's encoder threads are not used.
  cmake_cross "$1" "$1/build" -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=OFF \
    -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF -DENABLE_MULTITHREADING=OFF
  # The C++ headers are installed even without the C++ library.
  rm -rf "$STAGE/include/FLAC++"
}

# autotools_cross SRC [configure options]; CFLAGS from $cflags when set.
autotools_cross() {
  local src=$1; shift
  (cd "$src" && CC="$CC" AR="$AR" RANLIB="$RANLIB" CFLAGS="${cflags:-$DEPS_CFLAGS}" \
    PKG_CONFIG_LIBDIR="$STAGE/lib/pkgconfig" PKG_CONFIG_PATH="$STAGE/lib/pkgconfig" \
    ./configure --host="$CROSS" --prefix="$STAGE" --disable-shared --enable-static "$@" &&
    make -j"$JOBS" && make install)
}

# LAME and libvorbis get the flags their own configure picks for a Linux
# host with GCC, as their Linux packages are built: for a mingw host they
# fall back to plain flags (libvorbis drops -ffast-math, LAME everything
# once CFLAGS is given), and the encoders then run markedly slower.
build_lame() {
  cflags="-O3 -fomit-frame-pointer -ffast-math -funroll-loops -pipe" \
    autotools_cross "$1" --disable-frontend --disable-gtktest
}

build_libogg() {
  autotools_cross "$1"
}

build_libvorbis() {
  cflags="-O3 -ffast-math -mno-ieee-fp -D_REENTRANT -fsigned-char -pipe" \
    autotools_cross "$1" --with-ogg="$STAGE" --disable-docs --disable-examples --disable-oggtest
}

FFMPEG_DECODERS="mp3,mp3float,mp2,mp2float,mp1,mp1float,vorbis,opus,flac,alac,aac,aac_latm,ape,wavpack,\
wmav1,wmav2,wmapro,wmalossless,dsd_lsbf,dsd_msbf,dsd_lsbf_planar,dsd_msbf_planar,pcm_*,adpcm_ima_wav,adpcm_ms"
FFMPEG_DEMUXERS="mp3,ogg,flac,wav,aiff,mov,aac,ape,wv,asf,dsf,iff,hls,mpegts,w64,matroska"
FFMPEG_PARSERS="mpegaudio,aac,aac_latm,flac,vorbis,opus"
FFMPEG_PROTOCOLS="file,http,https,tcp,tls,hls,crypto"

build_ffmpeg() {
  local src=$1
  mkdir -p "$src/build"
  # Only what an audio player decodes; nothing is picked up from the build
  # machine (no autodetect): TLS is Windows' own schannel, threads are
  # Windows threads.
  (cd "$src/build" && PKG_CONFIG_LIBDIR="$STAGE/lib/pkgconfig" ../configure \
    --prefix="$STAGE" --target-os=mingw32 --arch=x86_64 --cross-prefix="$CROSS-" \
    --cc="$CC" --cxx="$CXX" --pkg-config=pkg-config --pkg-config-flags=--static \
    --enable-static --disable-shared --disable-programs --disable-doc --disable-debug \
    --disable-avdevice --disable-swscale --disable-postproc --disable-avfilter \
    --disable-everything --disable-autodetect --enable-w32threads \
    --enable-network --enable-schannel --enable-swresample \
    --enable-decoder="$FFMPEG_DECODERS" --enable-demuxer="$FFMPEG_DEMUXERS" \
    --enable-parser="$FFMPEG_PARSERS" --enable-protocol="$FFMPEG_PROTOCOLS" \
    --enable-encoder=flac,pcm_s16le --enable-muxer=flac,wav &&
    make -j"$JOBS" && make install)
}
