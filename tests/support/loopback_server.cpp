/*
 * Answers GET requests on the loopback address with replies that a test registers by path. One
 * catch-all handler gets the Reply from replyFor(), waits out its delay, sets its headers and then
 * ends the answer as the Reply asks. The test's thread and the server's threads share the routes,
 * hit counts, last headers and stop flag, all guarded by mutex_. Destruction raises the flag and
 * wakes the waiting replies before it stops the server and joins the thread.
 */
#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <sys/socket.h>

namespace test_support {

namespace {

std::string tlsFixture(const std::string& name) {
    return std::string(ENAZO_SOURCE_DIR) + "/tests/fixtures/tls/" + name;
}

// Ports are stored in network byte order, hence ntohs. Any other address family gives -1, which
// equals no real port, so dropConnection() passes over it.
int portOf(const sockaddr_storage& addr) {
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
    return -1;
}

// httplib hands a handler no socket, so the server's end of a connection is found among the
// process's descriptors by its two ports, then shut down before anything is written.
void dropConnection(int localPort, int remotePort) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        // Skips the standard streams and the descriptor reading this directory. The entries "."
        // and ".." turn into 0 and drop out here too.
        if (fd <= 2 || fd == dirfd(dir)) continue;
        sockaddr_storage local{}, peer{};
        socklen_t localLen = sizeof local, peerLen = sizeof peer;
        // Fails for plain files and pipes, and for the listening socket, which has no peer.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) {
            continue;
        }
        // The order of the ports matters when the client lives in this process too. With the
        // server on 40000 and the client on 51000, the server's end is local 40000, peer 51000;
        // the client's end has them swapped and does not match.
        if (portOf(local) == localPort && portOf(peer) == remotePort) {
            // Shut down but not closed: httplib still owns the descriptor and closes it itself.
            shutdown(fd, SHUT_RDWR);
            break;
        }
    }
    closedir(dir);
}

}  // namespace

LoopbackServer::LoopbackServer(Tls tls) : tls_(tls != Tls::None) {
    if (tls == Tls::None) {
        server_ = std::make_unique<httplib::Server>();
    } else {
        const std::string name = tls == Tls::TestCa      ? "server"
                                 : tls == Tls::OtherName ? "othername"
                                                         : "untrusted";
        server_ = std::make_unique<httplib::SSLServer>(tlsFixture(name + ".crt").c_str(),
                                                       tlsFixture(name + ".key").c_str());
    }
    if (!server_->is_valid()) throw std::runtime_error("loopback server: certificate not usable");
    // One request per connection: an idle keep-alive connection holds one of the server's few
    // threads, which would stall concurrent clients and the shutdown.
    server_->set_keep_alive_max_count(1);

    // The pattern matches every path, so unregistered ones also pass through replyFor() and are
    // counted.
    server_->Get(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) {
        // A plain map keeps one value per name, the last of any repeats, and makes later lookups
        // case-sensitive.
        std::map<std::string, std::string> headers;
        for (const auto& [name, value] : req.headers) headers[name] = value;
        Reply reply = replyFor(req.path, headers);
        // The hit is already counted here, so a test can see hits() rise while its client is still
        // waiting.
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
                // httplib calls the provider after this handler has returned and `reply` is gone,
                // so the provider shares ownership of the body.
                auto body = std::make_shared<std::string>(reply.body);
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
                        // Checked before each byte, so a stopping server does not sit out the
                        // rest: 50 bytes would otherwise take 10 seconds.
                        if (offset >= body->size() || stopping()) {
                            sink.done();
                            return true;
                        }
                        wait(200);
                        // A failed write, as when the client has gone, returns false and ends the
                        // reply.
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

    // Bound before the thread starts, so the port is known, and a failure can be thrown with no
    // thread to clean up.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("loopback server: cannot bind 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!server_->is_running()) {
        server_->stop();
        // The destructor does not run when a constructor throws, and destroying a thread that is
        // still joinable terminates the process.
        thread_.join();
        throw std::runtime_error("loopback server: did not start listening");
    }
}

LoopbackServer::~LoopbackServer() {
    {
        // Set under the lock, so a reply between testing the flag and going to sleep cannot miss
        // the wake-up.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

void LoopbackServer::on(const std::string& path, Reply reply) {
    on(path, std::function<Reply()>([reply] { return reply; }));
}

// Replaces any earlier route for the path. A request already being answered keeps the copy it
// took.
void LoopbackServer::on(const std::string& path, std::function<Reply()> make) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = std::move(make);
}

int LoopbackServer::hits(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

std::string LoopbackServer::baseUrl() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::string LoopbackServer::caFile() { return tlsFixture("ca.crt"); }

std::string LoopbackServer::lastRequestHeader(const std::string& path, const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto request = lastHeaders_.find(path);
    if (request == lastHeaders_.end()) return "";
    auto header = request->second.find(name);
    return header == request->second.end() ? "" : header->second;
}

LoopbackServer::Reply LoopbackServer::replyFor(const std::string& path,
                                               const std::map<std::string, std::string>& headers) {
    // Copied under the lock but called after it is released, so `make` may itself call on() or
    // hits() without deadlocking. Requests served at the same time may run it concurrently.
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

bool LoopbackServer::stopping() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
}

void LoopbackServer::wait(int delayMs) {
    if (delayMs <= 0) return;
    std::unique_lock<std::mutex> lock(mutex_);
    // Releases the mutex while asleep, so other requests carry on. The predicate ignores spurious
    // wake-ups and returns at once if the server is already stopping.
    wake_.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return stopping_; });
}

}  // namespace test_support
