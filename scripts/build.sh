#!/usr/bin/env bash
# Builds everything: packages, third-party libraries (cached outside the
# clone), then the program and its tests into $CORVANTA_BUILD.
set -eu
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$CORVANTA_ROOT/scripts/install-packages.sh"
deps_prefix=$("$CORVANTA_ROOT/scripts/build-deps.sh" | tail -n 1)
cmake -S "$CORVANTA_ROOT" -B "$CORVANTA_BUILD" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$CORVANTA_ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCORVANTA_DEPS="$deps_prefix" >/dev/null
cmake --build "$CORVANTA_BUILD"
