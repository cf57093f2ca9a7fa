// config_document.h — the rules the JSON documents that come from outside are read by: the
// consent document's parse, the configuration document's settings members (the catalogue reader
// parses that document and hands them over), the byte order mark and the log line. Depends on
// RapidJSON and the engine log.
//
// One rule for every reader: a member that is absent or of another JSON type reads as its
// fallback, so a malformed document yields defaults and never trips RapidJSON's asserts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <rapidjson/document.h>

namespace config_document {

// Parses text (strict JSON, iteratively, so deep nesting cannot exhaust the stack) into doc.
// Returns true when it parsed and its top level is an object; otherwise (a raw zero byte in
// the text included) writes the log line "parse error!!" and returns false.
bool parseObject(const std::string& text, rapidjson::Document& doc);

// How many bytes at the start of text strict parsing passes over (a whole byte order mark),
// or std::string::npos when the text holds a zero byte: such text is refused.
size_t parseOffset(const std::string& text);
// The length of the byte order mark text starts with (3), or 0.
size_t byteOrderMarkLength(const std::string& text);

// Writes the log line "parse error!!".
void reportParseError();

// The member `key` of `object` when it is of the wanted kind, else nullptr (also when
// `object` is not an object).
const rapidjson::Value* findObject(const rapidjson::Value& object, const char* key);
const rapidjson::Value* findArray(const rapidjson::Value& object, const char* key);

// An integer member that fits 32 bits, else fallback (1.0 and true are not integers).
int32_t readInt(const rapidjson::Value& object, const char* key, int32_t fallback = 0);
// A boolean setting: on exactly when the member is the integer 1.
bool readFlag(const rapidjson::Value& object, const char* key);
// A string member (embedded zero bytes kept), else fallback.
std::string readText(const rapidjson::Value& object, const char* key,
                     const std::string& fallback = std::string());
// A number member (integer or not) as a float, clamped to the float range, else fallback.
float readNumber(const rapidjson::Value& object, const char* key, float fallback = 0.0f);

}  // namespace config_document
