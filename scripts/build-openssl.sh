#!/usr/bin/env bash
# Builds static OpenSSL libraries from Debian's own source package for the game's libcurl
# (scripts/build-curl.sh links them in): a TLS 1.2 and 1.3 client with the default provider,
# modern ciphers and groups and X.509 verification, configured the way Debian configures its
# libssl3 (its targets and flags, /usr/lib/ssl as the configuration's folder, security level 2)
# less what the game never uses: the legacy provider, engines, loadable modules, the deprecated
# API, SSL 3, TLS 1.0 and 1.1, DTLS, SRP, PSK, certificate transparency, OCSP, CMS, compression,
# DSA keys, asynchronous jobs and the old ciphers, modes and hashes (DES, RC4, CAST, CMAC, OCB,
# MD4, RIPEMD, Whirlpool, binary curves...). Error strings stay, so that a failed handshake
# logs its reason. Each function in a section of its own, so that libcurl's link keeps only
# what it reaches: at the top screen the system's libssl.so.3 and libcrypto.so.3 are 4.4 MiB
# resident, libcurl with these inside 2.4 MiB more than without (bench/README.md).
# Cached as scripts/debian_source.sh says; the first build takes about 22 s on 4 jobs.
#   usage: build-openssl.sh [JOBS]   prints the folder holding lib/libssl.a and lib/libcrypto.a
# Fails (with a line on stderr) where the source cannot be had or built.
# Depends on: dpkg-dev, perl, make.
set -euo pipefail

JOBS=${1:-4}
CACHE=${ENAZO_NATIVE_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/enazo/native-deps}
DEBIAN_SOURCE_SECURITY=1
DEBIAN_SOURCE_REFRESH_HOURS=24

note() { echo "openssl: $*" >&2; }

. "$(dirname "$0")/debian_source.sh"

# Debian's patches all apply (dpkg-source unpacks with them); its debian/rules is not used.
# Position-independent code, since the libraries end up inside a shared libcurl.
build_openssl() {
  eval "$(dpkg-buildflags --export=sh)"
  export CFLAGS="$CFLAGS -fPIC -ffunction-sections -fdata-sections" CPPFLAGS LDFLAGS
  ./Configure "debian-$(dpkg-architecture -qDEB_HOST_ARCH)" --prefix="$1" --libdir=lib --openssldir=/usr/lib/ssl \
    no-shared no-module no-dso no-engine no-legacy no-deprecated no-tests \
    no-ssl3 no-ssl3-method no-tls1 no-tls1-method no-tls1_1 no-tls1_1-method no-dtls \
    no-srp no-psk no-ct no-ocsp no-comp no-zlib no-srtp no-nextprotoneg no-ssl-trace \
    no-cms no-cmp no-ts no-rfc3779 no-capieng no-rdrand \
    no-idea no-mdc2 no-rc2 no-rc4 no-rc5 no-bf no-cast no-seed no-camellia no-aria \
    no-sm2 no-sm3 no-sm4 no-gost no-whirlpool no-md4 no-rmd160 no-siphash no-blake2 no-scrypt \
    no-dsa no-des no-cmac no-ocb no-siv no-async no-multiblock no-ui-console no-ec2m no-weak-ssl-ciphers
  make -j "$JOBS" build_libs
  make install_dev
}

dep openssl build_openssl 3
echo "${PREFIX_OF[openssl]}"
