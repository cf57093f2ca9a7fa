// http_client.h — HTTP(S) GET on a worker thread, through libcurl (one multi handle: connections
// to a host reused, HTTP/2 where the server offers it, requests sent together to an https host
// sharing its first connection there, TLS 1.2 and 1.3). Responses, successful or
// not, are handed to the engine queue and delivered on the engine thread; a handler runs exactly
// once. Certificates and host names are always verified, against the system's authorities and
// one extra CA file a test or a tool may add. Only http and https are fetched, at most five
// redirects are followed, a redirect never leaves https once there, and a URL holding a user
// name or password is refused. Proxies come from the environment as curl reads them, unless
// setProxy says otherwise. The header names no libcurl type, so another build (a browser's) may
// supply its own Impl. Depends on the engine queue; libcurl (the game's own build where there is
// one, else the system's) is loaded by the worker (the .cpp).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class EngineQueue;

struct HttpResponse {
    bool succeed = false;   // the transfer completed and the status is 2xx
    long statusCode = 0;    // 0 when no HTTP answer came (refused, time-out, TLS failure)
    std::string body;
    std::string error;      // what went wrong, for logs
    // Headers of the final answer (after redirects), names in lower case, values trimmed.
    std::vector<std::pair<std::string, std::string>> headers;

    // The value of the first header named `lowerCaseName`, or the empty string.
    std::string header(const std::string& lowerCaseName) const;
};

struct HttpRequest {
    std::string url;
    long connectTimeoutSeconds = 30;
    long timeoutSeconds = 60;
    size_t maxBodyBytes = 64 * 1024 * 1024;  // a larger body fails the request
    // Extra request headers, each "Name: value" (for example a conditional request's
    // If-None-Match). NOTE: a value must hold no line break.
    std::vector<std::string> headers;
    std::function<void(const HttpResponse&)> onResponse;
};

class HttpClient {
public:
    // NOTE: the queue must outlive the client; responses are posted to it from the worker.
    explicit HttpClient(EngineQueue& queue);
    // Aborts transfers in flight and joins the worker at once; their handlers are dropped. A host
    // name still being looked up is left to its own thread.
    // Responses already posted to the queue still reach their handlers.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a GET. The handler is called on the engine thread (at a frame start). The first one
    // starts the worker, which loads libcurl; the system's authorities are read once per process,
    // at the first https connection.
    void send(HttpRequest request);
    // An extra CA bundle trusted besides the system's (empty: none). The file is read here; one
    // that cannot be read is logged and trusts nothing more.
    void setExtraCaFile(const std::string& path);
    // The proxy of the requests sent from now on: a URL ("http://proxy:3128", "socks5h://..."),
    // "none" for none, or the empty string for the environment's (the default).
    void setProxy(const std::string& proxy);
    // While held, finished requests keep their answers back instead of queuing them for the
    // engine thread; releasing queues those kept, in the order they finished.
    void holdResponses(bool hold);
    // Requests sent whose handler has not run yet.
    size_t inFlight() const { return inFlight_->load(); }

private:
    struct Impl;
    // Shared with responses waiting in the queue, which may run after the client is gone.
    std::shared_ptr<std::atomic<size_t>> inFlight_ = std::make_shared<std::atomic<size_t>>(0);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
