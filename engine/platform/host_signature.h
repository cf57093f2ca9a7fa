// host_signature.h — one reading of a host method's JNI signature ("(Ljava/lang/String;I)Z"),
// for the channel's checks at run time and for typing host calls at compile time: the kinds
// it carries (I int, F float, Z boolean, Ljava/lang/String; string; V void as a result) and the
// C++ function type a signature stands for. Depends on the standard library.
//
//   HostFunction<Row>::type, Row holding `static constexpr HostSignature kSignature{"(Ljava/lang/String;I)V"}`,
//   is void(const std::string&, int); a "()Ljava/lang/String;" row is std::string().
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

enum class HostKind { Int, Float, Bool, String, Void };

class HostSignature {
public:
    // The most parameters a carried signature may have.
    static constexpr size_t kMaxParams = 8;

    // Reads text; valid() is false when it is malformed or names a type the channel cannot carry.
    constexpr explicit HostSignature(std::string_view text) { valid_ = read(text); }

    constexpr bool valid() const { return valid_; }
    constexpr size_t paramCount() const { return count_; }
    constexpr HostKind param(size_t i) const { return params_[i]; }
    constexpr HostKind result() const { return result_; }

private:
    static constexpr std::string_view kString = "Ljava/lang/String;";

    // One type at pos, moving pos past it; false for a type the channel cannot carry.
    static constexpr bool readType(std::string_view text, size_t& pos, HostKind& kind) {
        if (pos >= text.size()) return false;
        switch (text[pos]) {
            case 'I': kind = HostKind::Int; ++pos; return true;
            case 'F': kind = HostKind::Float; ++pos; return true;
            case 'Z': kind = HostKind::Bool; ++pos; return true;
            case 'V': kind = HostKind::Void; ++pos; return true;
            case 'L':
                if (text.substr(pos, kString.size()) != kString) return false;
                kind = HostKind::String;
                pos += kString.size();
                return true;
            default: return false;
        }
    }

    constexpr bool read(std::string_view text) {
        if (text.empty() || text[0] != '(') return false;
        size_t pos = 1;
        while (pos < text.size() && text[pos] != ')') {
            HostKind kind = HostKind::Void;
            if (count_ == kMaxParams || !readType(text, pos, kind) || kind == HostKind::Void) return false;
            params_[count_++] = kind;
        }
        if (pos >= text.size()) return false;
        ++pos;
        return readType(text, pos, result_) && pos == text.size();
    }

    HostKind params_[kMaxParams] = {};
    size_t count_ = 0;
    HostKind result_ = HostKind::Void;
    bool valid_ = false;
};

// The C++ type of a parameter / a result of each kind.
template <HostKind> struct HostParamType;
template <> struct HostParamType<HostKind::Int> { using type = int; };
template <> struct HostParamType<HostKind::Float> { using type = float; };
template <> struct HostParamType<HostKind::Bool> { using type = bool; };
template <> struct HostParamType<HostKind::String> { using type = const std::string&; };
template <HostKind> struct HostResultType;
template <> struct HostResultType<HostKind::Void> { using type = void; };
template <> struct HostResultType<HostKind::Bool> { using type = bool; };
template <> struct HostResultType<HostKind::String> { using type = std::string; };

// The function type of Row::kSignature (a static constexpr HostSignature). A signature the
// channel cannot carry does not compile.
template <class Row, class = std::make_index_sequence<Row::kSignature.paramCount()>>
struct HostFunction;
template <class Row, size_t... I>
struct HostFunction<Row, std::index_sequence<I...>> {
    static_assert(Row::kSignature.valid(), "a host signature the channel cannot carry");
    using type = typename HostResultType<Row::kSignature.result()>::type(
        typename HostParamType<Row::kSignature.param(I)>::type...);
};

}  // namespace engine
