// catalogue_text.h — a text of the catalogue (a stage's name, a section's question, ...): a
// stretch of the document it was read from, so loading a catalogue copies no text and copying
// a record copies none either. Depends on nothing but the standard library.
//
// The records the catalogue keeps borrow their document, which the catalogue holds for them:
// they cost no reference counting. Any copy of a text holds its document itself, so a record
// handed out outlives the catalogue. A text reads as a std::string wherever one is wanted (a
// const std::string& parameter, a concatenation, a comparison); changing it (assigning,
// appending) gives it a text of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

// What the texts of a catalogue point into: the document's bytes as they came (or a text of
// its own); the texts that had escapes, unescaped; what a parse left the others in (simdjson's
// string buffer, or the copy RapidJSON parsed in place).
struct CatalogueDocument : std::enable_shared_from_this<CatalogueDocument> {
    std::string text;
    // Side by side; allocated on the first, as long as `text` (unescaping never lengthens).
    std::unique_ptr<char[]> unescaped;
    size_t unescapedSize = 0;
    std::unique_ptr<uint8_t[]> parsedStrings;
};

class CatalogueText {
public:
    CatalogueText() = default;
    // A text of its own.
    CatalogueText(std::string text);
    CatalogueText(const char* text) : CatalogueText(std::string(text)) {}
    // The stretch `text` of `document`, borrowed: whoever keeps it keeps the document too.
    static CatalogueText borrowed(const CatalogueDocument& document, std::string_view text) {
        CatalogueText borrowed;
        borrowed.borrowed_ = &document;
        borrowed.text_ = text;
        return borrowed;
    }

    // A copy holds the document; a move keeps what it had.
    CatalogueText(const CatalogueText& other)
        : owner_(other.holder()), text_(other.text_) {}
    CatalogueText(CatalogueText&& other) noexcept
        : owner_(std::move(other.owner_)), borrowed_(other.borrowed_), text_(other.text_) {
        other.borrowed_ = nullptr;
        other.text_ = {};
    }
    CatalogueText& operator=(const CatalogueText& other) {
        if (this != &other) *this = CatalogueText(other);
        return *this;
    }
    CatalogueText& operator=(CatalogueText&& other) noexcept {
        if (this != &other) {
            owner_ = std::move(other.owner_);
            borrowed_ = other.borrowed_;
            text_ = other.text_;
            other.borrowed_ = nullptr;
            other.text_ = {};
        }
        return *this;
    }
    ~CatalogueText() = default;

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
    std::shared_ptr<const CatalogueDocument> holder() const {
        return owner_ || !borrowed_ ? owner_ : borrowed_->shared_from_this();
    }

    std::shared_ptr<const CatalogueDocument> owner_;  // what text_ points into, when held
    const CatalogueDocument* borrowed_ = nullptr;     // what text_ points into, when borrowed
    std::string_view text_;
};
