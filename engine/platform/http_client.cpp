#include "engine/platform/http_client.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <list>
#include <mutex>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/scheduler.h"
#include "engine/platform/file_utils.h"

namespace engine {

namespace {

// NOTE: libcurl is not linked with the program but loaded by the worker when the first request
// starts: it brings some thirty libraries (TLS, compression, LDAP, Kerberos, SSH...), whose
// loading and relocation would cost the start of every run more than the engine's own set-up,
// before the first frame. Only curl's headers are used at build time.
#define ENAZO_CURL_FUNCTIONS(X)                                                                       \
    X(global_init) X(easy_init) X(easy_cleanup) X(easy_setopt) X(easy_getinfo) X(easy_strerror)      \
    X(slist_append) X(slist_free_all) X(multi_init) X(multi_cleanup) X(multi_add_handle)             \
    X(multi_remove_handle) X(multi_perform) X(multi_info_read) X(multi_poll) X(multi_wakeup)

// libcurl's entry points, each named as its function without the "curl_" prefix.
struct Curl {
#define ENAZO_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
    ENAZO_CURL_FUNCTIONS(ENAZO_CURL_MEMBER)
#undef ENAZO_CURL_MEMBER
};

// Loads libcurl and initialises it, once per process: the first caller loads it, others wait for
// it. Returns nullptr, and logs why, when it cannot be loaded.
const Curl* loadCurl() {
    static const Curl* const loaded = []() -> const Curl* {
        void* library = dlopen(ENAZO_CURL_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
        if (!library) {
            log("HTTP is unavailable: %s", dlerror());
            return nullptr;
        }
        static Curl curl;
        bool complete = true;
#define ENAZO_CURL_SYMBOL(name)                                                       \
    curl.name = reinterpret_cast<decltype(curl.name)>(dlsym(library, "curl_" #name)); \
    complete = complete && curl.name;
        ENAZO_CURL_FUNCTIONS(ENAZO_CURL_SYMBOL)
#undef ENAZO_CURL_SYMBOL
        if (!complete || curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            log("HTTP is unavailable: %s lacks a function or does not start", ENAZO_CURL_LIBRARY);
            return nullptr;
        }
        return &curl;
    }();
    return loaded;
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// A link that a directory of authorities names by subject hash: eight hex digits, a dot, a number.
bool isHashLinkName(const std::string& name) {
    if (name.size() < 10 || name[8] != '.') return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (i < 8 ? !std::isxdigit(c) || std::isupper(c) : i > 8 && !std::isdigit(c)) return false;
    }
    return true;
}

bool holdsHashLinks(const std::string& directory) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        if (isHashLinkName(it->path().filename().string())) return true;
    }
    return false;
}

// A string libcurl was built with (CURLINFO_CAINFO, CURLINFO_CAPATH), or `otherwise`.
std::string builtInPath(const Curl& curl, CURLINFO info, const char* otherwise) {
    std::string path = otherwise;
    if (CURL* probe = curl.easy_init()) {
        char* built = nullptr;
        if (curl.easy_getinfo(probe, info, &built) == CURLE_OK && built) path = built;
        curl.easy_cleanup(probe);
    }
    return path;
}

std::string environmentOr(const char* name, std::string otherwise) {
    const char* value = std::getenv(name);
    return value && value[0] ? std::string(value) : otherwise;
}

// The authorities a handshake trusts: the system's and the extra CA, if any.
// NOTE: the system's are looked up in their directory of hash links, where OpenSSL reads only
// the authorities a handshake names; parsing the bundle of all of them (some 150 certificates)
// costs tens of milliseconds for every certificate store built from it. The bundle is the
// fallback for a system without such a directory. SSL_CERT_DIR and SSL_CERT_FILE name another
// directory or bundle, as they do for OpenSSL's own defaults.
struct Trust {
    std::string directory;  // the directory of hash links; empty when there is none
    std::string bundle;     // the bundle file, when there is no directory and no extra CA
    std::string pem;        // the extra CA, after the bundle's text when there is no directory

    static Trust make(const Curl& curl, const std::string& extraPem) {
        Trust trust;
        const std::string directory =
            environmentOr("SSL_CERT_DIR", builtInPath(curl, CURLINFO_CAPATH, "/etc/ssl/certs"));
        if (holdsHashLinks(directory)) {
            trust.directory = directory;
            trust.pem = extraPem;
            return trust;
        }
        const std::string bundle = environmentOr(
            "SSL_CERT_FILE", builtInPath(curl, CURLINFO_CAINFO, "/etc/ssl/certs/ca-certificates.crt"));
        if (extraPem.empty()) {
            trust.bundle = bundle;
            return trust;
        }
        readFileBytes(bundle, trust.pem);
        if (!trust.pem.empty() && trust.pem.back() != '\n') trust.pem += '\n';
        trust.pem += extraPem;
        return trust;
    }

    // Points a transfer at these authorities, and at nothing libcurl would trust by itself.
    void apply(const Curl& curl, CURL* easy) const {
        curl.easy_setopt(easy, CURLOPT_CAPATH, directory.empty() ? nullptr : directory.c_str());
        curl.easy_setopt(easy, CURLOPT_CAINFO, bundle.empty() ? nullptr : bundle.c_str());
        if (!pem.empty()) {
            curl_blob blob{const_cast<char*>(pem.data()), pem.size(), CURL_BLOB_COPY};
            curl.easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        }
    }
};

// One GET on the worker: the request, what came back so far, and libcurl's handle.
struct Transfer {
    const Curl& curl;
    HttpRequest request;
    CURL* easy = nullptr;
    curl_slist* requestHeaders = nullptr;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool tooLarge = false;
    char error[CURL_ERROR_SIZE] = {};

    explicit Transfer(const Curl& c) : curl(c) {}
    ~Transfer() {
        if (easy) curl.easy_cleanup(easy);
        curl.slist_free_all(requestHeaders);
    }
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (transfer->body.size() + n > transfer->request.maxBodyBytes) {
        transfer->tooLarge = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    transfer->body.append(data, n);
    return n;
}

// One header line of an answer; a status line starts a new answer (a redirect's target), whose
// headers replace those seen so far.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0) {
        transfer->headers.clear();
        return n;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return n;
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t start = line.find_first_not_of(" \t", colon + 1);
    const size_t end = line.find_last_not_of(" \t");
    std::string value = start == std::string::npos ? std::string() : line.substr(start, end - start + 1);
    transfer->headers.emplace_back(std::move(name), std::move(value));
    return n;
}

}  // namespace

std::string HttpResponse::header(const std::string& lowerCaseName) const {
    for (const auto& [name, value] : headers) {
        if (name == lowerCaseName) return value;
    }
    return std::string();
}

struct HttpClient::Impl {
    EngineQueue& queue;
    std::shared_ptr<std::atomic<size_t>> inFlight;

    std::mutex mutex;  // guards everything up to `worker`
    std::condition_variable wake;  // a request or the stop, for a worker without libcurl
    std::deque<HttpRequest> incoming;
    std::string extraPem;       // the extra CA's text (empty: none)
    bool trustChanged = true;   // the worker has to work out its Trust anew
    bool holding = false;
    std::vector<std::function<void()>> held;  // answers kept back while holding
    bool stopping = false;
    CURLM* multi = nullptr;  // set by the worker once libcurl is loaded
    const Curl* curl = nullptr;
    // Started by the first request, so that a client that never sends (the director makes one
    // anew at every reset) costs no thread and never loads libcurl. NOTE: not earlier either:
    // while the worker loads libcurl, the loader's lock holds up every thread the engine thread
    // starts (picture decoding, audio) and every library it loads (the window's renderer).
    std::thread worker;

    // Worker thread only.
    Trust trust;
    std::list<std::unique_ptr<Transfer>> active;

    Impl(EngineQueue& q, std::shared_ptr<std::atomic<size_t>> counter) : queue(q), inFlight(std::move(counter)) {}

    ~Impl() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            if (multi) curl->multi_wakeup(multi);
        }
        wake.notify_all();
        if (worker.joinable()) worker.join();
        if (multi) curl->multi_cleanup(multi);
        inFlight->fetch_sub(held.size());  // answers held back are dropped with the client
    }

    void deliver(std::function<void(const HttpResponse&)> handler, HttpResponse response) {
        std::function<void()> answer = [handler = std::move(handler), response = std::move(response),
                                        counter = inFlight] {
            if (handler) handler(response);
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

    void fail(HttpRequest& request, const std::string& error) {
        HttpResponse response;
        response.error = error;
        deliver(std::move(request.onResponse), std::move(response));
    }

    void start(HttpRequest request) {
        auto transfer = std::make_unique<Transfer>(*curl);
        transfer->request = std::move(request);
        HttpRequest& r = transfer->request;
        CURL* easy = curl->easy_init();
        if (!easy) {
            fail(r, "cannot create a transfer");
            return;
        }
        transfer->easy = easy;
        const long connectTimeout = r.connectTimeoutSeconds > 0 ? r.connectTimeoutSeconds : 30;
        const long timeout = r.timeoutSeconds > 0 ? r.timeoutSeconds : 60;
        const auto set = curl->easy_setopt;
        set(easy, CURLOPT_URL, r.url.c_str());
        set(easy, CURLOPT_HTTPGET, 1L);
        set(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        set(easy, CURLOPT_FOLLOWLOCATION, 1L);
        set(easy, CURLOPT_MAXREDIRS, 5L);
        // A page fetched over https must not be redirected to plain http.
        set(easy, CURLOPT_REDIR_PROTOCOLS_STR, startsWith(r.url, "https:") ? "https" : "http,https");
        set(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        set(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        trust.apply(*curl, easy);
        set(easy, CURLOPT_CONNECTTIMEOUT, connectTimeout);
        set(easy, CURLOPT_TIMEOUT, timeout);
        if (r.maxBodyBytes > 0) set(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxBodyBytes));
        set(easy, CURLOPT_NOSIGNAL, 1L);
        // A client destroyed while a host name is still being looked up (the game closed on a
        // network whose name server does not answer) leaves the lookup's thread behind instead
        // of waiting for it.
        set(easy, CURLOPT_QUICK_EXIT, 1L);
        set(easy, CURLOPT_WRITEFUNCTION, onBody);
        set(easy, CURLOPT_WRITEDATA, transfer.get());
        set(easy, CURLOPT_HEADERFUNCTION, onHeader);
        set(easy, CURLOPT_HEADERDATA, transfer.get());
        for (const std::string& header : r.headers) {
            transfer->requestHeaders = curl->slist_append(transfer->requestHeaders, header.c_str());
        }
        if (transfer->requestHeaders) set(easy, CURLOPT_HTTPHEADER, transfer->requestHeaders);
        set(easy, CURLOPT_ERRORBUFFER, transfer->error);
        set(easy, CURLOPT_PRIVATE, transfer.get());
        if (curl->multi_add_handle(multi, easy) != CURLM_OK) {
            fail(r, "cannot start the transfer");
            return;
        }
        active.push_back(std::move(transfer));
    }

    void finish(CURL* easy, CURLcode result) {
        curl->multi_remove_handle(multi, easy);
        auto it = active.begin();
        while (it != active.end() && (*it)->easy != easy) ++it;
        if (it == active.end()) return;
        Transfer& t = **it;

        HttpResponse response;
        curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.statusCode);
        if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            response.error = "response body larger than " +
                             std::to_string(t.request.maxBodyBytes) + " bytes";
        } else if (result != CURLE_OK) {
            response.error = t.error[0] ? t.error : curl->easy_strerror(result);
        } else if (response.statusCode < 200 || response.statusCode > 299) {
            response.error = "HTTP status " + std::to_string(response.statusCode);
        } else {
            response.succeed = true;
        }
        // A broken transfer's partial body is not worth anything; an HTTP error page is kept.
        if (result == CURLE_OK) {
            response.body = std::move(t.body);
            response.headers = std::move(t.headers);
        }
        deliver(std::move(t.request.onResponse), std::move(response));
        active.erase(it);
    }

    // Without libcurl every request fails, until the client stops.
    void refuseAll() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !incoming.empty(); });
            if (stopping) return;
            std::deque<HttpRequest> refused;
            refused.swap(incoming);
            lock.unlock();
            for (auto& request : refused) fail(request, "HTTP is unavailable");
            lock.lock();
        }
    }

    void run() {
        const Curl* loaded = loadCurl();
        CURLM* made = loaded ? loaded->multi_init() : nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            curl = loaded;
            multi = made;
        }
        if (!multi) {
            refuseAll();
        } else {
            transferAll();
        }
        // Stopped: the requests not started do not answer.
        std::lock_guard<std::mutex> lock(mutex);
        inFlight->fetch_sub(incoming.size());
        incoming.clear();
    }

    // Runs the requests until the client stops; those still in flight then do not answer.
    void transferAll() {
        for (;;) {
            std::deque<HttpRequest> starting;
            std::string trustedPem;
            bool remakeTrust = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) break;
                starting.swap(incoming);
                remakeTrust = trustChanged;
                trustChanged = false;
                if (remakeTrust) trustedPem = extraPem;
            }
            if (remakeTrust) trust = Trust::make(*curl, trustedPem);
            for (auto& request : starting) start(std::move(request));

            int running = 0;
            curl->multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl->multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
            }
            curl->multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& transfer : active) {
            curl->multi_remove_handle(multi, transfer->easy);
            inFlight->fetch_sub(1);
        }
        active.clear();
    }
};

HttpClient::HttpClient(EngineQueue& queue) : impl_(std::make_unique<Impl>(queue, inFlight_)) {}

HttpClient::~HttpClient() = default;

void HttpClient::send(HttpRequest request) {
    inFlight_->fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (!impl_->worker.joinable()) impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
        impl_->incoming.push_back(std::move(request));
        if (impl_->multi) impl_->curl->multi_wakeup(impl_->multi);
    }
    impl_->wake.notify_all();
}

void HttpClient::setExtraCaFile(const std::string& path) {
    std::string extra;
    if (!path.empty() && (!readFileBytes(path, extra) || extra.empty())) {
        log("extra CA file %s cannot be read; trusting the system's authorities only", path.c_str());
        extra.clear();
    }
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->extraPem = std::move(extra);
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
