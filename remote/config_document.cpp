#include "remote/config_document.h"

#include <algorithm>
#include <cfloat>

#include <rapidjson/memorystream.h>

#include "engine/core/log.h"

namespace config_document {

namespace {

const rapidjson::Value* findMember(const rapidjson::Value& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// Some editors start UTF-8 files with a byte order mark; it is skipped. RapidJSON, left to
// itself, skips each of its three bytes on its own, so "\xEF\xBB{}" would parse as {}; and its
// in-place parser skips none. Here only the whole mark is skipped, by both parsers; anything
// else starting with its first byte is no JSON.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

// RapidJSON reads a zero byte as the end of the text, even when given the length: a document
// followed by a zero byte and junk would parse. Such text is no strict JSON.
size_t byteOrderMarkLength(const std::string& text) {
    return text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
}

size_t parseOffset(const std::string& text) {
    if (text.find('\0') != std::string::npos) return std::string::npos;
    return byteOrderMarkLength(text);
}

void reportParseError() {
    engine::logLine("parse error!!");
}

bool parseObject(const std::string& text, rapidjson::Document& doc) {
    const size_t skip = parseOffset(text);
    if (skip != std::string::npos) {
        // A plain memory stream: the encoded stream behind Parse(text, length) would skip the
        // mark's bytes one by one.
        rapidjson::MemoryStream stream(text.data() + skip, text.size() - skip);
        doc.ParseStream<rapidjson::kParseIterativeFlag, rapidjson::UTF8<>>(stream);
        if (!doc.HasParseError() && doc.IsObject()) return true;
    }
    reportParseError();
    return false;
}

const rapidjson::Value* findObject(const rapidjson::Value& object, const char* key) {
    const rapidjson::Value* value = findMember(object, key);
    return value && value->IsObject() ? value : nullptr;
}

const rapidjson::Value* findArray(const rapidjson::Value& object, const char* key) {
    const rapidjson::Value* value = findMember(object, key);
    return value && value->IsArray() ? value : nullptr;
}

int32_t readInt(const rapidjson::Value& object, const char* key, int32_t fallback) {
    const rapidjson::Value* value = findMember(object, key);
    return value && value->IsInt() ? value->GetInt() : fallback;
}

bool readFlag(const rapidjson::Value& object, const char* key) {
    const rapidjson::Value* value = findMember(object, key);
    return value && value->IsInt() && value->GetInt() == 1;
}

std::string readText(const rapidjson::Value& object, const char* key,
                     const std::string& fallback) {
    const rapidjson::Value* value = findMember(object, key);
    if (!value || !value->IsString()) return fallback;
    return std::string(value->GetString(), value->GetStringLength());
}

float readNumber(const rapidjson::Value& object, const char* key, float fallback) {
    const rapidjson::Value* value = findMember(object, key);
    if (!value || !value->IsNumber()) return fallback;
    // NOTE: a double beyond the float range does not convert; the range's ends stand in.
    double number = std::clamp(value->GetDouble(), double(-FLT_MAX), double(FLT_MAX));
    return static_cast<float>(number);
}

}  // namespace config_document
