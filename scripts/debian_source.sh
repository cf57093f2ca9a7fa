# debian_source.sh — sourced by the scripts that build libraries from Debian's own source
# packages (scripts/web/build-deps.sh, scripts/build-curl.sh): apt source lists and caches of
# their own under $CACHE (no root needed, the machine's apt configuration untouched), the newest
# version a list knows, its download and unpacking, and a build into a cache folder named after
# the package, its Debian version and its recipe's number (raised when the recipe changes), so
# a second run reuses it and a new version or recipe builds afresh.
# The sourcing script sets CACHE (the cache's root), JOBS and a function note() that says a line
# on stderr. The lists are of bookworm and bookworm-updates, and bookworm-security too where
# DEBIAN_SOURCE_SECURITY is set; DEBIAN_SOURCE_REFRESH_HOURS says how old they may grow before
# they are refreshed (unset: at every run).
# Depends on: apt-get, apt-cache, dpkg-source (dpkg-dev), debian-archive-keyring, flock.

APT_DIR=$CACHE/apt
mkdir -p "$CACHE" "$APT_DIR/parts" "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial" "$CACHE/src"
# One run at a time on a cache (worktrees building side by side share it): a second waits for
# the first, then finds its builds done.
exec {DEBIAN_SOURCE_LOCK}>"$CACHE/.lock"
flock "$DEBIAN_SOURCE_LOCK"

# Source lists of our own: the machine's apt configuration stays as it is.
{
  cat <<LIST
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: ${DEBIAN_SOURCE_SUITES:-bookworm bookworm-updates}
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
LIST
  if [ -n "${DEBIAN_SOURCE_SECURITY:-}" ]; then
    cat <<LIST

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
LIST
  fi
} > "$APT_DIR/parts/debian-src.sources.new"
# A changed list is fetched afresh, however young the lists are.
if ! cmp -s "$APT_DIR/parts/debian-src.sources.new" "$APT_DIR/parts/debian-src.sources"; then
  rm -f "$APT_DIR/refreshed"
fi
mv "$APT_DIR/parts/debian-src.sources.new" "$APT_DIR/parts/debian-src.sources"
# Lists and caches of our own too, so that no run needs root or touches the machine's.
APT_OPTIONS=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$APT_DIR/parts"
             -o "Dir::State::Lists=$APT_DIR/lists" -o "Dir::Cache=$APT_DIR/cache")
APT=(apt-get -q "${APT_OPTIONS[@]}" -o APT::Sandbox::User="$(id -un)")
APT_CACHE=(apt-cache "${APT_OPTIONS[@]}")
# NOTE: the time of the last attempt is kept whether or not it reached the archive, so a machine
# without the network tries once in DEBIAN_SOURCE_REFRESH_HOURS, not at every run.
if [ -z "${DEBIAN_SOURCE_REFRESH_HOURS:-}" ] ||
   [ -z "$(find "$APT_DIR/refreshed" -mmin "-$((DEBIAN_SOURCE_REFRESH_HOURS * 60))" 2>/dev/null)" ]; then
  touch "$APT_DIR/refreshed"
  if ! "${APT[@]}" update >"$APT_DIR/update.log" 2>&1; then
    note "could not refresh Debian's source lists (see $APT_DIR/update.log); using what is cached"
  fi
fi

# The newest version of a source package the lists know, or the one already cached.
version_of() {
  local v
  v=$("${APT_CACHE[@]}" showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -1 || true)
  if [ -z "$v" ]; then
    v=$(ls -d "$CACHE/$1_"*/.done 2>/dev/null | sed "s|$CACHE/$1_||; s|-r[0-9][^/]*/.done||; s|+|:|" | sort -V | tail -1 || true)
  fi
  [ -n "$v" ] || { note "no version of $1 in Debian's lists and none cached"; exit 1; }
  echo "$v"
}

# Unpacks source package $1 at version $2 into a fresh folder and prints its path.
unpack() {
  local pkg=$1 version=$2 dl=$CACHE/src/$1_${2//:/+}
  if [ ! -f "$dl/.downloaded" ]; then
    rm -rf "$dl" && mkdir -p "$dl"
    # An upstream signature that the archive lacks fails the command after the sources have come.
    (cd "$dl" && "${APT[@]}" source --download-only "$pkg=$version" >"$dl/download.log" 2>&1) || true
    ls "$dl"/*.dsc >/dev/null 2>&1 || { note "could not download $pkg $version (see $dl/download.log)"; exit 1; }
    touch "$dl/.downloaded"
  fi
  local work=$CACHE/work/$pkg
  rm -rf "$work" && mkdir -p "$CACHE/work"
  dpkg-source --no-check -x "$dl"/*.dsc "$work" >"$dl/unpack.log" 2>&1 \
    || { note "could not unpack $pkg (see $dl/unpack.log)"; exit 1; }
  echo "$work"
}

# Source package $1 built by function $2 (recipe number $3) into its prefix, the first time;
# $4, where given, names what else the build took in (another build's prefix), so that a new one
# builds afresh. The function runs in the unpacked source with the prefix as its argument.
PREFIXES=()
declare -A PREFIX_OF
dep() {
  local pkg=$1 fn=$2 recipe=$3 with=${4:-} version prefix
  version=$(version_of "$pkg")
  # An epoch's colon would end a make target's name in the game's dependency files.
  prefix=$CACHE/${pkg}_${version//:/+}-r$recipe${with:+-$with}
  if [ ! -f "$prefix/.done" ]; then
    note "building $pkg $version (log: $prefix.log)"
    local started=$SECONDS src
    rm -rf "$prefix"
    src=$(unpack "$pkg" "$version")
    # NOTE: errexit holds inside the recipe only when its subshell is not a condition.
    local rc=0
    set +e
    (set -e; cd "$src"; "$fn" "$prefix") >"$prefix.log" 2>&1
    rc=$?
    set -e
    if [ $rc -ne 0 ]; then
      note "building $pkg failed; the last lines of $prefix.log:"
      tail -20 "$prefix.log" >&2
      exit 1
    fi
    touch "$prefix/.done"
    note "built $pkg in $((SECONDS - started)) s"
    rm -rf "$src"
  fi
  PREFIX_OF[$pkg]=$prefix
  PREFIXES+=("$prefix")
}
