/*
 * Turns JSON text into a flat vector of values that refer to one another by index, and byte
 * offsets into lines and columns. parse() copies the text, notes where its lines start and runs
 * RapidJSON's reader, whose events IndexBuilder writes straight into the index. The lookups and
 * position() then read what parse() left, so it has to run first. After a syntax error the tree is
 * empty, but position() still works on the text.
 */
#include "tools/lint/json_index.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

namespace lint {

// Builds the tree from RapidJSON's SAX events. The events come in document order but not at
// a fixed distance from the reader's position, so the builder walks the text with its own
// cursor: it skips the blanks, ',' and ':' before each token and then the token itself.
struct IndexBuilder {
    explicit IndexBuilder(JsonIndex& index) : index(index) {}

    JsonIndex& index;
    size_t cursor = 0;
    // Indices, not pointers: values_ may move its elements whenever it grows.
    std::vector<size_t> open;  // containers being filled
    // The last key read, waiting for its value. add() uses it up before a nested object's first
    // key can overwrite it.
    std::string pendingKey;
    size_t pendingKeyOffset = 0;

    char at(size_t i) const { return i < index.text_.size() ? index.text_[i] : '\0'; }

    // Moves the cursor to the next token and returns where it starts.
    size_t tokenStart() {
        while (cursor < index.text_.size()) {
            const char c = index.text_[cursor];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != ',' && c != ':') break;
            ++cursor;
        }
        return cursor;
    }
    // Moves the cursor past the token that starts there (the reader has checked its syntax).
    void skipToken() {
        const char c = at(cursor);
        if (c == '"') {
            // A backslash is stepped over together with the character after it, so an escaped
            // quote does not end the string. In "a\"b" the cursor goes 1, 2, 4, 5, finds the
            // closing quote there and ends at 6.
            ++cursor;
            while (cursor < index.text_.size() && at(cursor) != '"') cursor += at(cursor) == '\\' ? 2 : 1;
            ++cursor;
        } else if (c == '{' || c == '[' || c == '}' || c == ']') {
            ++cursor;
        } else if (c == 't' || c == 'n') {
            cursor += 4;
        } else if (c == 'f') {
            cursor += 5;
        } else {
            while (std::strchr("+-0123456789.eE", at(cursor)) && at(cursor) != '\0') ++cursor;
        }
    }

    // Stores a value and links it to the innermost open container. In {"a": [1]} the object gets
    // offset 0, the key 1, the array 6 and the number 7. Of a container only the opening bracket
    // is skipped, so the cursor then stands before its first child.
    bool add(JsonValue value) {
        value.offset = tokenStart();
        skipToken();
        const size_t id = index.values_.size();
        index.values_.push_back(std::move(value));
        if (!open.empty()) {
            // Taken only after push_back, which could have left an earlier reference dangling.
            JsonValue& parent = index.values_[open.back()];
            if (parent.kind == JsonValue::Kind::Object) {
                parent.members.push_back({pendingKey, pendingKeyOffset, id});
            } else {
                parent.elements.push_back(id);
            }
        }
        const JsonValue::Kind kind = index.values_[id].kind;
        // Opened after the linking above, or a container would become its own parent.
        if (kind == JsonValue::Kind::Object || kind == JsonValue::Kind::Array) open.push_back(id);
        // A handler that returns false would make the reader stop with an error.
        return true;
    }
    bool scalar(JsonValue::Kind kind, double number = 0) {
        JsonValue value;
        value.kind = kind;
        value.number = number;
        return add(std::move(value));
    }
    bool integer(int64_t n) {
        // 2147483647 is still Int32, 2147483648 is WideInteger. Uint needs this test too, since it
        // delivers values up to 4294967295.
        const bool narrow = n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max();
        return scalar(narrow ? JsonValue::Kind::Int32 : JsonValue::Kind::WideInteger, double(n));
    }

    bool Null() { return scalar(JsonValue::Kind::Null); }
    bool Bool(bool b) { return scalar(b ? JsonValue::Kind::True : JsonValue::Kind::False); }
    bool Int(int i) { return integer(i); }
    bool Uint(unsigned u) { return integer(int64_t(u)); }
    bool Int64(int64_t i) { return integer(i); }
    bool Uint64(uint64_t u) { return scalar(JsonValue::Kind::WideInteger, double(u)); }
    // The way a number is written decides: 1.0 and 1e3 come here although their values are whole.
    bool Double(double d) { return scalar(JsonValue::Kind::Fraction, d); }
    // The reader calls this only when told to pass numbers as strings, which parse() does not ask
    // for.
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return true; }
    bool String(const char* s, rapidjson::SizeType length, bool) {
        JsonValue value;
        value.kind = JsonValue::Kind::String;
        // The length counts, not a terminator: a decoded string may contain a zero character.
        value.text.assign(s, length);
        return add(std::move(value));
    }
    bool StartObject() { return scalar(JsonValue::Kind::Object); }
    bool StartArray() { return scalar(JsonValue::Kind::Array); }
    bool Key(const char* s, rapidjson::SizeType length, bool) {
        // Must come before the value's event, as the cursor only moves forward.
        pendingKeyOffset = tokenStart();
        skipToken();
        pendingKey.assign(s, length);
        return true;
    }
    bool close() {
        // Later values belong to the enclosing container again; the cursor then passes the closing
        // bracket.
        open.pop_back();
        tokenStart();
        skipToken();
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool EndArray(rapidjson::SizeType) { return close(); }
};

bool JsonIndex::parse(const std::string& text) {
    text_ = text;
    values_.clear();
    error_.clear();
    errorCode_ = 0;
    lineStarts_.assign(1, 0);
    for (size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == '\n') lineStarts_.push_back(i + 1);
    }
    // The stream reads from text_ itself, which must not change until Parse returns.
    rapidjson::StringStream stream(text_.c_str());
    IndexBuilder builder(*this);
    rapidjson::Reader reader;
    // The iterative parser keeps its nesting on the heap, so a deeply nested document cannot
    // exhaust the call stack.
    const rapidjson::ParseResult result = reader.Parse<rapidjson::kParseIterativeFlag>(stream, builder);
    if (!result) {
        error_ = rapidjson::GetParseError_En(result.Code());
        errorOffset_ = result.Offset();
        errorCode_ = result.Code();
        // Drops the half-built tree; root() must not be called after a failure.
        values_.clear();
        return false;
    }
    return true;
}

// A value that is not an object has no members, so the result is null. The pointer holds until the
// next parse().
const JsonValue::Member* JsonIndex::findMember(const JsonValue& object, const std::string& key) const {
    for (const JsonValue::Member& member : object.members) {
        if (member.key == key) return &member;
    }
    return nullptr;
}

const JsonValue* JsonIndex::find(const JsonValue& object, const std::string& key) const {
    const JsonValue::Member* member = findMember(object, key);
    return member ? &values_[member->value] : nullptr;
}

Position JsonIndex::position(size_t offset) const {
    size_t line = 0;
    size_t low = 0, high = lineStarts_.size();
    while (low < high) {  // the last line start at or before offset
        const size_t mid = (low + high) / 2;
        if (lineStarts_[mid] <= offset) {
            line = mid;
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    int column = 1;
    for (size_t i = lineStarts_[line]; i < offset && i < text_.size(); ++i) {
        // UTF-8 continuation bytes (10xxxxxx) are not counted, so a three-byte kana moves the
        // column by one.
        if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;
    }
    return Position{static_cast<int>(line) + 1, column};
}

const char* JsonIndex::describe(JsonValue::Kind kind) {
    switch (kind) {
        case JsonValue::Kind::Null: return "null";
        case JsonValue::Kind::False: return "false";
        case JsonValue::Kind::True: return "true";
        case JsonValue::Kind::Int32: return "an integer";
        case JsonValue::Kind::WideInteger: return "an integer beyond 32 bits";
        case JsonValue::Kind::Fraction: return "a number with a fraction";
        case JsonValue::Kind::String: return "a string";
        case JsonValue::Kind::Array: return "an array";
        case JsonValue::Kind::Object: return "an object";
    }
    return "a value";
}

}  // namespace lint
