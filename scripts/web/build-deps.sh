#!/usr/bin/env bash
# Builds the libraries the browser edition links (zlib, libpng, libjpeg-turbo, SQLite, mpg123,
# SDL2, FreeType, SDL2_ttf, simdjson) with Debian's Emscripten, from Debian's own source
# packages: Emscripten's ports would download them from elsewhere, which these machines
# cannot reach. Each library is installed into a folder of the cache named after its Debian
# version and its recipe's number (raised when the recipe changes), so a second run reuses it
# and a new version or recipe builds afresh (scripts/debian_source.sh).
#   usage: build-deps.sh [JOBS]      prints the cache's install prefixes, one a line, on stdout
# The cache is ENAZO_WEB_DEPS_CACHE, else ~/.cache/enazo/web-deps.
# Depends on: emscripten, dpkg-dev (dpkg-source), tcl (SQLite's amalgamation), cmake, make.
set -euo pipefail

JOBS=${1:-$(nproc)}
CACHE=${ENAZO_WEB_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/enazo/web-deps}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # the machine's node does not find Debian's acorn

# The browser build threads like the desktop one, so every library is compiled with atomics.
COMMON_FLAGS="-O2 -pthread"

note() { echo "web deps: $*" >&2; }

. "$(dirname "$0")/../debian_source.sh"

cmake_build() {  # prefix, then extra CMake arguments
  local prefix=$1; shift
  emcmake cmake -S . -B build-em -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_C_FLAGS="$COMMON_FLAGS" -DCMAKE_CXX_FLAGS="$COMMON_FLAGS" \
    -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build build-em -j "$JOBS"
  cmake --install build-em
}

build_zlib() {
  emconfigure env CFLAGS="$COMMON_FLAGS" ./configure --static --prefix="$1"
  emmake make -j "$JOBS" libz.a
  emmake make install
}

build_libpng() {
  cmake_build "$1" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT="${PREFIX_OF[zlib]}" -DZLIB_LIBRARY="${PREFIX_OF[zlib]}/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="${PREFIX_OF[zlib]}/include" -DM_LIBRARY=
}

# CMake's size probes read the compiled probe, which Emscripten does not leave behind: the
# sizes of wasm32 are given.
build_jpeg() {
  cmake_build "$1" -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4 \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
}

# SQLite's one-file form is made by its own tools, built for this machine; only that file is
# then compiled for the browser.
build_sqlite() {
  mkdir -p native && (cd native && ../configure --disable-tcl >/dev/null && make sqlite3.c sqlite3.h >/dev/null)
  mkdir -p "$1/include" "$1/lib"
  emcc $COMMON_FLAGS -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=1 -c native/sqlite3.c -o sqlite3.o
  emar rcs "$1/lib/libsqlite3.a" sqlite3.o
  cp native/sqlite3.h "$1/include/"
}

# mpg123's own CMake build (its autotools one does not know Emscripten): the decoder library only.
# Its size probes are given as for libjpeg-turbo; the module they come from is loaded first,
# which this version's build leaves to chance.
build_mpg123() {
  cd ports/cmake
  cmake_build "$1" -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF -DNETWORK=OFF -DIPV6=OFF \
    -DCMAKE_PROJECT_INCLUDE_BEFORE="$(cmake --system-information 2>/dev/null | sed -n 's/^CMAKE_ROOT "\(.*\)"$/\1/p')/Modules/CheckTypeSize.cmake" \
    -DHAVE_SIZEOF_LONG=TRUE -DSIZEOF_LONG=4 -DHAVE_SIZEOF_OFF_T=TRUE -DSIZEOF_OFF_T=8
}

build_sdl2() {
  cmake_build "$1" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON -DSDL_THREADS=ON
}

# FreeType's gzip support uses the zlib above: its own copy would clash with it at the link.
build_freetype() {
  cmake_build "$1" -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="${PREFIX_OF[zlib]}/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="${PREFIX_OF[zlib]}/include" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

build_sdl2_ttf() {
  local ft=${PREFIX_OF[freetype]}
  cmake_build "$1" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
    -DSDL2_DIR="${PREFIX_OF[libsdl2]}/lib/cmake/SDL2" \
    -DFREETYPE_LIBRARY="$ft/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$ft/include/freetype2"
}

# simdjson picks its fallback kernel for WebAssembly; its tests and tools are not built. The
# browser build catches no exceptions, so simdjson is built (and used) without them: its API
# answers with error codes only.
build_simdjson() {
  cmake_build "$1" -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_BUILD_STATIC=ON -DSIMDJSON_JUST_LIBRARY=ON \
    -DSIMDJSON_EXCEPTIONS=OFF
}

dep zlib build_zlib 1
dep libpng1.6 build_libpng 1
dep libjpeg-turbo build_jpeg 1
dep sqlite3 build_sqlite 1
dep libsdl2 build_sdl2 1
dep freetype build_freetype 2
dep libsdl2-ttf build_sdl2_ttf 2
dep mpg123 build_mpg123 1
dep simdjson build_simdjson 2

printf '%s\n' "${PREFIXES[@]}"
