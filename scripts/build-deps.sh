#!/usr/bin/env bash
# Cross-builds the third-party libraries (static, x86_64-w64-mingw32, posix
# thread model) from Debian's source packages into a prefix cached outside
# the clone:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/corvanta/deps-<key>/{include,lib}
# where <key> is a short hash of these scripts (which pin every version) and
# the cross compiler's version. A finished prefix holds a stamp file; a run
# that finds it does nothing but print the prefix.
#
# All progress goes to stderr; the last line of stdout is the prefix path.
set -euo pipefail
exec 3>&1 1>&2

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/corvanta"
DEPS_SOURCES="$CACHE/sources"
CROSS=x86_64-w64-mingw32
CC=$CROSS-gcc-posix
CXX=$CROSS-g++-posix
AR=$CROSS-ar
RANLIB=$CROSS-ranlib
JOBS=$(nproc)

# Pinned sources: package, Debian suite, Debian version, upstream tarball and
# its SHA256 (as in that suite's Sources index). Built in this order.
PINS=(
  "sqlite3    bookworm 3.40.1-2+deb12u2    sqlite3_3.40.1.orig.tar.xz        aaa776260ab4dc976db34aa7891819484c8676b5b2783123ebc6301e2ca5d655"
  "fftw3      trixie   3.3.10-2            fftw3_3.3.10.orig.tar.gz          56c932549852cddcfafdab3820b0200c7742675be92179e59e6215b340e26467"
  "rubberband trixie   3.3.0+dfsg-2        rubberband_3.3.0+dfsg.orig.tar.xz ff6813185ff047abbc48e08ca76d88b22b92928a2ea17dce66f446bcb19a004d"
  "sonic      trixie   0.2.0-13            sonic_0.2.0.orig.tar.gz           c7827ce576838467590ffa1f935fbe1049e896dfed6c515cf569ad3779c24085"
  "kissfft    trixie   131.1.0-4.1~deb13u1 kissfft_131.1.0.orig.tar.gz       76c1aac87ddb7258f34b08a13f0eebf9e53afa299857568346aa5c82bcafaf1a"
  "soundtouch bookworm 2.3.2+ds1-1         soundtouch_2.3.2+ds1.orig.tar.xz  9f07b1583d798c3b1caa4a45941468992441688ce5c9164bed7121f12d3032a5"
  "flac       trixie   1.5.0+ds-2          flac_1.5.0+ds.orig.tar.xz         51d6a5bf5a37b67f9af847daa07c07091f6bf1583d5abb7fbb064bc68428b0f1"
  "lame       bookworm 3.100-6             lame_3.100.orig.tar.gz            ddfe36cab873794038ae2c1210557ad34857a4b6bdc515785d1da9e175b1da1e"
  "libogg     bookworm 1.3.5-3             libogg_1.3.5.orig.tar.xz          c4d91be36fc8e54deae7575241e03f4211eb102afb3fc0775fbbc1b740016705"
  "libvorbis  trixie   1.3.7-3             libvorbis_1.3.7.orig.tar.gz       0e982409a9c3fc82ee06e08205b1355e5c6aa4c36bca58146ef399621b0ce5ab"
  "ffmpeg     trixie   7:7.1.5-0+deb13u1   ffmpeg_7.1.5.orig.tar.xz          de668509caf9e35e3cd162473441fdb29538c6d96ed080292b3cf9e6fc5d558f"
)

. "$here/deps/fetch.sh"
. "$here/deps/libs.sh"

compiler_version=$($CC -dumpfullversion 2>/dev/null || echo none)
key=$( { cat "$here/build-deps.sh" "$here"/deps/*.sh "$here"/deps/*.h; printf '%s\n' "${PINS[@]}" "$compiler_version"; } |
  sha256sum | cut -c1-12)
PREFIX="$CACHE/deps-$key"
STAMP="$PREFIX/.built"

if [ -f "$STAMP" ]; then
  echo "$PREFIX" >&3
  exit 0
fi

for tool in "$CC" "$CXX" "$AR" gcc make tclsh nasm cmake ninja pkg-config tar xz sha256sum flock; do
  command -v "$tool" >/dev/null || die "missing tool '$tool' (run scripts/install-packages.sh)"
done

mkdir -p "$CACHE"
exec 9>"$CACHE/deps.lock"
if ! flock -n 9; then
  echo "build-deps: another build of the libraries is running; waiting for it" >&2
  flock 9
fi
if [ -f "$STAMP" ]; then
  echo "$PREFIX" >&3
  exit 0
fi

# Work folders of earlier failed builds are only kept for their logs.
rm -rf "$CACHE"/tmp-deps-*
WORK=$(mktemp -d "$CACHE/tmp-deps-$key.XXXXXX")
STAGE="$WORK/prefix"
mkdir -p "$STAGE/include" "$STAGE/lib" "$WORK/src" "$WORK/logs"
TOOLCHAIN_FILE="$WORK/toolchain.cmake"
cat >"$TOOLCHAIN_FILE" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $CC)
set(CMAKE_CXX_COMPILER $CXX)
set(CMAKE_RC_COMPILER $CROSS-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$CROSS $STAGE)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
export CC CXX AR RANLIB
started=$SECONDS
echo "build-deps: building into $PREFIX ($JOBS jobs; work folder $WORK)" >&2

ensure_deb_src
tarballs=()
for pin in "${PINS[@]}"; do
  read -r pkg suite version orig sha <<<"$pin"
  tarball=$(fetch_source "$pkg" "$suite" "$version" "$orig" "$sha") || exit 1
  tarballs+=("$tarball")
done

# build_one PKG VERSION TARBALL: unpacks and builds one library, its output
# in logs/PKG.log (the log's tail is shown when it fails).
build_one() {
  local pkg=$1 version=$2 tarball=$3 src="$WORK/src/$1" log="$WORK/logs/$1.log" step=$SECONDS
  mkdir -p "$src"
  tar -xf "$tarball" -C "$src" --strip-components=1
  echo "build-deps: building $pkg $version" >&2
  # In a shell of its own, so that set -e holds inside the build steps: the
  # callers test build_one's status, and in such a context bash ignores -e
  # in every function and subshell below it, so a failing step followed by
  # one that works would pass.
  CROSS="$CROSS" JOBS="$JOBS" STAGE="$STAGE" WORK="$WORK" TOOLCHAIN_FILE="$TOOLCHAIN_FILE" \
    bash -e -o pipefail -c '. "$0"; "build_$1" "$2"' "$here/deps/libs.sh" "$pkg" "$src" >"$log" 2>&1 &
  if ! wait $!; then
    tail -n 40 "$log" >&2
    echo "build-deps: error: package $pkg failed to build; the full log is $log" >&2
    return 1
  fi
  echo "build-deps: $pkg done in $((SECONDS - step)) s" >&2
}

# FFmpeg, the longest build and needing none of the others, is built beside
# them; its configure and the others' configure scripts are mostly serial.
background_pid=""
i=0
for pin in "${PINS[@]}"; do
  read -r pkg suite version orig sha <<<"$pin"
  if [ "$pkg" = ffmpeg ]; then
    build_one "$pkg" "$version" "${tarballs[$i]}" &
    background_pid=$!
  fi
  i=$((i + 1))
done
i=0
for pin in "${PINS[@]}"; do
  read -r pkg suite version orig sha <<<"$pin"
  if [ "$pkg" != ffmpeg ]; then
    build_one "$pkg" "$version" "${tarballs[$i]}" || { [ -z "$background_pid" ] || wait "$background_pid" || true; exit 1; }
  fi
  i=$((i + 1))
done
if [ -n "$background_pid" ]; then
  wait "$background_pid" || exit 1
fi

# The prefix is built under the work folder and moved in whole, so a
# deps-<key> folder only ever exists complete. pkg-config and libtool files
# name the prefix; point them at the final one.
rm -rf "$STAGE/share" "$STAGE/bin"
find "$STAGE" -type f \( -name '*.pc' -o -name '*.la' -o -name '*.cmake' \) -exec sed -i "s|$STAGE|$PREFIX|g" {} +
printf '%s\n' "${PINS[@]}" "compiler $compiler_version" >"$STAGE/.built"
rm -rf "$PREFIX"
mv "$STAGE" "$PREFIX"
rm -rf "$WORK"
# Prefixes of earlier versions of these scripts stay: builds configured
# with them keep working until they are configured again.
echo "build-deps: done in $((SECONDS - started)) s" >&2
echo "$PREFIX" >&3
