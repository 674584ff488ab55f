# Source fetching for scripts/build-deps.sh; sourced, never run.
# Sources come only from Debian's source packages: the deb-src suites are
# added in a sources file of our own, and each package's upstream (.orig)
# tarball is taken with apt-get source, or straight from the pool when the
# mirror lacks the package's .dsc or Debian tarball. Every tarball is checked
# against the SHA256 in the Sources index and against the pinned one.

DEPS_APT_SOURCES=/etc/apt/sources.list.d/corvanta-deps-src.sources
deps_apt_updated=0

die() { echo "build-deps: error: $*" >&2; exit 1; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The mirror the machine's own Debian lines use, so deb-src lines match it.
debian_mirror() {
  local uri=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' /etc/apt/sources.list)
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}

apt_update_once() {
  [ "$deps_apt_updated" = 1 ] && return 0
  echo "build-deps: apt-get update" >&2
  as_root apt-get update -q >&2 || die "apt-get update failed"
  deps_apt_updated=1
}

# Writes our deb-src sources file when it is missing or differs; idempotent.
ensure_deb_src() {
  local want
  want="Types: deb-src
URIs: $(debian_mirror)
Suites: bookworm trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
  if [ ! -f "$DEPS_APT_SOURCES" ] || [ "$(cat "$DEPS_APT_SOURCES")" != "$want" ]; then
    echo "build-deps: writing $DEPS_APT_SOURCES" >&2
    printf '%s\n' "$want" | as_root tee "$DEPS_APT_SOURCES" >/dev/null
    apt_update_once
  fi
}

# Path of the Sources index of a suite (empty when apt has not fetched it).
sources_index() {
  apt-get indextargets --format '$(FILENAME)' 'Created-By: Sources' "Codename: $1" 2>/dev/null |
    while read -r f; do [ -f "$f" ] && { echo "$f"; break; }; done
}

# Prints "version directory sha256" of the stanza of package $2 in suite $1
# whose checksums list the file $3; the exact version $4 wins when present.
find_in_index() {
  local suite=$1 pkg=$2 file=$3 version=$4 index
  index=$(sources_index "$suite")
  [ -n "$index" ] || return 1
  /usr/lib/apt/apt-helper cat-file "$index" | awk -v RS= -v pkg="$pkg" -v file="$file" -v want="$version" '
    {
      n = split($0, lines, "\n"); p = ""; v = ""; d = ""; s = ""; inside = 0
      for (i = 1; i <= n; i++) {
        l = lines[i]
        if (l ~ /^Package: /) p = substr(l, 10)
        else if (l ~ /^Version: /) v = substr(l, 10)
        else if (l ~ /^Directory: /) d = substr(l, 12)
        else if (l ~ /^Checksums-Sha256:/) inside = 1
        else if (l ~ /^ / && inside) { split(l, f, " "); if (f[3] == file) s = f[1] }
        else inside = 0
      }
      if (p == pkg && s != "") { if (v == want) exact = v " " d " " s; else other = v " " d " " s }
    }
    END { if (exact != "") print exact; else if (other != "") print other }'
}

# fetch_source PKG SUITE VERSION ORIG SHA256 -> prints the verified tarball's
# path. Tarballs are kept under $DEPS_SOURCES so a failed build need not fetch
# them again.
fetch_source() {
  local pkg=$1 suite=$2 version=$3 orig=$4 sha=$5
  local dest="$DEPS_SOURCES/$orig" found idx_version idx_dir idx_sha got dl
  if [ -f "$dest" ] && [ "$(sha256sum "$dest" | cut -d' ' -f1)" = "$sha" ]; then
    echo "$dest"; return 0
  fi
  found=$(find_in_index "$suite" "$pkg" "$orig" "$version" || true)
  if [ -z "$found" ]; then
    apt_update_once
    found=$(find_in_index "$suite" "$pkg" "$orig" "$version" || true)
  fi
  [ -n "$found" ] || die "package $pkg: $orig ($version) is not in Debian's $suite Sources index"
  read -r idx_version idx_dir idx_sha <<<"$found"
  [ "$idx_sha" = "$sha" ] ||
    die "package $pkg: $orig has SHA256 $idx_sha in the Sources index, the pinned one is $sha"
  [ "$idx_version" = "$version" ] ||
    echo "build-deps: $pkg $version is gone from $suite; $idx_version has the same upstream tarball" >&2

  mkdir -p "$DEPS_SOURCES"
  dl=$(mktemp -d "$DEPS_SOURCES/.fetch.XXXXXX")
  echo "build-deps: fetching $pkg $idx_version ($suite)" >&2
  # apt-get source keeps what it could fetch even when the .dsc or the Debian
  # tarball is missing on the mirror; the upstream tarball is all we need.
  (cd "$dl" && apt-get source --download-only "$pkg=$idx_version" >&2 2>&1) ||
    echo "build-deps: apt-get source $pkg incomplete; taking the upstream tarball from the pool" >&2
  if [ ! -f "$dl/$orig" ]; then
    /usr/lib/apt/apt-helper download-file "$(debian_mirror)/$idx_dir/$orig" "$dl/$orig" "SHA256:$sha" >&2 ||
      { rm -rf "$dl"; die "package $pkg: cannot download $orig from $(debian_mirror)/$idx_dir"; }
  fi
  got=$(sha256sum "$dl/$orig" | cut -d' ' -f1)
  [ "$got" = "$sha" ] || { rm -rf "$dl"; die "package $pkg: $orig has SHA256 $got, expected $sha"; }
  mv "$dl/$orig" "$dest"
  rm -rf "$dl"
  echo "$dest"
}
