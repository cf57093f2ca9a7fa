# The game's own libcurl (scripts/build-curl.sh: HTTP and HTTPS alone, from Debian's source,
# OpenSSL linked inside, built once and cached), copied to lib/enazo/libcurl.so.4 beside the
# build's bin/ and tests/, where the HTTP client looks for it before the system's libcurl.so.4
# (http_client.cpp). The Debian package installs it the same way, as /usr/lib/enazo/libcurl.so.4
# beside /usr/games.
# Where it cannot be built (the source out of reach) the game loads the system's, as it says.
set(lean_curl_copy ${CMAKE_BINARY_DIR}/lib/enazo/libcurl.so.4)
execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/build-curl.sh 4
  OUTPUT_VARIABLE lean_curl_prefix OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE lean_curl_result)
if(lean_curl_result EQUAL 0 AND EXISTS ${lean_curl_prefix}/lib/libcurl.so.4)
  file(REAL_PATH ${lean_curl_prefix}/lib/libcurl.so.4 lean_curl_library)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/lib/enazo)
  file(COPY_FILE ${lean_curl_library} ${lean_curl_copy} ONLY_IF_DIFFERENT)
  install(FILES ${lean_curl_copy} DESTINATION lib/enazo)
else()
  file(REMOVE ${lean_curl_copy})
  message(NOTICE "libcurl: no build of the game's own (see above); the game will load the system's libcurl.so.4")
endif()
