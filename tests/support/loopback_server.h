// loopback_server.h — real servers on 127.0.0.1 for network tests: an HTTP(S) server, a TCP
// server that answers with raw bytes, and a proxy that logs what it is asked to reach.
// Depends on cpp-httplib (with OpenSSL), POSIX sockets and the certificates in tests/fixtures/tls/.
//
// The HTTP(S) server listens on an ephemeral port from construction to destruction, answering on
// its own threads. A test registers a reply per path; any other path answers 404. Replies can be
// slow (time-outs), trickling, cut short (a Content-Length larger than what is sent) or silent
// (the connection closes before any byte of an answer).
#pragma once

#include <atomic>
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
    // self-signed for 127.0.0.1. Signed by the second CA: Expired, for 127.0.0.1 and localhost
    // but out of date; WildcardLocalhost, for "*.localhost"; WildcardEnazo, for
    // "*.enazo.localhost".
    enum class Tls { None, TestCa, OtherName, Untrusted, Expired, WildcardLocalhost, WildcardEnazo };
    // The TLS versions an HTTPS server speaks.
    enum class TlsVersions { Any, Only12, Only13 };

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
    explicit LoopbackServer(Tls tls = Tls::None, TlsVersions versions = TlsVersions::Any);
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
    // The CA that signed the Expired and Wildcard certificates.
    static std::string secondCaFile();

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

// A TCP server on 127.0.0.1 that answers every connection with the same raw bytes once it has
// read the request's head, then closes it; with `hold`, it keeps it open until the server goes.
// With an empty answer and `hold`, it takes connections and never says a word (a stalled host).
class RawServer {
public:
    explicit RawServer(std::string answer, bool hold = false);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    // "<scheme>://127.0.0.1:<port>/raw".
    std::string url(const std::string& scheme = "http") const;
    // The head of the latest request.
    std::string lastRequest();
    int connections();

private:
    void serve();

    const std::string answer_;
    const bool hold_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<int> held_;
    std::mutex mutex_;
    std::string lastRequest_;
    int connections_ = 0;
};

// An HTTP and SOCKS5 proxy on 127.0.0.1 that logs each request line it gets ("CONNECT
// 127.0.0.1:443 HTTP/1.1", "GET http://... HTTP/1.1", "SOCKS5 CONNECT 127.0.0.1:443"), then
// tunnels a CONNECT, or forwards a plain request to its server in origin form, relaying bytes
// both ways until either side closes.
class LoggingProxy {
public:
    LoggingProxy();
    ~LoggingProxy();
    LoggingProxy(const LoggingProxy&) = delete;
    LoggingProxy& operator=(const LoggingProxy&) = delete;

    // "http://127.0.0.1:<port>".
    std::string url() const;
    // "socks5h://127.0.0.1:<port>": the same port speaks SOCKS5 too, logging "SOCKS5 CONNECT
    // host:port" for each connection it makes.
    std::string socksUrl() const;
    // The request lines received, in order.
    std::vector<std::string> requests();

private:
    void serve();
    void relay(int client);
    int socksConnect(int client);
    void pipe(int client, int server);  // relays both ways until either closes; closes `server`

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::thread> tunnels_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace test_support
