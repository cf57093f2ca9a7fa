#include "remote/config_document.h"

#include <algorithm>
#include <cfloat>

#include "engine/core/log.h"

namespace config_document {

namespace {

const rapidjson::Value* findMember(const rapidjson::Value& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// RapidJSON reads a zero byte as the end of the text, even when given the length: a document
// followed by a zero byte and junk would parse. Such text is no strict JSON.
bool hasZeroByte(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

bool reportUnlessObject(bool parsed, const rapidjson::Document& doc) {
    if (parsed && !doc.HasParseError() && doc.IsObject()) return true;
    engine::logLine("parse error!!");
    return false;
}

}  // namespace

bool parseObject(const std::string& text, rapidjson::Document& doc) {
    const bool parse = !hasZeroByte(text);
    if (parse) doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    return reportUnlessObject(parse, doc);
}

bool parseObjectInPlace(std::string& text, rapidjson::Document& doc) {
    const bool parse = !hasZeroByte(text);
    if (parse) doc.ParseInsitu<rapidjson::kParseIterativeFlag>(text.data());
    return reportUnlessObject(parse, doc);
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
