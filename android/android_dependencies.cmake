# The dependencies of an Android build (the NDK's CMake toolchain sets ANDROID), in place of the
# desktop's pkg-config lookups. UNTESTED: these machines have no NDK. SDL2 and SDL2_ttf
# are built from their source trees, which carry SDL2's Android support, and so is
# libmpg123 (its CMake build, in ports/cmake), linked statically into libenazo.so;
# libcurl (over OpenSSL), OpenSSL, libpng, libjpeg and SQLite must be built for the ABI
# beforehand and found through CMAKE_FIND_ROOT_PATH / CMAKE_PREFIX_PATH; RapidJSON is
# header-only.
set(ENAZO_ANDROID_SDL2_DIR "" CACHE PATH "SDL2 source tree (2.26 or later)")
set(ENAZO_ANDROID_SDL2_TTF_DIR "" CACHE PATH "SDL2_ttf source tree")
set(ENAZO_ANDROID_MPG123_DIR "" CACHE PATH "mpg123 source tree")
set(ENAZO_ANDROID_RAPIDJSON_DIR "" CACHE PATH "RapidJSON's include directory")
foreach(dir SDL2 SDL2_TTF MPG123 RAPIDJSON)
  if(NOT IS_DIRECTORY "${ENAZO_ANDROID_${dir}_DIR}")
    message(FATAL_ERROR "an Android build needs ENAZO_ANDROID_${dir}_DIR")
  endif()
endforeach()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_subdirectory(${ENAZO_ANDROID_SDL2_DIR} sdl2)
add_subdirectory(${ENAZO_ANDROID_SDL2_TTF_DIR} sdl2_ttf)
set(BUILD_SHARED_LIBS OFF)  # set after SDL2's libraries: only libmpg123 is built static
add_subdirectory(${ENAZO_ANDROID_MPG123_DIR}/ports/cmake mpg123)
# The engine links the names the desktop's pkg-config gives; here they stand for the above.
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES
  INTERFACE_LINK_LIBRARIES "SDL2::SDL2;SDL2_ttf::SDL2_ttf"
  INTERFACE_INCLUDE_DIRECTORIES "${ENAZO_ANDROID_RAPIDJSON_DIR}")
# Android has no ALSA: ALSA_FOUND stays unset, and the engine's audio leaves its ALSA part out.
add_library(PkgConfig::MPG123 INTERFACE IMPORTED)
set_target_properties(PkgConfig::MPG123 PROPERTIES INTERFACE_LINK_LIBRARIES "libmpg123")

find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)  # the HTTP client links libcurl and OpenSSL here
find_package(Threads REQUIRED)
find_package(JNI REQUIRED)
