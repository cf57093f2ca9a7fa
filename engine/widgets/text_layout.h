// text_layout.h — UTF-8 helpers and line breaking for labels and the edit box.
// Depends on the standard library only; the caller supplies the width measure (a font).
//
// Line breaking: '\n' always breaks. Otherwise a line may break after a run of spaces, and
// between any two characters when one of them is Japanese / Chinese / Korean (text without
// spaces), but never before closing punctuation (、。」）！？ and small kana) nor after
// opening brackets (「（). A word wider than the whole line is cut between characters.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Code points of UTF-8 text; a malformed byte decodes as U+FFFD (never throws).
std::u32string decodeUtf8(const std::string& utf8);
// UTF-8 of code points.
std::string encodeUtf8(const std::u32string& text);
// UTF-16 of UTF-8 text (characters outside the BMP as surrogate pairs); a malformed byte
// becomes U+FFFD.
std::u16string utf8ToUtf16(const std::string& utf8);
// UTF-8 of UTF-16 text; a surrogate without its partner becomes U+FFFD.
std::string utf16ToUtf8(const std::u16string& utf16);
// Number of code points.
size_t utf8Length(const std::string& utf8);
// Removes the last code point (nothing when empty).
void utf8PopBack(std::string& utf8);
// The first `count` code points.
std::string utf8Prefix(const std::string& utf8, size_t count);

// Width of a piece of text in the caller's units.
using TextMeasure = std::function<float(const std::string& utf8)>;

// The lines of text wrapped at maxWidth (maxWidth <= 0: only '\n' breaks). Spaces at the
// ends of wrapped lines are dropped. Empty text gives no lines; "a\n" gives "a" and "".
std::vector<std::string> wrapText(const std::string& text, float maxWidth,
                                  const TextMeasure& measure);

}  // namespace engine
