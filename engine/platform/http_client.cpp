#include "engine/platform/http_client.h"

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cctype>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/scheduler.h"
#include "engine/platform/file_utils.h"

namespace engine {

namespace {

constexpr const char* kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The CA bundle libcurl was built to trust, or Debian's when it does not say.
std::string systemCaBundle() {
    std::string path = kSystemCaBundle;
    if (CURL* probe = curl_easy_init()) {
        char* built = nullptr;
        if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &built) == CURLE_OK && built) path = built;
        curl_easy_cleanup(probe);
    }
    return path;
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The authorities trusted when an extra CA is given: the system bundle and that CA, parsed
// into one OpenSSL store the first time a transfer needs it and shared by every handshake
// after, rather than handing libcurl the whole bundle as text to parse for each request.
class TrustedAuthorities {
public:
    explicit TrustedAuthorities(std::string extraPem) : extraPem_(std::move(extraPem)) {}
    ~TrustedAuthorities() {
        if (store_) X509_STORE_free(store_);
    }
    TrustedAuthorities(const TrustedAuthorities&) = delete;
    TrustedAuthorities& operator=(const TrustedAuthorities&) = delete;

    // The store (worker thread only); nullptr when it cannot be made.
    X509_STORE* store() {
        if (!built_) {
            built_ = true;
            build();
        }
        return store_;
    }

    // Installs the store in the TLS context libcurl made for a connection.
    // Returns an error, which ends the transfer, when there is no store.
    static CURLcode install(CURL*, void* sslContext, void* store) {
        if (!store) return CURLE_SSL_CACERT_BADFILE;
        SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<X509_STORE*>(store));
        return CURLE_OK;
    }

private:
    void build() {
        std::string pem;
        readFileBytes(systemCaBundle(), pem);
        if (!pem.empty() && pem.back() != '\n') pem += '\n';
        pem += extraPem_;
        X509_STORE* store = X509_STORE_new();
        BIO* bio = store ? BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())) : nullptr;
        int added = 0;
        while (bio) {
            X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
            if (!cert) break;
            if (X509_STORE_add_cert(store, cert) == 1) ++added;
            X509_free(cert);
        }
        if (bio) BIO_free(bio);
        if (added == 0) {
            log("no certificate authority could be read; secure requests fail");
            if (store) X509_STORE_free(store);
            return;
        }
        store_ = store;
    }

    std::string extraPem_;
    bool built_ = false;
    X509_STORE* store_ = nullptr;
};

// One GET on the worker: the request, what came back so far, and libcurl's handle.
struct Transfer {
    HttpRequest request;
    std::shared_ptr<TrustedAuthorities> trust;  // outlives the handle that uses its store
    CURL* easy = nullptr;
    curl_slist* requestHeaders = nullptr;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool tooLarge = false;
    char error[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(requestHeaders);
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
    CURLM* multi = nullptr;

    std::mutex mutex;  // guards incoming, trust and stopping
    std::deque<HttpRequest> incoming;
    // Trusted instead of libcurl's own bundle (the system's plus the extra CA); null when
    // libcurl's own bundle is enough.
    std::shared_ptr<TrustedAuthorities> trust;
    bool stopping = false;

    std::list<std::unique_ptr<Transfer>> active;  // worker thread only
    std::thread worker;

    Impl(EngineQueue& q, std::shared_ptr<std::atomic<size_t>> counter)
        : queue(q), inFlight(std::move(counter)) {
        initCurlOnce();
        multi = curl_multi_init();
        if (multi) worker = std::thread([this] { run(); });
    }

    ~Impl() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        if (multi) {
            curl_multi_wakeup(multi);
            if (worker.joinable()) worker.join();
            curl_multi_cleanup(multi);
        }
    }

    void deliver(std::function<void(const HttpResponse&)> handler, HttpResponse response) {
        queue.post([handler = std::move(handler), response = std::move(response),
                    counter = inFlight] {
            if (handler) handler(response);
            counter->fetch_sub(1);
        });
    }

    void fail(HttpRequest& request, const std::string& error) {
        HttpResponse response;
        response.error = error;
        deliver(std::move(request.onResponse), std::move(response));
    }

    void start(HttpRequest request, const std::shared_ptr<TrustedAuthorities>& trust) {
        auto transfer = std::make_unique<Transfer>();
        transfer->request = std::move(request);
        HttpRequest& r = transfer->request;
        CURL* easy = curl_easy_init();
        if (!easy) {
            fail(r, "cannot create a transfer");
            return;
        }
        transfer->easy = easy;
        const long connectTimeout = r.connectTimeoutSeconds > 0 ? r.connectTimeoutSeconds : 30;
        const long timeout = r.timeoutSeconds > 0 ? r.timeoutSeconds : 60;
        curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        // A page fetched over https must not be redirected to plain http.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                         startsWith(r.url, "https:") ? "https" : "http,https");
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (trust) {
            transfer->trust = trust;
            // NOTE: without a store nothing is trusted: the handshake fails, never unverified.
            curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
            curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &TrustedAuthorities::install);
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, trust->store());
        }
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, connectTimeout);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, timeout);
        if (r.maxBodyBytes > 0) {
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                             static_cast<curl_off_t>(r.maxBodyBytes));
        }
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        for (const std::string& header : r.headers) {
            transfer->requestHeaders = curl_slist_append(transfer->requestHeaders, header.c_str());
        }
        if (transfer->requestHeaders) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->requestHeaders);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            fail(r, "cannot start the transfer");
            return;
        }
        active.push_back(std::move(transfer));
    }

    void finish(CURL* easy, CURLcode result) {
        curl_multi_remove_handle(multi, easy);
        auto it = active.begin();
        while (it != active.end() && (*it)->easy != easy) ++it;
        if (it == active.end()) return;
        Transfer& t = **it;

        HttpResponse response;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.statusCode);
        if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            response.error = "response body larger than " +
                             std::to_string(t.request.maxBodyBytes) + " bytes";
        } else if (result != CURLE_OK) {
            response.error = t.error[0] ? t.error : curl_easy_strerror(result);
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

    void run() {
        for (;;) {
            std::deque<HttpRequest> starting;
            std::shared_ptr<TrustedAuthorities> trusted;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) break;
                starting.swap(incoming);
                trusted = trust;
            }
            for (auto& request : starting) start(std::move(request), trusted);

            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
            }
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Aborted: neither the transfers in flight nor those not started answer.
        for (auto& transfer : active) {
            curl_multi_remove_handle(multi, transfer->easy);
            inFlight->fetch_sub(1);
        }
        active.clear();
        std::lock_guard<std::mutex> lock(mutex);
        inFlight->fetch_sub(incoming.size());
        incoming.clear();
    }
};

HttpClient::HttpClient(EngineQueue& queue) : impl_(std::make_unique<Impl>(queue, inFlight_)) {}

HttpClient::~HttpClient() = default;

void HttpClient::send(HttpRequest request) {
    inFlight_->fetch_add(1);
    if (!impl_->multi) {
        impl_->fail(request, "HTTP is unavailable");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->incoming.push_back(std::move(request));
    }
    curl_multi_wakeup(impl_->multi);
}

void HttpClient::setExtraCaFile(const std::string& path) {
    std::shared_ptr<TrustedAuthorities> trusted;
    if (!path.empty()) {
        std::string extra;
        if (!readFileBytes(path, extra) || extra.empty()) {
            log("extra CA file %s cannot be read; trusting the system bundle only", path.c_str());
        } else {
            trusted = std::make_shared<TrustedAuthorities>(std::move(extra));
        }
    }
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->trust = std::move(trusted);
}

}  // namespace engine
