// catalogue_text.h — a text of the catalogue (a stage's name, a section's question, ...): a
// stretch of the document it was read from, kept alive by every text of that document
// together, so loading a catalogue copies no text and copying a record copies none either.
// Depends on nothing but the standard library.
//
// It reads as a std::string wherever one is wanted (a const std::string& parameter, a
// concatenation, a comparison); changing it (assigning, appending) gives it a text of its own.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

class CatalogueText {
public:
    CatalogueText() = default;
    // A text of its own.
    CatalogueText(std::string text);
    CatalogueText(const char* text) : CatalogueText(std::string(text)) {}
    // The stretch `text` of `document`, which holds it.
    CatalogueText(std::shared_ptr<const std::string> document, std::string_view text)
        : owner_(std::move(document)), text_(text) {}

    operator std::string() const { return std::string(text_); }
    std::string str() const { return std::string(text_); }
    std::string_view view() const { return text_; }
    const char* data() const { return text_.data(); }
    size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    size_t find(std::string_view part, size_t from = 0) const { return text_.find(part, from); }

    CatalogueText& operator+=(std::string_view more);

    friend bool operator==(const CatalogueText& a, const CatalogueText& b) { return a.text_ == b.text_; }
    friend bool operator==(const CatalogueText& a, const std::string& b) { return a.text_ == b; }
    friend bool operator==(const CatalogueText& a, const char* b) { return a.text_ == b; }
    friend bool operator==(const std::string& a, const CatalogueText& b) { return a == b.text_; }
    friend bool operator==(const char* a, const CatalogueText& b) { return a == b.text_; }
    friend bool operator!=(const CatalogueText& a, const CatalogueText& b) { return !(a == b); }
    friend bool operator!=(const CatalogueText& a, const std::string& b) { return !(a == b); }
    friend bool operator!=(const CatalogueText& a, const char* b) { return !(a == b); }

    friend std::string operator+(const std::string& a, const CatalogueText& b) { return a + std::string(b.text_); }
    friend std::string operator+(const char* a, const CatalogueText& b) { return a + std::string(b.text_); }
    friend std::string operator+(const CatalogueText& a, const std::string& b) { return std::string(a.text_) + b; }
    friend std::string operator+(const CatalogueText& a, const char* b) { return std::string(a.text_) + b; }

    friend std::ostream& operator<<(std::ostream& out, const CatalogueText& text) { return out << text.text_; }

private:
    std::shared_ptr<const std::string> owner_;  // what text_ points into; null for no text
    std::string_view text_;
};
