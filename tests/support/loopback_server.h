// loopback_server.h — a real HTTP(S) server on 127.0.0.1 for network tests.
// Depends on cpp-httplib (with OpenSSL) and the certificates in tests/fixtures/tls/.
//
// The server listens on an ephemeral port from construction to destruction, answering on its
// own threads. A test registers a reply per path; any other path answers 404. Replies can be
// slow (time-outs), trickling, cut short (a Content-Length larger than what is sent) or silent
// (the connection closes before any byte of an answer).
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace test_support {

class LoopbackServer {
public:
    // Which certificate an HTTPS server shows; None serves plain HTTP. TestCa: signed by the
    // test CA for 127.0.0.1; OtherName: signed by it for another host name only; Untrusted:
    // self-signed for 127.0.0.1.
    enum class Tls { None, TestCa, OtherName, Untrusted };

    struct Reply {
        enum class Ending {
            Complete,        // the whole body
            Chunked,         // the whole body, chunked, so no length is known in advance
            Truncated,       // headers promise more bytes than the body that is sent
            CloseWithoutAnswer,  // the connection closes before the status line
            Trickle,         // the body, chunked, one byte every 200 ms
        };
        int status = 200;
        std::string body;
        std::string contentType = "application/octet-stream";
        std::string location;  // sent as the Location header when not empty (redirects)
        std::vector<std::pair<std::string, std::string>> headers;  // more headers to send
        int delayMs = 0;  // waited before answering; cut short when the server stops
        Ending ending = Ending::Complete;
    };

    // Starts listening; the constructor returns once the server accepts connections.
    explicit LoopbackServer(Tls tls = Tls::None);
    // Stops the server and its threads, waking replies that are still waiting.
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Answers GET `path` (exact, without the query) with `reply` from now on.
    void on(const std::string& path, Reply reply);
    // Answers GET `path` with whatever `make` returns at the time of each request.
    void on(const std::string& path, std::function<Reply()> make);
    // Number of GET requests `path` has received.
    int hits(const std::string& path) const;
    // The header `name` of the latest GET of `path`; empty when absent or never asked.
    std::string lastRequestHeader(const std::string& path, const std::string& name) const;

    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>", without a trailing '/'.
    std::string baseUrl() const;
    int port() const { return port_; }
    // The CA file that makes a client trust a Tls::TestCa server.
    static std::string caFile();

private:
    Reply replyFor(const std::string& path, const std::map<std::string, std::string>& headers);
    void wait(int delayMs);
    bool stopping() const;

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = -1;
    bool tls_ = false;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<std::string, std::function<Reply()>> routes_;
    std::map<std::string, int> hits_;
    std::map<std::string, std::map<std::string, std::string>> lastHeaders_;
};

}  // namespace test_support
