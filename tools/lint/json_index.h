// json_index.h — a JSON document read once into a small tree that remembers where each value
// and each member's key starts in the text, so findings can name a line and a column (the
// game's RapidJSON DOM keeps no positions). Depends on RapidJSON's SAX reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lint {

// 1-based; a column counts characters (UTF-8 sequences), not bytes.
struct Position {
    int line = 1;
    int column = 1;
};

struct JsonValue {
    enum class Kind { Null, False, True, Int32, WideInteger, Fraction, String, Array, Object };
    struct Member {
        std::string key;
        size_t keyOffset = 0;  // the key's opening quote
        size_t value = 0;      // index into JsonIndex's values
    };

    Kind kind = Kind::Null;
    size_t offset = 0;  // first character of the value
    std::string text;   // a string's value
    double number = 0;  // a number's value
    std::vector<Member> members;  // an object's, in document order
    std::vector<size_t> elements; // an array's, in document order

    bool isNumber() const { return kind == Kind::Int32 || kind == Kind::WideInteger || kind == Kind::Fraction; }
};

class JsonIndex {
public:
    // Reads strict JSON as the game's parser does. False on a syntax error, whose message and
    // offset are then in syntaxError / syntaxErrorOffset.
    bool parse(const std::string& text);
    const std::string& syntaxError() const { return error_; }
    size_t syntaxErrorOffset() const { return errorOffset_; }
    // The reader's rapidjson::ParseErrorCode, for advice on what to change.
    int syntaxErrorCode() const { return errorCode_; }

    const JsonValue& root() const { return values_.front(); }
    const JsonValue& at(size_t index) const { return values_[index]; }
    // The first member of that name (RapidJSON's lookup finds the first too), or null.
    const JsonValue::Member* findMember(const JsonValue& object, const std::string& key) const;
    const JsonValue* find(const JsonValue& object, const std::string& key) const;

    Position position(size_t offset) const;

    // "a string", "an integer", "true", ... for messages.
    static const char* describe(JsonValue::Kind kind);

private:
    friend struct IndexBuilder;
    std::string text_;
    std::vector<JsonValue> values_;
    std::vector<size_t> lineStarts_;
    std::string error_;
    size_t errorOffset_ = 0;
    int errorCode_ = 0;
};

}  // namespace lint
