# cmake -DJAVAC=... -DSOURCES=dir -DOUT=dir -P javac_tree.cmake: compiles every .java file
# under SOURCES into OUT (the skeleton's file list is only known once it has been written).
file(GLOB_RECURSE sources ${SOURCES}/*.java)
if(NOT sources)
  message(FATAL_ERROR "no Java sources under ${SOURCES}")
endif()
execute_process(COMMAND ${JAVAC} -Xlint:all -Werror -encoding UTF-8 -d ${OUT} ${sources} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "javac failed on ${SOURCES}")
endif()
