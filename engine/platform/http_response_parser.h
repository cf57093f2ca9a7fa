// http_response_parser.h — reads an HTTP/1.1 answer to a GET as its bytes arrive: the status
// line, the headers and a body sized by Content-Length, chunked (trailers read and dropped) or
// ended by the connection's close. Interim 1xx answers are skipped. Everything it keeps is
// bounded, since the bytes come from outside: the head (status line and headers) to 64 KiB,
// the headers to 256, the body to the caller's cap. A body cut short is an error, never a
// shorter body.
// Depends on nothing but the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class HttpResponseParser {
public:
    static constexpr size_t kMaxHeadBytes = 64 * 1024;
    static constexpr size_t kMaxHeaders = 256;

    explicit HttpResponseParser(size_t maxBodyBytes) : maxBodyBytes_(maxBodyBytes) {}

    // Takes the next bytes of the connection. False once the answer is broken (error() says
    // how); bytes after a complete answer are ignored.
    bool feed(const char* data, size_t size);
    // The connection has closed: ends a body that runs to the close. False when the answer
    // is incomplete.
    bool finish();

    bool complete() const { return state_ == State::Done; }
    bool failed() const { return state_ == State::Failed; }
    // The body grew, or was announced, beyond the cap.
    bool tooLarge() const { return tooLarge_; }
    // The status of the final answer's status line; 0 until one has been read.
    long status() const { return status_; }
    const std::string& error() const { return error_; }
    // Names in lower case, values without surrounding blanks, in the order they came.
    std::vector<std::pair<std::string, std::string>>& headers() { return headers_; }
    std::string& body() { return body_; }

private:
    enum class State { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkDataEnd, Trailers, Done, Failed };
    enum class Framing { None, Length, Chunked, UntilClose };

    bool fail(std::string error);
    // One line of the head or of the chunk framing, without its line ending.
    bool line(const std::string& text);
    bool statusLine(const std::string& text);
    bool headerLine(const std::string& text);
    bool headersEnd();
    bool chunkSizeLine(const std::string& text);
    bool takeBody(const char* data, size_t size);

    const size_t maxBodyBytes_;
    State state_ = State::StatusLine;
    Framing framing_ = Framing::None;
    long status_ = 0;
    bool tooLarge_ = false;
    std::string error_;
    std::string pending_;     // a line not ended yet
    size_t headBytes_ = 0;    // bytes of status lines and headers so far, interim answers included
    uint64_t remaining_ = 0;  // bytes left of the body (Length) or of the chunk (ChunkData)
    std::vector<std::pair<std::string, std::string>> headers_;
    std::string body_;
};

}  // namespace engine
