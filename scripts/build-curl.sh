#!/usr/bin/env bash
# Builds the game's own libcurl from Debian's source package, with only what the game uses:
# HTTP and HTTPS over OpenSSL, HTTP/2 (nghttp2), gzip (zlib), HTTP, HTTPS and SOCKS
# proxies with the proxy variables, IPv6 and the threaded resolver. Debian's libcurl4 also
# brings LDAP, RTMP (and with it GnuTLS), SSH, Kerberos, IDN, PSL, brotli and zstd: some thirty
# libraries that cost the game 8.7 MiB resident and their loading, where this build brings two
# (nghttp2, zlib). OpenSSL is linked in from static libraries of the game's own, lean
# (scripts/build-openssl.sh), its symbols hidden but the few the HTTP client looks up itself
# (ENAZO_TLS_CALLS in engine/platform/http_client.cpp); where those cannot be built, libcurl
# links the system's libssl.so.3 and libcrypto.so.3, as it says.
# Cached as scripts/debian_source.sh says; the first build takes about 40 s on 4 jobs, OpenSSL's
# included.
#   usage: build-curl.sh [JOBS]      prints the folder holding lib/libcurl.so.4 on stdout
# The cache is ENAZO_NATIVE_DEPS_CACHE, else ~/.cache/enazo/native-deps; Debian's lists are
# refreshed at most once a day. Fails (with a line on stderr) where the source cannot be had.
# Depends on: dpkg-dev, cmake, libssl-dev (the fallback), libnghttp2-dev, zlib1g-dev.
set -euo pipefail

JOBS=${1:-4}
HERE=$(cd "$(dirname "$0")" && pwd)
# Before debian_source.sh takes the cache's lock, which build-openssl.sh takes in its turn.
if ! OPENSSL_PREFIX=$(bash "$HERE/build-openssl.sh" "$JOBS"); then
  OPENSSL_PREFIX=
  echo "libcurl: no static OpenSSL of the game's own (see above); linking the system's" >&2
fi
CACHE=${ENAZO_NATIVE_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/enazo/native-deps}
# A library the game talks to the network with takes the archive's security updates too.
DEBIAN_SOURCE_SECURITY=1
DEBIAN_SOURCE_REFRESH_HOURS=24

note() { echo "libcurl: $*" >&2; }

. "$HERE/debian_source.sh"

# What libcurl.so.4 exports over static OpenSSL: libcurl's API and the calls the HTTP client
# makes on OpenSSL's trust store itself, read from the client's list; every other symbol stays
# inside, and libcurl's own calls bind to its own OpenSSL whatever else the process has loaded.
exports() {
  local calls
  calls=$(sed -n '/^#define ENAZO_TLS_CALLS/,/^$/p' "$HERE/../engine/platform/http_client.cpp" |
          grep -o 'X([A-Za-z0-9_]*)' | sed 's/^X(//; s/)$/;/')
  [ -n "$calls" ] || { note "no ENAZO_TLS_CALLS in engine/platform/http_client.cpp"; exit 1; }
  printf '{\n  global: curl_*; %s\n  local: *;\n};\n' "$(echo $calls)"
}

# curl's CMake build: it reads none of Debian's build-system patches (which make the GnuTLS and
# NSS flavours), while every patch to the code applies. Debian's compiler and linker hardening,
# symbols hidden but the API's. HTTP_ONLY leaves every other protocol out.
build_curl() {
  eval "$(dpkg-buildflags --export=sh)"
  local ssl=()
  if [ -n "$OPENSSL_PREFIX" ]; then
    mkdir -p "$1" && exports > "$1/exports.map"
    ssl=(-DOPENSSL_ROOT_DIR="$OPENSSL_PREFIX" -DOPENSSL_USE_STATIC_LIBS=TRUE)
    LDFLAGS="$LDFLAGS -Wl,--version-script=$1/exports.map -Wl,-Bsymbolic -Wl,--gc-sections"
  fi
  cmake -S . -B build-lean -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$1" \
    -DCMAKE_C_FLAGS="$CFLAGS $CPPFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" "${ssl[@]}" \
    -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
    -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=ON -DUSE_NGHTTP2=ON -DENABLE_IPV6=ON -DENABLE_THREADED_RESOLVER=ON \
    -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF \
    -DCURL_USE_GSSAPI=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
    -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_DOH=ON \
    -DCURL_DISABLE_NETRC=ON -DCURL_DISABLE_MIME=ON -DCURL_DISABLE_NTLM=ON -DCURL_DISABLE_PROGRESS_METER=ON \
    -DCURL_CA_BUNDLE=/etc/ssl/certs/ca-certificates.crt -DCURL_CA_PATH=/etc/ssl/certs
  grep -q '^#define USE_NGHTTP2 1' build-lean/lib/curl_config.h || { echo "nghttp2 was not found"; exit 1; }
  cmake --build build-lean -j "$JOBS"
  cmake --install build-lean
  local library
  library=$(readlink -f "$1/lib/libcurl.so.4")
  strip --strip-unneeded "$library"
  if [ -n "$OPENSSL_PREFIX" ] && readelf -d "$library" | grep -q 'NEEDED.*lib\(ssl\|crypto\)\.so'; then
    echo "libcurl links a shared OpenSSL, not $OPENSSL_PREFIX"; exit 1
  fi
}

# Over the static OpenSSL, the build is named after it and the list of what it exports.
if [ -n "$OPENSSL_PREFIX" ]; then
  dep curl build_curl 2 "$(basename "$OPENSSL_PREFIX")-$(exports | cksum | cut -d' ' -f1)"
else
  dep curl build_curl 1
fi
echo "${PREFIX_OF[curl]}"
