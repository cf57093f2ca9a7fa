/*
 * Turns connection bytes into a parsed answer with a state machine that may be fed in pieces of
 * any size. feed() moves body bytes straight to takeBody() and gathers everything else into lines,
 * which line() hands to the method for the current state. headersEnd() is the turning point: it
 * picks how the body is delimited, and so which states follow. The owner calls feed() for each
 * piece and finish() once the connection closes. Done and Failed are final.
 */
#include "engine/platform/http_response_parser.h"

#include <cctype>
#include <cstring>
#include <limits>

namespace engine {

namespace {

// Bounds each line of chunk framing, both the size line and the empty line after a chunk's data.
// Those lines don't count towards the head's limit.
constexpr size_t kMaxChunkLineBytes = 4096;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Cuts blanks from both ends of [from, to) and leaves those inside. `to` is clamped first, so
// npos, including a failed find(), means the end of the string.
std::string trimmed(const std::string& s, size_t from = 0, size_t to = std::string::npos) {
    to = std::min(to, s.size());
    while (from < to && isBlank(s[from])) ++from;
    while (to > from && isBlank(s[to - 1])) --to;
    return s.substr(from, to - from);
}

bool isTokenChar(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number of at most 64 bits, nothing else around it.
bool parseDecimal(const std::string& text, uint64_t& out) {
    if (text.empty()) return false;
    uint64_t value = 0;
    for (const char c : text) {
        if (!isDigit(c)) return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so value never wraps. With 1844674407370955161 so far, a next
        // digit 5 gives exactly the 64-bit maximum and passes, while 6 is refused.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

}  // namespace

// Returns false in every case, so a caller can record the reason and leave in one statement. What
// was parsed before stays in place.
bool HttpResponseParser::fail(std::string error) {
    state_ = State::Failed;
    error_ = std::move(error);
    return false;
}

bool HttpResponseParser::feed(const char* data, size_t size) {
    size_t i = 0;
    while (i < size) {
        if (state_ == State::Done) return true;
        if (state_ == State::Failed) return false;
        if (state_ == State::Body || state_ == State::ChunkData) {
            size_t n = size - i;
            // A counted body or chunk takes no more than remaining_, so bytes after it go back
            // through the loop as framing. A body that runs to the close takes the whole piece.
            if (state_ == State::ChunkData || framing_ == Framing::Length) {
                n = static_cast<size_t>(std::min<uint64_t>(n, remaining_));
                remaining_ -= n;
            }
            if (!takeBody(data + i, n)) return false;
            i += n;
            if (remaining_ == 0 && state_ == State::ChunkData) state_ = State::ChunkDataEnd;
            // The framing test matters: a body that runs to the close leaves remaining_ at 0
            // throughout and must not end here.
            if (remaining_ == 0 && state_ == State::Body && framing_ == Framing::Length) state_ = State::Done;
            continue;
        }
        const bool inHead = state_ == State::StatusLine || state_ == State::Headers || state_ == State::Trailers;
        // The head budget shrinks with each finished line and is shared by interim answers and
        // trailers, so a long run of short lines is bounded as well as one long line.
        const size_t budget = inHead ? kMaxHeadBytes - std::min(headBytes_, kMaxHeadBytes) : kMaxChunkLineBytes;
        const void* newline = std::memchr(data + i, '\n', size - i);
        const size_t end = newline ? static_cast<size_t>(static_cast<const char*>(newline) - data) : size;
        if (pending_.size() + (end - i) >= budget) {
            return fail(inHead ? "the answer's head is larger than " + std::to_string(kMaxHeadBytes) + " bytes"
                               : "a chunk's size line is too long");
        }
        pending_.append(data + i, end - i);
        if (!newline) return true;
        i = end + 1;
        std::string text;
        // The swap empties pending_ for the next line before line() runs.
        text.swap(pending_);
        if (inHead) headBytes_ += text.size() + 1;
        // A bare newline ends a line too. The '\r' is looked for in the joined text, so it is
        // found even when it came in an earlier piece than the '\n'.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (!line(text)) return false;
    }
    return state_ != State::Failed;
}

bool HttpResponseParser::finish() {
    // Only this framing treats the close as a proper end. A counted or chunked body still open
    // here falls through to the error below.
    if (state_ == State::Body && framing_ == Framing::UntilClose) state_ = State::Done;
    if (state_ == State::Done) return true;
    if (state_ == State::Failed) return false;
    // True only if not a single byte came. After a blank line or an interim answer headBytes_ is
    // above 0, and the other message is used.
    if (state_ == State::StatusLine && headBytes_ == 0 && pending_.empty()) {
        return fail("the connection closed without an answer");
    }
    return fail("the connection closed before the whole answer arrived");
}

bool HttpResponseParser::line(const std::string& text) {
    switch (state_) {
        case State::StatusLine:
            return text.empty() || statusLine(text);  // blank lines before an answer are skipped
        case State::Headers:
            return text.empty() ? headersEnd() : headerLine(text);
        case State::ChunkSize:
            return chunkSizeLine(text);
        case State::ChunkDataEnd:
            // The data must be followed by an empty line, as in "5", "hello", "". Anything else
            // means that the size and the data disagree.
            if (!text.empty()) return fail("a chunk runs past its size");
            state_ = State::ChunkSize;
            return true;
        case State::Trailers:
            if (text.empty()) state_ = State::Done;
            return true;
        default:
            return true;
    }
}

bool HttpResponseParser::statusLine(const std::string& text) {
    // HTTP/<digit>.<digit> <three digits>[ <reason>]
    if (text.size() < 12 || text.compare(0, 5, "HTTP/") != 0 || !isDigit(text[5]) || text[6] != '.' ||
        !isDigit(text[7]) || text[8] != ' ' || !isDigit(text[9]) || !isDigit(text[10]) || !isDigit(text[11]) ||
        (text.size() > 12 && text[12] != ' ') || text[9] == '0') {
        return fail("not an HTTP answer: " + text.substr(0, 40));
    }
    status_ = (text[9] - '0') * 100 + (text[10] - '0') * 10 + (text[11] - '0');
    // Drops the headers of an interim answer, which headersEnd() leaves in place.
    headers_.clear();
    state_ = State::Headers;
    return true;
}

bool HttpResponseParser::headerLine(const std::string& text) {
    if (isBlank(text[0])) {  // an old-style continuation of the header before
        if (headers_.empty()) return fail("malformed header line");
        std::string& value = headers_.back().second;
        const std::string more = trimmed(text);
        // Folds with one space: "a: b" followed by "   c" gives the value "b c". Folded lines add
        // no entry, so only the head's byte limit bounds them.
        if (!more.empty()) value += (value.empty() ? "" : " ") + more;
        return true;
    }
    const size_t colon = text.find(':');
    if (colon == 0 || colon == std::string::npos) return fail("malformed header line");
    std::string name = text.substr(0, colon);
    for (char& c : name) {
        // A blank before the colon fails here too, since a blank is no token character.
        if (!isTokenChar(c)) return fail("malformed header name");
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (headers_.size() >= kMaxHeaders) return fail("more than " + std::to_string(kMaxHeaders) + " headers");
    headers_.emplace_back(std::move(name), trimmed(text, colon + 1));
    return true;
}

bool HttpResponseParser::headersEnd() {
    // Must precede the test for interim answers, which would otherwise wait for another status
    // line.
    if (status_ == 101) return fail("the server switched protocols unasked");
    if (status_ < 200) {  // an interim answer: the real one follows
        status_ = 0;
        state_ = State::StatusLine;
        return true;
    }
    // These have no body whatever their headers announce, so the length headers are not even read.
    if (status_ == 204 || status_ == 304) {
        state_ = State::Done;
        return true;
    }
    bool hasCoding = false, hasLength = false;
    std::string codings;
    uint64_t length = 0;
    for (const auto& [name, value] : headers_) {
        if (name == "transfer-encoding") {
            // Repeated headers are joined as one list, so "gzip" and "chunked" become
            // "gzip,chunked" and are refused below.
            codings += (hasCoding ? "," : "") + value;
            hasCoding = true;
        } else if (name == "content-length") {
            size_t start = 0;
            // A list of equal lengths counts as one: "5, 5" gives 5, and "5, 6" fails. The loop
            // runs at least once and also visits the item after a last comma, so an empty value
            // and "5," both fail.
            do {
                const size_t comma = std::min(value.find(',', start), value.size());
                uint64_t one = 0;
                if (!parseDecimal(trimmed(value, start, comma), one)) return fail("malformed Content-Length");
                if (hasLength && one != length) return fail("Content-Length values that disagree");
                length = one;
                hasLength = true;
                start = comma + 1;
            } while (start <= value.size());
        }
    }
    // Chunked framing wins over a Content-Length, though a malformed length has already failed the
    // answer.
    if (hasCoding) {
        // Nothing but chunked was asked for (no compression), so chunked is the only coding taken.
        std::string coding = trimmed(codings);
        for (char& c : coding) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (coding != "chunked") return fail("unsupported transfer coding: " + coding.substr(0, 40));
        framing_ = Framing::Chunked;
        state_ = State::ChunkSize;
        return true;
    }
    if (hasLength) {
        if (length > maxBodyBytes_) {
            tooLarge_ = true;
            return fail("response body larger than " + std::to_string(maxBodyBytes_) + " bytes");
        }
        framing_ = Framing::Length;
        remaining_ = length;
        // An empty body is complete at once. In Body it would wait for a further byte, and
        // finish() would call it cut short.
        state_ = length == 0 ? State::Done : State::Body;
        return true;
    }
    framing_ = Framing::UntilClose;
    state_ = State::Body;
    return true;
}

bool HttpResponseParser::chunkSizeLine(const std::string& text) {
    const std::string size = trimmed(text, 0, text.find(';'));
    // Fifteen hex digits are 60 bits, so the sum below cannot overflow. Leading zeros count
    // towards the limit.
    if (size.empty() || size.size() > 15) return fail("malformed chunk size");
    uint64_t value = 0;
    for (const char ch : size) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (!std::isxdigit(c)) return fail("malformed chunk size");
        // "1a;x=1" loses its extension above and gives 1 * 16 + 10 = 26.
        value = value * 16 + static_cast<uint64_t>(isDigit(ch) ? ch - '0' : std::tolower(c) - 'a' + 10);
    }
    if (value == 0) {
        state_ = State::Trailers;
        return true;
    }
    // Compares with the room left rather than adding, which could wrap. With a cap of 100 and 80
    // bytes held, a chunk of 21 is refused before its data is read.
    if (value > maxBodyBytes_ - std::min(body_.size(), maxBodyBytes_)) {
        tooLarge_ = true;
        return fail("response body larger than " + std::to_string(maxBodyBytes_) + " bytes");
    }
    remaining_ = value;
    state_ = State::ChunkData;
    return true;
}

bool HttpResponseParser::takeBody(const char* data, size_t size) {
    // The subtraction cannot wrap, because body_ grows only here and never beyond the cap. A body
    // that runs to the close has no announced size, so this is its only limit. A piece that does
    // not fit is dropped whole.
    if (size > maxBodyBytes_ - body_.size()) {
        tooLarge_ = true;
        return fail("response body larger than " + std::to_string(maxBodyBytes_) + " bytes");
    }
    body_.append(data, size);
    return true;
}

}  // namespace engine
