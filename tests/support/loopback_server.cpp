#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace test_support {

namespace {

std::string tlsFixture(const std::string& name) {
    return std::string(ENAZO_SOURCE_DIR) + "/tests/fixtures/tls/" + name;
}

// The port in host byte order. Sockets of other families give -1, which matches no real port.
int portOf(const sockaddr_storage& addr) {
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
    return -1;
}

// httplib hands a handler no socket, so the server's end of a connection is found among the
// process's descriptors by its two ports, then shut down before anything is written.
void dropConnection(int localPort, int remotePort) {
    // On Linux this directory has one entry for each open descriptor of the process.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        // The entries "." and ".." become 0 through atoi, so they are skipped together with the
        // standard streams. The descriptor that reads the directory is skipped too.
        if (fd <= 2 || fd == dirfd(dir)) continue;
        sockaddr_storage local{}, peer{};
        socklen_t localLen = sizeof local, peerLen = sizeof peer;
        // Fails for plain files and for listening sockets, which have no peer.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) {
            continue;
        }
        // The client usually lives in this same process, and its socket has the two ports swapped.
        // With the server on 40000 and the client on 50000, the server's end is local 40000 and
        // peer 50000, while the client's end is the reverse and does not match.
        if (portOf(local) == localPort && portOf(peer) == remotePort) {
            // Shut down, not closed: the descriptor still belongs to httplib. Closing it here
            // would let its number go to another socket that httplib would then close.
            shutdown(fd, SHUT_RDWR);
            break;
        }
    }
    closedir(dir);
}

}  // namespace

LoopbackServer::LoopbackServer(Tls tls, TlsVersions versions) : tls_(tls != Tls::None) {
    if (tls == Tls::None) {
        server_ = std::make_unique<httplib::Server>();
    } else {
        // The enum's value is the index, so the order here must follow the order of the
        // enumerators.
        const char* const names[] = {"", "server", "othername", "untrusted", "expired", "wildcard-localhost",
                                     "wildcard-enazo"};
        const std::string name = names[static_cast<int>(tls)];
        auto secure = std::make_unique<httplib::SSLServer>(tlsFixture(name + ".crt").c_str(),
                                                           tlsFixture(name + ".key").c_str());
        SSL_CTX* context = secure->ssl_context();
        // The same minimum and maximum pin the handshake to one version, and a client that does
        // not offer it cannot connect. A null context is left for the validity check below.
        if (context && versions != TlsVersions::Any) {
            const int version = versions == TlsVersions::Only12 ? TLS1_2_VERSION : TLS1_3_VERSION;
            SSL_CTX_set_min_proto_version(context, version);
            SSL_CTX_set_max_proto_version(context, version);
        }
        server_ = std::move(secure);
    }
    // Thrown before the thread starts, so there is nothing to join yet.
    if (!server_->is_valid()) throw std::runtime_error("loopback server: certificate not usable");
    // One request per connection: an idle keep-alive connection holds one of the server's few
    // threads, which would stall concurrent clients and the shutdown.
    server_->set_keep_alive_max_count(1);

    // One handler takes every GET path and looks the route up per request, so a test can add or
    // replace routes while the server runs. It runs on httplib's worker threads, which is why
    // replyFor, wait and stopping take the lock.
    server_->Get(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) {
        std::map<std::string, std::string> headers;
        // A map holds one value per name, so when a header is repeated the last one visited stays.
        for (const auto& [name, value] : req.headers) headers[name] = value;
        Reply reply = replyFor(req.path, headers);
        // The delay comes before the ending is chosen, so it applies to each kind of ending.
        wait(reply.delayMs);
        if (!reply.location.empty()) res.set_header("Location", reply.location);
        for (const auto& [name, value] : reply.headers) res.set_header(name, value);
        switch (reply.ending) {
            case Reply::Ending::CloseWithoutAnswer:
                dropConnection(req.local_port, req.remote_port);
                res.status = 500;  // never reaches the client
                return;
            case Reply::Ending::Truncated: {
                res.status = reply.status;
                // The provider runs after this handler has returned and the local reply is gone,
                // so the body needs shared ownership. The two chunked endings below do the same.
                auto body = std::make_shared<std::string>(reply.body);
                // Promises 1024 bytes more than will come: for a body of 100 bytes the length
                // header says 1124, then the connection ends after 100.
                res.set_content_provider(
                    body->size() + 1024, reply.contentType,
                    [body](size_t offset, size_t, httplib::DataSink& sink) {
                        if (offset < body->size()) sink.write(body->data() + offset, body->size() - offset);
                        return false;  // ends the connection short of the promised length
                    });
                return;
            }
            case Reply::Ending::Chunked: {
                res.status = reply.status;
                auto body = std::make_shared<std::string>(reply.body);
                res.set_chunked_content_provider(
                    reply.contentType, [body](size_t offset, httplib::DataSink& sink) {
                        // Small pieces, so a client sees the body grow chunk by chunk.
                        const size_t n = std::min<size_t>(body->size() - offset, 4096);
                        // A body of 10000 bytes goes out as 4096, 4096 and 1808, and the third
                        // call also reports the end. An empty body writes nothing and is done on
                        // the first call.
                        if (n > 0) sink.write(body->data() + offset, n);
                        if (offset + n >= body->size()) sink.done();
                        return true;
                    });
                return;
            }
            case Reply::Ending::Trickle: {
                res.status = reply.status;
                auto body = std::make_shared<std::string>(reply.body);
                res.set_chunked_content_provider(
                    reply.contentType, [this, body](size_t offset, httplib::DataSink& sink) {
                        // Checked on each call, so a long trickle ends soon after the destructor
                        // sets the flag instead of running to the last byte.
                        if (offset >= body->size() || stopping()) {
                            sink.done();
                            return true;
                        }
                        // One byte per 200 ms: a body of 10 bytes takes at least 2 seconds. The
                        // write's result is returned so that the reply stops once the client has
                        // gone.
                        wait(200);
                        return sink.write(body->data() + offset, 1);
                    });
                return;
            }
            case Reply::Ending::Complete:
                res.status = reply.status;
                res.set_content(reply.body, reply.contentType);
                return;
        }
    });

    // Bound before the thread starts, so the port is already known when baseUrl is first called.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("loopback server: cannot bind 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Listening begins on the other thread. Waiting for it here lets a test connect as soon as the
    // constructor returns.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!server_->is_running()) {
        server_->stop();
        thread_.join();
        throw std::runtime_error("loopback server: did not start listening");
    }
}

// The flag is set under the lock so that a handler about to sleep in wait cannot miss the wake-up.
// Sleeping handlers are woken before the server is stopped, as the join would otherwise last as
// long as their delays.
LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

void LoopbackServer::on(const std::string& path, Reply reply) {
    // The explicit std::function selects the overload below, and each request gets its own copy of
    // the same reply.
    on(path, std::function<Reply()>([reply] { return reply; }));
}

// A second call for a path replaces its route. The function runs once per request, so it can
// answer differently each time.
void LoopbackServer::on(const std::string& path, std::function<Reply()> make) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = std::move(make);
}

// Requests to paths without a route count as well, since replyFor counts before it looks for one.
int LoopbackServer::hits(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

std::string LoopbackServer::baseUrl() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::string LoopbackServer::caFile() { return tlsFixture("ca.crt"); }

std::string LoopbackServer::secondCaFile() { return tlsFixture("second-ca.crt"); }


// An empty result means that the path was not requested, or that the header was absent or empty.
// The name must be spelled as the client sent it, because the map compares case.
std::string LoopbackServer::lastRequestHeader(const std::string& path, const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto request = lastHeaders_.find(path);
    if (request == lastHeaders_.end()) return "";
    auto header = request->second.find(name);
    return header == request->second.end() ? "" : header->second;
}

LoopbackServer::Reply LoopbackServer::replyFor(const std::string& path,
                                               const std::map<std::string, std::string>& headers) {
    // The function is copied out under the lock and called after it is released. It may therefore
    // call on() or hits() itself, which would lock the same mutex again. Requests can overlap, so
    // state that such a function shares needs its own protection.
    std::function<Reply()> make;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++hits_[path];
        lastHeaders_[path] = headers;
        auto it = routes_.find(path);
        if (it != routes_.end()) make = it->second;
    }
    if (!make) {
        Reply notFound;
        notFound.status = 404;
        notFound.body = "not found";
        return notFound;
    }
    return make();
}

// Takes the lock, so it must not be called with the mutex held. The condition in wait reads the
// field directly for that reason.
bool LoopbackServer::stopping() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
}

void LoopbackServer::wait(int delayMs) {
    if (delayMs <= 0) return;
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return stopping_; });
}

namespace {

// A listening socket on 127.0.0.1, an ephemeral port; -1 when none can be had.
int listenOnLoopback(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed port asks the system for a free one, and getsockname below reads back which it
    // was. On failure the caller's port is left as it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "cannot listen on 127.0.0.1";
        if (fd >= 0) close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// The short timeout brings callers back to their stop flag. A closed or broken connection also
// counts as readable, and the recv that follows reports it.
bool readable(int fd, int timeoutMs = 20) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) > 0;
}

// Reads up to the end of a request's head; what came after it stays in `head` too.
std::string readHead(int fd, const std::atomic<bool>& stop) {
    std::string head;
    char buffer[4096];
    // Ends without a full head when the peer closes, the owner stops or the limit is reached, so
    // callers must look for the line ends themselves. The limit is tested before each read, so the
    // result can reach 65535 + 4096 = 69631 bytes.
    while (!stop && head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        if (!readable(fd)) continue;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<size_t>(n));
    }
    return head;
}

// Exactly `size` bytes into `data`; false when the peer closes or the owner stops first.
bool readExactly(int fd, char* data, size_t size, const std::atomic<bool>& stop) {
    // A size of 0 succeeds at once without touching the socket.
    for (size_t got = 0; got < size;) {
        if (stop) return false;
        if (!readable(fd)) continue;
        const ssize_t n = recv(fd, data + got, size - got, 0);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// Loops because send may accept just a part of the bytes. MSG_NOSIGNAL turns a write to a closed
// peer into an error, where the default signal would end the whole test process.
bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A connection to host:port (a name or an address), or -1.
int connectTo(const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}

}  // namespace

// The port is filled in before the thread starts. If listening failed, serve returns at once and
// the thread is still there to be joined.
RawServer::RawServer(std::string answer, bool hold) : answer_(std::move(answer)), hold_(hold) {
    listen_ = listenOnLoopback(port_);
    thread_ = std::thread([this] { serve(); });
}

// The serving thread fills held_ without a lock, so it must be joined before the list is read and
// the descriptors are closed.
RawServer::~RawServer() {
    stop_ = true;
    thread_.join();
    for (int fd : held_) close(fd);
    if (listen_ >= 0) close(listen_);
}

// The scheme only shapes the URL; the server sends its bytes unencrypted whichever is asked for.
std::string RawServer::url(const std::string& scheme) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + "/raw";
}

std::string RawServer::lastRequest() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastRequest_;
}

int RawServer::connections() {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

// Serves one connection at a time, so a client that is slow with its request keeps later ones
// waiting in the backlog. Hold with an answer sends it and leaves the connection open; no hold and
// an empty answer reads the request and closes without a byte.
void RawServer::serve() {
    while (!stop_ && listen_ >= 0) {
        if (!readable(listen_)) continue;
        const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++connections_;
        }
        if (hold_ && answer_.empty()) {
            held_.push_back(fd);  // a stalled host: not even the request is read
            continue;
        }
        const std::string head = readHead(fd, stop_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lastRequest_ = head;
        }
        // A request cut off before its blank line is recorded but gets no answer.
        if (head.find("\r\n\r\n") != std::string::npos) sendAll(fd, answer_.data(), answer_.size());
        if (hold_) {
            held_.push_back(fd);
        } else {
            shutdown(fd, SHUT_WR);
            close(fd);
        }
    }
}

LoggingProxy::LoggingProxy() {
    listen_ = listenOnLoopback(port_);
    thread_ = std::thread([this] { serve(); });
}

// The accepting thread is joined first, so the list of tunnels can no longer grow while it is
// walked.
LoggingProxy::~LoggingProxy() {
    stop_ = true;
    thread_.join();
    for (std::thread& tunnel : tunnels_) tunnel.join();
    if (listen_ >= 0) close(listen_);
}

std::string LoggingProxy::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

// The same port as url(), as relay tells the protocols apart. With socks5h, as curl reads it, the
// proxy resolves the name, so the log shows the host name and not an address.
std::string LoggingProxy::socksUrl() const { return "socks5h://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> LoggingProxy::requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void LoggingProxy::serve() {
    while (!stop_ && listen_ >= 0) {
        if (!readable(listen_)) continue;
        const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        // One thread per connection lets several tunnels run at once. Finished threads stay in the
        // list until the destructor joins them.
        if (fd >= 0) tunnels_.emplace_back([this, fd] { relay(fd); });
    }
}

// SOCKS5 without authentication (RFC 1928): the greeting, then a CONNECT to a name or an IPv4
// address; the server connected to, or -1.
int LoggingProxy::socksConnect(int client) {
    char greeting[2];
    char methods[255];
    char request[4];
    // The greeting is a version and a count of methods. The methods are read just to get past
    // them, as the reply picks "no authentication" whatever was offered. The count is taken as
    // unsigned because 200 would be negative in a signed char. The request's second byte is the
    // command, and 1 is CONNECT.
    if (!readExactly(client, greeting, 2, stop_) ||
        !readExactly(client, methods, static_cast<unsigned char>(greeting[1]), stop_) ||
        !sendAll(client, "\x05\x00", 2) || !readExactly(client, request, 4, stop_) || request[1] != 1) {
        return -1;
    }
    std::string host;
    if (request[3] == 1) {
        unsigned char address[4];
        if (!readExactly(client, reinterpret_cast<char*>(address), 4, stop_)) return -1;
        for (unsigned char part : address) host += (host.empty() ? "" : ".") + std::to_string(part);
    } else if (request[3] == 3) {
        char length = 0;
        if (!readExactly(client, &length, 1, stop_)) return -1;
        host.resize(static_cast<unsigned char>(length));
        if (!readExactly(client, host.data(), host.size(), stop_)) return -1;
    } else {
        return -1;
    }
    unsigned char port[2];
    if (!readExactly(client, reinterpret_cast<char*>(port), 2, stop_)) return -1;
    // The port arrives high byte first: 31 and 144 give 31 * 256 + 144 = 8080.
    const std::string portText = std::to_string(port[0] * 256 + port[1]);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Logged before connecting, so a target that cannot be reached is in the list too.
        requests_.push_back("SOCKS5 CONNECT " + host + ":" + portText);
    }
    const int server = connectTo(host, portText);
    // Succeeded (0) or failed (1), bound to 0.0.0.0:0.
    const char reply[10] = {5, static_cast<char>(server < 0 ? 1 : 0), 0, 1, 0, 0, 0, 0, 0, 0};
    if (!sendAll(client, reply, sizeof reply) && server >= 0) {
        close(server);
        return -1;
    }
    return server;
}

void LoggingProxy::relay(int client) {
    char first = 0;
    while (!stop_ && !readable(client)) {
    }
    // Peeking leaves the byte in the socket for whichever parser follows. SOCKS5 opens with the
    // version byte 5, while an HTTP request opens with the letters of its method.
    if (recv(client, &first, 1, MSG_PEEK) == 1 && first == 5) {
        const int server = socksConnect(client);
        if (server >= 0) pipe(client, server);
        close(client);
        return;
    }
    std::string head = readHead(client, stop_);
    const size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(line);
    }
    // "CONNECT host:port HTTP/1.1", or "GET http://host:port/path HTTP/1.1".
    const size_t space = line.find(' ');
    const size_t secondSpace = line.find(' ', space + 1);
    std::string target = space == std::string::npos ? "" : line.substr(space + 1, secondSpace - space - 1);
    const bool tunnel = line.rfind("CONNECT ", 0) == 0;
    std::string path;
    if (!tunnel && target.rfind("http://", 0) == 0) {
        const size_t slash = target.find('/', 7);
        path = slash == std::string::npos ? "/" : target.substr(slash);
        target = target.substr(7, slash == std::string::npos ? std::string::npos : slash - 7);
    }
    const size_t colon = target.rfind(':');
    const int server = lineEnd == std::string::npos || colon == std::string::npos || (!tunnel && path.empty())
                           ? -1
                           : connectTo(target.substr(0, colon), target.substr(colon + 1));
    if (server < 0) {
        const std::string refused = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
        sendAll(client, refused.data(), refused.size());
        close(client);
        return;
    }
    if (tunnel) {
        const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
        sendAll(client, established.data(), established.size());
        head.erase(0, head.find("\r\n\r\n") + 4);  // what the client sent after its CONNECT
    } else {
        // The server gets the form it would see without a proxy, "GET /a HTTP/1.1", followed by
        // the headers and any body bytes already read, unchanged.
        head = line.substr(0, space + 1) + path + line.substr(secondSpace) + head.substr(lineEnd);
    }
    // These bytes have left the client's socket, so pipe would not see them again. After a CONNECT
    // this may be nothing, or the start of what the client sends through the tunnel.
    sendAll(server, head.data(), head.size());
    pipe(client, server);
    close(client);
}

// Copies in both directions until one side ends or fails, or the proxy stops. It takes over the
// server's socket and closes it; the client's stays with relay.
void LoggingProxy::pipe(int client, int server) {
    char buffer[16384];
    for (bool open = true; open && !stop_;) {
        pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (poll(both, 2, 20) <= 0) continue;
        for (int i = 0; i < 2 && open; ++i) {
            // Hang-ups and errors show up here as well as data, and recv then returns 0 or less,
            // which ends the loop.
            if (!both[i].revents) continue;
            const ssize_t n = recv(both[i].fd, buffer, sizeof buffer, 0);
            open = n > 0 && sendAll(both[1 - i].fd, buffer, static_cast<size_t>(n));
        }
    }
    close(server);
}

}  // namespace test_support
