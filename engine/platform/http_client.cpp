/*
 * Performs HTTP and HTTPS GET requests on one worker thread that watches non-blocking sockets with
 * poll() and posts answers to the engine's queue. send() queues a request under the mutex and
 * wakes the worker, which makes it a Transfer and takes it through lookup, connect, handshake,
 * sending and receiving, and again from the lookup for a followed redirect. The steps that return
 * bool share a rule: false means the transfer has ended and its answer was handed over, so the
 * caller just drops it. The in-flight counter rises in send() and falls once the answer has run or
 * been dropped with the client.
 */
#include "engine/platform/http_client.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/scheduler.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/http_response_parser.h"
#include "engine/platform/http_url.h"
#include "engine/platform/tls_connection.h"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxRedirects = 5;

// Wakes the worker out of poll(): a request came, the client stops, or a name was looked up.
// Shared with lookups, which may end after the client is gone.
class Waker {
public:
    // An eventfd is a kernel counter that poll() reports as readable while it is above zero.
    // Non-blocking mode keeps wake() and clear() from ever stalling their thread.
    Waker() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Waker() {
        if (fd_ >= 0) close(fd_);
    }
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

    int fd() const { return fd_; }
    // The count persists, so a wake that comes before the worker reaches poll() is not lost. The
    // result can be ignored: a counter too full to take one more is readable already.
    void wake() const {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(fd_, &one, sizeof one);
    }
    // One read sets the counter back to zero, however many wakes have added up.
    void clear() const {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = read(fd_, &count, sizeof count);
    }

private:
    int fd_;
};

// sockaddr_storage has room for an IPv4 or an IPv6 address; length says how much of it connect()
// should read.
struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// A host name looked up on a thread of its own: getaddrinfo() cannot be cut short, and a
// client destroyed meanwhile (the game closed on a network whose name server does not answer)
// must not wait for it. The thread keeps this, and the waker, alive until it ends.
struct Lookup {
    // Guards the fields below, which the lookup thread writes once and the worker reads after it
    // sees done.
    std::mutex mutex;
    bool done = false;
    std::vector<Address> addresses;
    std::string error;
};

void lookUp(const std::shared_ptr<Lookup>& lookup, const std::shared_ptr<const Waker>& waker,
            const std::string& host, uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type getaddrinfo lists the same address once for each type, and the
    // connection attempts would repeat themselves.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Passing the port as the service makes getaddrinfo fill it into each address, ready for
    // connect().
    const int result = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    std::vector<Address> addresses;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        Address address;
        std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        addresses.push_back(address);
    }
    if (found) freeaddrinfo(found);
    {
        std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->addresses = std::move(addresses);
        if (result != 0) lookup->error = "cannot resolve " + host + ": " + gai_strerror(result);
        // Set under the same lock as the results, so whoever sees done also sees the addresses or
        // the error. The wake follows the unlock, and the worker then finds the lookup finished.
        lookup->done = true;
    }
    waker->wake();
}

// The address of a host that is written as one, without a lookup.
bool numericAddress(const std::string& host, uint16_t port, Address& out) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out.storage);
    // inet_pton returns 1 only for a complete address and accepts no brackets, so an IPv6 host
    // must come without them. The family and port are filled in only on a match; the other fields
    // keep the zeros of Address.
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        out.length = sizeof(sockaddr_in);
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.storage);
    if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        out.length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

bool sameHeaderName(const std::string& header, const char* name) {
    const size_t length = std::strlen(name);
    // For "host" the colon must be at index 4: "Host: a" matches and "Hostname: a" does not. The
    // size check comes first to keep that index in range.
    if (header.size() <= length || header[length] != ':') return false;
    for (size_t i = 0; i < length; ++i) {
        // Only the header's side is lowered, so name must be passed in lower case.
        if (std::tolower(static_cast<unsigned char>(header[i])) != name[i]) return false;
    }
    return true;
}

// Why an extra request header cannot be sent (a line break would split the request), or empty.
std::string headerFault(const std::vector<std::string>& headers) {
    for (const std::string& header : headers) {
        const size_t colon = header.find(':');
        // The explicit length 3 keeps the NUL in the set, as the literal would otherwise end
        // before it. A header also needs a name before its colon: "X-A: b" passes, while ": b" and
        // "X-A" are refused.
        if (header.find_first_of(std::string("\r\n\0", 3)) != std::string::npos || colon == 0 ||
            colon == std::string::npos) {
            return "a request header cannot be sent: " + header.substr(0, 40);
        }
    }
    return std::string();
}

// The request's head; a default header the caller gives too is the caller's.
std::string requestHead(const HttpUrl& url, const std::vector<std::string>& extra) {
    std::string head = "GET " + url.target + " HTTP/1.1\r\n";
    const struct {
        const char* name;
        std::string line;
    } defaults[] = {
        {"host", "Host: " + url.authority()},
        {"accept", "Accept: */*"},
        {"connection", "Connection: close"},
    };
    for (const auto& d : defaults) {
        bool replaced = false;
        // A default is dropped if any of the caller's headers has its name, so the two are not
        // both sent.
        for (const std::string& header : extra) replaced = replaced || sameHeaderName(header, d.name);
        if (!replaced) head += d.line + "\r\n";
    }
    for (const std::string& header : extra) head += header + "\r\n";
    // The empty line ends the head; a GET carries no body after it.
    return head + "\r\n";
}

// One GET on the worker, through its redirects: the request, the connection and the answer so far.
struct Transfer {
    // The order matters: "phase < Sending" is how the code asks whether the connect deadline still
    // applies. A new phase must go on the correct side of Sending.
    enum class Phase { Resolving, Connecting, Handshaking, Sending, Receiving };

    HttpRequest request;
    HttpUrl url;
    int redirects = 0;
    Clock::time_point deadline;         // of the whole request
    Clock::time_point connectDeadline;  // of this connection's lookup, connect and handshake
    Phase phase = Phase::Resolving;
    std::shared_ptr<Lookup> lookup;
    std::vector<Address> addresses;
    // Index of the next address to try. It survives a failed attempt, so connectNext carries on
    // instead of starting over.
    size_t nextAddress = 0;
    std::string connectError;
    int fd = -1;
    short events = 0;  // what the connection waits for
    std::unique_ptr<TlsConnection> tls;
    std::string out;
    size_t sent = 0;
    std::unique_ptr<HttpResponseParser> parser;

    ~Transfer() { closeConnection(); }

    void closeConnection() {
        // The TLS connection works on fd, so it goes before the descriptor is closed. Resetting fd
        // to -1 makes a second call harmless and makes poll() skip the entry.
        tls.reset();
        if (fd >= 0) close(fd);
        fd = -1;
        events = 0;
    }
};

// Zero and negative settings mean the default.
long secondsOr(long seconds, long otherwise) { return seconds > 0 ? seconds : otherwise; }

// What a connection that cannot go on (WantRead or WantWrite) waits for.
short pollEventsFor(TlsConnection::Io io) { return io == TlsConnection::Io::WantRead ? POLLIN : POLLOUT; }

}  // namespace

std::string HttpResponse::header(const std::string& lowerCaseName) const {
    for (const auto& [name, value] : headers) {
        // The comparison is exact, so the argument must be spelled as the names are stored. The
        // first of several equal names wins.
        if (name == lowerCaseName) return value;
    }
    return std::string();
}

struct HttpClient::Impl {
    EngineQueue& queue;
    // Shared because an answer already posted to the queue can run, and count itself off, after
    // the client is gone.
    std::shared_ptr<std::atomic<size_t>> inFlight;
    const std::shared_ptr<const Waker> waker = std::make_shared<Waker>();

    std::mutex mutex;  // guards everything up to `worker`
    std::deque<HttpRequest> incoming;
    std::string extraPem;      // the extra CA's text (empty: none)
    bool trustChanged = true;  // the worker has to make its TlsTrust anew
    bool holding = false;
    std::vector<std::function<void()>> held;  // answers kept back while holding
    bool stopping = false;
    // Started by the first request, so that a client that never sends (the director makes one
    // anew at every reset) costs no thread, and TLS is set up only when a server asks for it.
    std::thread worker;

    // Worker thread only.
    std::string trustedPem;
    std::shared_ptr<TlsTrust> trust;  // made at the first https connection after a change
    std::list<std::unique_ptr<Transfer>> active;

    Impl(EngineQueue& q, std::shared_ptr<std::atomic<size_t>> counter) : queue(q), inFlight(std::move(counter)) {}

    // The order is fixed: set the flag, wake the worker, then join it. Once it has been joined
    // nothing else adds to `held`, so its size can be read without the lock.
    ~Impl() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        waker->wake();
        if (worker.joinable()) worker.join();
        inFlight->fetch_sub(held.size());  // answers held back are dropped with the client
    }

    // Wraps the handler and its response into one task for the engine's queue, or keeps it back
    // while responses are held. The request stays counted as in flight until that task has run.
    void deliver(std::function<void(const HttpResponse&)> handler, HttpResponse response) {
        std::function<void()> answer = [handler = std::move(handler), response = std::move(response),
                                        counter = inFlight] {
            if (handler) handler(response);
            // Counted off after the handler, so a handler that sends a follow-up request does not
            // let the count touch zero in between.
            counter->fetch_sub(1);
        };
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (holding) {
                held.push_back(std::move(answer));
                return;
            }
        }
        queue.post(std::move(answer));
    }

    // Ends a transfer that broke: no body and no headers, the status of an answer that began.
    void fail(Transfer& t, const std::string& error) {
        HttpResponse response;
        response.error = error;
        // A parser exists once a connection was made, so a failure during a later download can
        // still report the status received.
        if (t.parser) response.statusCode = t.parser->status();
        // The handler is moved out, so a transfer can be answered just once and must be dropped
        // afterwards.
        deliver(std::move(t.request.onResponse), std::move(response));
    }

    // Starts a request; false when it failed at once.
    bool begin(Transfer& t) {
        const std::optional<HttpUrl> url = parseHttpUrl(t.request.url);
        if (!url) {
            fail(t, "not an http or https URL: " + t.request.url.substr(0, 200));
            return false;
        }
        const std::string fault = headerFault(t.request.headers);
        if (!fault.empty()) {
            fail(t, fault);
            return false;
        }
        t.url = *url;
        // Set once per request and kept through redirects, unlike the connect deadline. With
        // default times, a request begun at 0 s and redirected at 5 s must connect by 35 s and
        // finish by 60 s.
        t.deadline = Clock::now() + std::chrono::seconds(secondsOr(t.request.timeoutSeconds, 60));
        return connect(t);
    }

    // Opens a connection to the transfer's URL: looks the host up, then connects.
    bool connect(Transfer& t) {
        t.closeConnection();
        // The old answer's parser goes too, so a failure on the new connection does not report the
        // redirect's status.
        t.parser.reset();
        t.connectDeadline = Clock::now() + std::chrono::seconds(secondsOr(t.request.connectTimeoutSeconds, 30));
        t.addresses.clear();
        t.nextAddress = 0;
        t.connectError.clear();
        t.phase = Transfer::Phase::Resolving;
        Address address;
        if (numericAddress(t.url.host, t.url.port, address)) {
            t.addresses.push_back(address);
            return connectNext(t);
        }
        t.lookup = std::make_shared<Lookup>();
        try {
            // The thread gets its own copies of the pointers, host and port, so it never touches
            // the Transfer, which may time out and be destroyed first.
            std::thread(lookUp, t.lookup, waker, t.url.host, t.url.port).detach();
        } catch (const std::system_error& e) {
            fail(t, std::string("cannot look up the host: ") + e.what());
            return false;
        }
        return true;
    }

    // Connects to the next of the host's addresses; false once none is left.
    bool connectNext(Transfer& t) {
        t.closeConnection();
        while (t.nextAddress < t.addresses.size()) {
            // The index moves on before the attempt, so an address that fails is not tried again.
            // All addresses of one connection share the same connect deadline.
            const Address& a = t.addresses[t.nextAddress++];
            t.fd = socket(a.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (t.fd < 0) {
                t.connectError = std::strerror(errno);
                continue;
            }
            const int one = 1;
            // Sends small writes at once instead of waiting to merge them with later data.
            setsockopt(t.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // A non-blocking connect usually reports EINPROGRESS, and the socket turns writable
            // when the attempt is decided. An immediate success takes the same path through
            // Connecting.
            if (::connect(t.fd, reinterpret_cast<const sockaddr*>(&a.storage), a.length) == 0 || errno == EINPROGRESS) {
                t.phase = Transfer::Phase::Connecting;
                t.events = POLLOUT;
                return true;
            }
            // Saved before the close, which may change errno. Only the last address's error
            // reaches the final message.
            t.connectError = std::strerror(errno);
            t.closeConnection();
        }
        fail(t, "cannot connect to " + t.url.authority() + ": " + t.connectError);
        return false;
    }

    // Sets the connection up for the request once connected: TLS first for https.
    bool connected(Transfer& t) {
        // Built anew for each connection, since a redirect can change the target and the Host
        // line.
        t.out = requestHead(t.url, t.request.headers);
        t.sent = 0;
        t.parser = std::make_unique<HttpResponseParser>(t.request.maxBodyBytes);
        if (!t.url.secure) {
            t.phase = Transfer::Phase::Sending;
            return true;
        }
        if (!trust) {
            trust = std::make_shared<TlsTrust>(trustedPem);
        }
        if (!trust->error().empty()) {
            // fail() copies the message into the response before the reset destroys its owner.
            // Dropping the trust lets the next https connection try to build it again.
            fail(t, trust->error());
            trust.reset();
            return false;
        }
        t.tls = std::make_unique<TlsConnection>(trust, t.fd, t.url.host);
        t.phase = Transfer::Phase::Handshaking;
        return true;
    }

    // The transfer's answer is complete: follows a redirect or hands the answer over.
    bool answered(Transfer& t) {
        HttpResponseParser& p = *t.parser;
        HttpResponse response;
        const long status = response.statusCode = p.status();
        // The headers are moved out of the parser, so the location is looked up in the response
        // from here on. The body stays behind until the answer proves to be final.
        response.headers = std::move(p.headers());
        const std::string location = response.header("location");
        const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        // A redirect status without a location falls through and is delivered as an ordinary
        // unsuccessful answer, with its body.
        if (redirect && !location.empty()) {
            const std::optional<HttpUrl> next = resolveHttpUrl(t.url, location);
            // The count is of redirects already followed: at 0 to 4 another is allowed, and the
            // sixth redirect answer finds 5 and fails.
            if (t.redirects >= kMaxRedirects) {
                fail(t, "more than " + std::to_string(kMaxRedirects) + " redirects");
            } else if (!next) {
                fail(t, "redirected to a URL that is not http or https: " + location.substr(0, 200));
            } else if (t.url.secure && !next->secure) {
                fail(t, "redirected from https to http: " + next->text().substr(0, 200));
            } else {
                ++t.redirects;
                t.url = *next;
                // connect() resets the parser that p refers to, so p must not be used after this
                // call.
                return connect(t);
            }
            return false;
        }
        response.succeed = status >= 200 && status <= 299;
        if (!response.succeed) response.error = "HTTP status " + std::to_string(status);
        response.body = std::move(p.body());
        deliver(std::move(t.request.onResponse), std::move(response));
        return false;
    }

    // Moves the transfer on as far as its connection allows; false once it has ended (its
    // answer delivered).
    bool advance(Transfer& t, short revents, Clock::time_point now) {
        // Deadlines come before any progress, so data that arrives together with the timeout no
        // longer counts.
        if (now >= t.deadline) {
            fail(t, "timed out after " + std::to_string(secondsOr(t.request.timeoutSeconds, 60)) + " s");
            return false;
        }
        if (t.phase < Transfer::Phase::Sending && now >= t.connectDeadline) {
            fail(t, "connecting to " + t.url.authority() + " timed out");
            return false;
        }
        // Each phase either goes straight on to the next or returns true to wait in poll(), having
        // set the events it needs. A fast connection can thus pass several phases in one call.
        for (;;) {
            switch (t.phase) {
                case Transfer::Phase::Resolving: {
                    std::lock_guard<std::mutex> lock(t.lookup->mutex);
                    if (!t.lookup->done) return true;
                    t.addresses = std::move(t.lookup->addresses);
                    if (t.addresses.empty()) t.connectError = t.lookup->error;
                }
                    // The lock's block has ended by now; releasing the Lookup while its mutex was
                    // still held could destroy a locked mutex.
                    t.lookup.reset();
                    if (t.addresses.empty()) {
                        fail(t, t.connectError);
                        return false;
                    }
                    if (!connectNext(t)) return false;
                    continue;
                case Transfer::Phase::Connecting: {
                    // Zero means poll() reported nothing for this socket. A transfer coming from
                    // Resolving had no descriptor to poll, so it stops here for its first wait.
                    if (revents == 0) return true;
                    int error = 0;
                    socklen_t length = sizeof error;
                    // Writability only says that the attempt has ended; SO_ERROR tells whether it
                    // succeeded.
                    if (getsockopt(t.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
                    if (error != 0) {
                        t.connectError = std::strerror(error);
                        if (!connectNext(t)) return false;
                        // The events belonged to the closed socket. If kept, they would make the
                        // new attempt look decided before it is.
                        revents = 0;
                        continue;
                    }
                    if (!connected(t)) return false;
                    continue;
                }
                case Transfer::Phase::Handshaking: {
                    const TlsConnection::Io io = t.tls->handshake();
                    if (io == TlsConnection::Io::Failed) {
                        fail(t, t.tls->error());
                        return false;
                    }
                    if (io != TlsConnection::Io::Ok) {
                        // A handshake needs reading at some points and writing at others, so the
                        // wait follows what the TLS layer asked for.
                        t.events = pollEventsFor(io);
                        return true;
                    }
                    t.phase = Transfer::Phase::Sending;
                    continue;
                }
                case Transfer::Phase::Sending: {
                    while (t.sent < t.out.size()) {
                        size_t written = 0;
                        const TlsConnection::Io io = send(t, written);
                        // send() has already reported the failure, so calling fail() here would
                        // answer twice.
                        if (io == TlsConnection::Io::Failed) return false;
                        if (io != TlsConnection::Io::Ok) {
                            t.events = pollEventsFor(io);
                            return true;
                        }
                        t.sent += written;
                    }
                    t.phase = Transfer::Phase::Receiving;
                    t.events = POLLIN;
                    continue;
                }
                case Transfer::Phase::Receiving:
                    return receive(t);
            }
        }
    }

    TlsConnection::Io send(Transfer& t, size_t& written) {
        const char* data = t.out.data() + t.sent;
        const size_t size = t.out.size() - t.sent;
        if (t.tls) {
            const TlsConnection::Io io = t.tls->write(data, size, written);
            if (io == TlsConnection::Io::Failed) fail(t, t.tls->error());
            return io;
        }
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE,
        // which by default ends the process.
        const ssize_t n = ::send(t.fd, data, size, MSG_NOSIGNAL);
        if (n >= 0) {
            written = static_cast<size_t>(n);
            return TlsConnection::Io::Ok;
        }
        // An interrupted call counts as a wait: poll() returns at once if the socket is still
        // writable, and the same bytes are tried again.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return TlsConnection::Io::WantWrite;
        fail(t, std::string("sending the request failed: ") + std::strerror(errno));
        return TlsConnection::Io::Failed;
    }

    // Reads what the connection holds; false once the transfer has ended.
    bool receive(Transfer& t) {
        char buffer[16 * 1024];
        // Reads until the connection has nothing more to give. Waiting after one read could stall
        // under TLS, where decrypted bytes may be left in the layer and poll() sees only the
        // socket.
        for (;;) {
            size_t got = 0;
            TlsConnection::Io io;
            if (t.tls) {
                io = t.tls->read(buffer, sizeof buffer, got);
            } else {
                const ssize_t n = ::recv(t.fd, buffer, sizeof buffer, 0);
                got = n > 0 ? static_cast<size_t>(n) : 0;
                io = n > 0                                                       ? TlsConnection::Io::Ok
                     : n == 0                                                    ? TlsConnection::Io::Closed
                     : errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? TlsConnection::Io::WantRead
                                                                                 : TlsConnection::Io::Failed;
            }
            switch (io) {
                case TlsConnection::Io::Ok:
                    if (!t.parser->feed(buffer, got)) {
                        fail(t, t.parser->error());
                        return false;
                    }
                    // An answer known to be complete is handed over without waiting for the server
                    // to close.
                    if (t.parser->complete()) return answered(t);
                    continue;
                case TlsConnection::Io::Closed:
                    // A close may be the proper end of an answer or cut it short; the parser
                    // decides which.
                    if (!t.parser->finish()) {
                        fail(t, t.parser->error());
                        return false;
                    }
                    return answered(t);
                case TlsConnection::Io::Failed:
                    fail(t, t.tls ? t.tls->error() : std::string("receiving failed: ") + std::strerror(errno));
                    return false;
                case TlsConnection::Io::WantRead:
                case TlsConnection::Io::WantWrite:
                    t.events = pollEventsFor(io);
                    return true;
            }
        }
    }

    // How long poll() may wait: until the nearest deadline of a transfer.
    int pollTimeoutMs(Clock::time_point now) const {
        Clock::time_point nearest = Clock::time_point::max();
        for (const auto& t : active) {
            nearest = std::min(nearest, t->deadline);
            // Once sending starts, the connect deadline is ignored here just as in advance();
            // otherwise a past one would keep the wait at zero and the worker spinning.
            if (t->phase < Transfer::Phase::Sending) nearest = std::min(nearest, t->connectDeadline);
        }
        // No transfer is active, so only the waker can end the wait.
        if (nearest == Clock::time_point::max()) return -1;
        if (nearest <= now) return 0;
        // Rounded up, because 0.4 ms cut to 0 would make the worker spin until the deadline. With
        // 30 s to connect and 60 s in all, the first wait is at most 30000 ms.
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(nearest - now).count());
    }

    // Runs the requests until the client stops; those still in flight then do not answer.
    void run() {
        std::vector<pollfd> polled;
        for (;;) {
            std::deque<HttpRequest> starting;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) break;
                // Takes the whole queue in one step, so the mutex is free while requests start;
                // begin() may call deliver(), which locks it.
                starting.swap(incoming);
                // Read under the same lock as the queue, so a request sent after setExtraCaFile()
                // starts with the new setting.
                if (trustChanged) {
                    trustedPem = extraPem;
                    trust.reset();
                    trustChanged = false;
                }
            }
            for (auto& request : starting) {
                auto transfer = std::make_unique<Transfer>();
                transfer->request = std::move(request);
                if (begin(*transfer)) active.push_back(std::move(transfer));
            }

            polled.assign(1, pollfd{waker->fd(), POLLIN, 0});
            // poll() skips entries with a negative descriptor and reports no events for them, so
            // transfers still looking up a host keep their place in the array.
            for (const auto& t : active) polled.push_back(pollfd{t->fd, t->fd >= 0 ? t->events : short(0), 0});
            poll(polled.data(), polled.size(), pollTimeoutMs(Clock::now()));
            // Cleared before the transfers and the queue are looked at; a wake that comes later
            // then makes the next poll() return.
            if (polled[0].revents) waker->clear();

            const Clock::time_point now = Clock::now();
            size_t index = 1;
            // Each transfer is advanced, with events or without, since deadlines and finished
            // lookups do not show on its socket. The index moves on after an erase too, because
            // polled still has the layout from before the wait.
            for (auto it = active.begin(); it != active.end(); ++index) {
                if (advance(**it, polled[index].revents, now)) {
                    ++it;
                } else {
                    it = active.erase(it);
                }
            }
        }
        // Stopped: the requests not started or still in flight do not answer.
        std::lock_guard<std::mutex> lock(mutex);
        // Their handlers will not run, so their share of the counter is given back here.
        inFlight->fetch_sub(incoming.size() + active.size());
        incoming.clear();
        active.clear();
    }
};

HttpClient::HttpClient(EngineQueue& queue) : impl_(std::make_unique<Impl>(queue, inFlight_)) {}

HttpClient::~HttpClient() = default;

void HttpClient::send(HttpRequest request) {
    // Counted before the request is queued, so the worker cannot finish it and count it off first.
    inFlight_->fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // The worker holds a plain pointer to Impl, which is valid because Impl's destructor joins
        // the thread. Both lines run under the lock, so concurrent senders start only one worker.
        if (!impl_->worker.joinable()) impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
        impl_->incoming.push_back(std::move(request));
    }
    impl_->waker->wake();
}

void HttpClient::setExtraCaFile(const std::string& path) {
    std::string extra;
    // An empty path removes the extra CA without a message, and an empty file is treated as
    // unreadable. The read happens before the lock is taken, so a slow disk does not hold up the
    // worker.
    if (!path.empty() && (!readFileBytes(path, extra) || extra.empty())) {
        log("extra CA file %s cannot be read; trusting the system's authorities only", path.c_str());
        extra.clear();
    }
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->extraPem = std::move(extra);
    // The worker is not woken: it picks the change up on its next round, before it starts any
    // request sent after this.
    impl_->trustChanged = true;
}

void HttpClient::holdResponses(bool hold) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->holding = hold;
    if (hold) return;
    // Under the lock, so that no answer coming in meanwhile overtakes those held.
    for (auto& answer : impl_->held) impl_->queue.post(std::move(answer));
    impl_->held.clear();
}

}  // namespace engine
