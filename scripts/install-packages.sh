#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -eu
pkgs=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
      cmake ninja-build wine64 pulseaudio pulseaudio-utils xvfb tcl nasm googletest
      dpkg-dev gcc xz-utils make pkg-config autoconf automake libtool sox lame flac vorbis-tools opus-tools wavpack python3
      clang libclang-rt-14-dev ffmpeg rubberband-cli libsonic-dev
      timgm6mb-soundfont libvorbis-dev fluidsynth timidity)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd=sudo
echo "Installing: ${missing[*]}" >&2
$sudo_cmd apt-get update -q >&2
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q "${missing[@]}" >&2
