# Fails on a quoted include that names a path relative to the including file ("../ui/x.h",
# "./x.h"): such an include is found next to the file before the floor's view is searched, so
# it would slip past the folder ladder. Every include names its folder from the tree's root.
#   cmake -DSOURCES_FILE=<file listing the sources, ;-separated> -DSTAMP=<file to touch> -P check_includes.cmake
file(READ ${SOURCES_FILE} sources)
set(found "")
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\.?/")
  foreach(line ${lines})
    string(STRIP "${line}" line)
    string(APPEND found "\n  ${source}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes relative to the including file (write the folder from the tree's root):${found}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
