// http_client_web.cpp — the HTTP client of the browser build: each GET is the browser's own
// request (Emscripten's fetch over XMLHttpRequest), so TLS, redirects, proxies and the page's
// cross-origin rules are the browser's. The answer is handed to the engine queue like the
// desktop client's. Requests start and finish on the browser's main thread, which is the
// engine thread there. Depends on Emscripten's fetch API and the engine queue.
#include "engine/platform/http_client.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "engine/core/log.h"
#include "engine/core/scheduler.h"

namespace engine {

namespace {

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The answer's headers as the browser lets the page read them ("name: value" lines).
std::vector<std::pair<std::string, std::string>> headersOf(emscripten_fetch_t* fetch) {
    std::vector<std::pair<std::string, std::string>> headers;
    const size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0) return headers;
    std::string text(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = trimmed(line.substr(0, colon));
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            if (!name.empty()) headers.emplace_back(name, trimmed(line.substr(colon + 1)));
        }
        start = end + 1;
    }
    return headers;
}

bool isFetchedScheme(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

std::string HttpResponse::header(const std::string& lowerCaseName) const {
    for (const auto& [name, value] : headers) {
        if (name == lowerCaseName) return value;
    }
    return std::string();
}

namespace {
using Deliverer = std::function<void(std::function<void()>)>;
}  // namespace

// What a request in the browser's hands shares with its client, which may be gone when the
// browser answers (the director makes a client anew at every reset).
struct HttpClient::Impl {
    EngineQueue& queue;
    std::shared_ptr<std::atomic<size_t>> inFlight;
    bool holding = false;
    std::vector<std::function<void()>> held;  // answers kept back while holding
    // Transfers hold it weakly: it goes with the client, and their answers then go nowhere.
    const std::shared_ptr<Deliverer> deliverer =
        std::make_shared<Deliverer>([this](std::function<void()> answer) { deliver(std::move(answer)); });

    Impl(EngineQueue& q, std::shared_ptr<std::atomic<size_t>> counter) : queue(q), inFlight(std::move(counter)) {}

    void deliver(std::function<void()> answer) {
        if (holding) held.push_back(std::move(answer));
        else queue.post(std::move(answer));
    }

    // A request that never reaches the browser fails with `error`, on the engine thread too.
    void refuse(std::function<void(const HttpResponse&)> handler, const std::string& error) {
        HttpResponse refused;
        refused.error = error;
        deliver([counter = inFlight, handler = std::move(handler), refused] {
            counter->fetch_sub(1);
            if (handler) handler(refused);
        });
    }
};

namespace {

// One request while the browser has it: the handler, and the client it answers through.
struct Transfer {
    std::weak_ptr<Deliverer> client;
    std::shared_ptr<std::atomic<size_t>> inFlight;
    HttpRequest request;
    std::vector<std::string> headerText;  // names and values, alternating
    std::vector<const char*> headerPointers;
};

void finish(emscripten_fetch_t* fetch, bool loaded) {
    std::unique_ptr<Transfer> transfer(static_cast<Transfer*>(fetch->userData));
    HttpResponse response;
    response.statusCode = static_cast<long>(fetch->status);
    response.headers = headersOf(fetch);
    if (fetch->data && fetch->numBytes > 0) response.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    response.succeed = loaded && response.statusCode >= 200 && response.statusCode < 300;
    if (response.body.size() > transfer->request.maxBodyBytes) {
        response.succeed = false;
        response.body.clear();
        response.error = "body larger than " + std::to_string(transfer->request.maxBodyBytes) + " bytes";
    } else if (!response.succeed) {
        response.error = response.statusCode == 0 ? std::string("no answer (refused, blocked or timed out)")
                                                  : "HTTP status " + std::to_string(response.statusCode);
    }
    emscripten_fetch_close(fetch);
    const auto client = transfer->client.lock();
    if (!client) {
        transfer->inFlight->fetch_sub(1);
        return;
    }
    auto shared = std::make_shared<Transfer>(std::move(*transfer));
    (*client)([shared, response = std::move(response)] {
        shared->inFlight->fetch_sub(1);
        if (shared->request.onResponse) shared->request.onResponse(response);
    });
}

void onLoaded(emscripten_fetch_t* fetch) { finish(fetch, true); }
void onFailed(emscripten_fetch_t* fetch) { finish(fetch, false); }

}  // namespace

HttpClient::HttpClient(EngineQueue& queue) : impl_(std::make_unique<Impl>(queue, inFlight_)) {}

// Requests the browser still has answer nobody: their transfers see the client gone.
HttpClient::~HttpClient() { inFlight_->fetch_sub(impl_->held.size()); }

void HttpClient::send(HttpRequest request) {
    inFlight_->fetch_add(1);
    if (!isFetchedScheme(request.url)) {
        impl_->refuse(std::move(request.onResponse), "only http and https addresses are fetched: " + request.url);
        return;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->client = impl_->deliverer;
    transfer->inFlight = inFlight_;
    for (const std::string& line : request.headers) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        transfer->headerText.push_back(trimmed(line.substr(0, colon)));
        transfer->headerText.push_back(trimmed(line.substr(colon + 1)));
    }
    for (const std::string& text : transfer->headerText) transfer->headerPointers.push_back(text.c_str());
    transfer->headerPointers.push_back(nullptr);
    transfer->request = std::move(request);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // The browser's request has one time-out, for the whole of it.
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(1L, transfer->request.timeoutSeconds) * 1000);
    attr.requestHeaders = transfer->headerPointers.data();
    attr.onsuccess = onLoaded;
    attr.onerror = onFailed;
    attr.userData = transfer.get();
    const std::string url = transfer->request.url;
    Transfer* handed = transfer.release();
    if (!emscripten_fetch(&attr, url.c_str())) {
        log("the browser refused to fetch %s", url.c_str());
        transfer.reset(handed);
        impl_->refuse(std::move(transfer->request.onResponse), "the browser refused the request");
    }
}

// The browser decides whom it trusts; a page cannot add an authority.
void HttpClient::setExtraCaFile(const std::string& path) {
    if (!path.empty()) log("an extra CA file is not used in the browser: %s", path.c_str());
}

void HttpClient::holdResponses(bool hold) {
    impl_->holding = hold;
    if (hold) return;
    for (auto& answer : impl_->held) impl_->queue.post(std::move(answer));
    impl_->held.clear();
}

}  // namespace engine
