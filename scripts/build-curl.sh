#!/usr/bin/env bash
# Builds the game's own libcurl from Debian's source package, with only what the game uses:
# HTTP and HTTPS over the system's OpenSSL, HTTP/2 (nghttp2), gzip (zlib), HTTP, HTTPS and SOCKS
# proxies with the proxy variables, IPv6 and the threaded resolver. Debian's libcurl4 also
# brings LDAP, RTMP (and with it GnuTLS), SSH, Kerberos, IDN, PSL, brotli and zstd: some thirty
# libraries that cost the game 8.7 MiB resident and their loading, where this build brings four.
# Cached as scripts/debian_source.sh says; the first build takes about 20 s on 4 jobs.
#   usage: build-curl.sh [JOBS]      prints the folder holding lib/libcurl.so.4 on stdout
# The cache is ENAZO_NATIVE_DEPS_CACHE, else ~/.cache/enazo/native-deps; Debian's lists are
# refreshed at most once a day. Fails (with a line on stderr) where the source cannot be had.
# Depends on: dpkg-dev, cmake, libssl-dev, libnghttp2-dev, zlib1g-dev.
set -euo pipefail

JOBS=${1:-4}
CACHE=${ENAZO_NATIVE_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/enazo/native-deps}
# A library the game talks to the network with takes the archive's security updates too.
DEBIAN_SOURCE_SECURITY=1
DEBIAN_SOURCE_REFRESH_HOURS=24

note() { echo "libcurl: $*" >&2; }

. "$(dirname "$0")/debian_source.sh"

# curl's CMake build: it reads none of Debian's build-system patches (which make the GnuTLS and
# NSS flavours), while every patch to the code applies. Debian's compiler and linker hardening,
# symbols hidden but the API's. HTTP_ONLY leaves every other protocol out.
build_curl() {
  eval "$(dpkg-buildflags --export=sh)"
  cmake -S . -B build-lean -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$1" \
    -DCMAKE_C_FLAGS="$CFLAGS $CPPFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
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
  strip --strip-unneeded "$(readlink -f "$1/lib/libcurl.so.4")"
}

dep curl build_curl 1
echo "${PREFIX_OF[curl]}"
