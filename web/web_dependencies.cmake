# The dependencies of the browser build (Emscripten's toolchain sets EMSCRIPTEN), in place of the
# desktop's pkg-config lookups: the libraries scripts/web/build-deps.sh built from Debian's
# source packages, found under the install prefixes it printed (ENAZO_WEB_DEPS, a list), and
# RapidJSON's headers from the machine's rapidjson-dev (header-only, nothing compiled for it).
set(ENAZO_WEB_DEPS "" CACHE STRING "Install prefixes of the browser build's libraries (build-deps.sh)")
if(NOT ENAZO_WEB_DEPS)
  message(FATAL_ERROR "a browser build needs ENAZO_WEB_DEPS (make web sets it)")
endif()

# The game threads as on the desktop (picture decoding, the store's writer, the font listing):
# every object is compiled for shared memory, and the page must be cross-origin isolated.
add_compile_options(-pthread)
add_link_options(-pthread)
add_library(Threads::Threads INTERFACE IMPORTED)

# An imported library named as the desktop's lookups name it: its archives (found under the
# prefixes, in link order) and, under each archive's prefix, those of the include folders given
# that it has.
function(web_library target include_suffixes)
  set(paths "")
  set(includes "")
  foreach(name ${ARGN})
    unset(web_${name} CACHE)  # looked up anew: the prefixes change with a library's version
    find_library(web_${name} NAMES ${name} PATHS ${ENAZO_WEB_DEPS} PATH_SUFFIXES lib
      NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    list(APPEND paths ${web_${name}})
    get_filename_component(prefix ${web_${name}} DIRECTORY)
    get_filename_component(prefix ${prefix} DIRECTORY)
    foreach(suffix ${include_suffixes})
      if(IS_DIRECTORY ${prefix}/${suffix})
        list(APPEND includes ${prefix}/${suffix})
      endif()
    endforeach()
  endforeach()
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${paths}"
    INTERFACE_INCLUDE_DIRECTORIES "${includes}")
endfunction()

web_library(PkgConfig::SDL2 "include;include/SDL2" SDL2_ttf freetype SDL2)
web_library(PNG::PNG "include" png16 z)
web_library(JPEG::JPEG "include" jpeg)
web_library(SQLite::SQLite3 "include" sqlite3)
web_library(PkgConfig::MPG123 "include" mpg123)
web_library(simdjson::simdjson "include" simdjson)
# Built without exceptions (build-deps.sh): its users see the same header.
set_property(TARGET simdjson::simdjson PROPERTY INTERFACE_COMPILE_DEFINITIONS SIMDJSON_EXCEPTIONS=0)
# The browser has no ALSA; the engine's ALSA message silencing is compiled out.
add_library(PkgConfig::ALSA INTERFACE IMPORTED)

# RapidJSON alone, not the rest of the machine's /usr/include (a system folder: its warnings are
# its own).
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/web-include)
file(CREATE_LINK /usr/include/rapidjson ${CMAKE_BINARY_DIR}/web-include/rapidjson SYMBOLIC)
include_directories(SYSTEM ${CMAKE_BINARY_DIR}/web-include)
