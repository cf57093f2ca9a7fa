# Writes OUTPUT, a C++ source defining `std::string FUNCTION()` that returns the bytes of INPUT,
# and including HEADER (which declares the function). Run with cmake -P at build time, so a
# change to INPUT rebuilds the game.
file(READ "${INPUT}" bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
       "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Made by cmake/embed_file.cmake from ${INPUT}.\n#include \"${HEADER}\"\n\n"
     "namespace {\nconst unsigned char kBytes[] = {\n${bytes}};\n}  // namespace\n\n"
     "std::string ${FUNCTION}() {\n    return std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes);\n}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
