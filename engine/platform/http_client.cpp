#include "engine/platform/http_client.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#if ENAZO_CURL_AT_RUNTIME
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#endif

#include "engine/core/log.h"
#include "engine/core/scheduler.h"
#include "engine/platform/file_utils.h"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxRedirects = 5;
// Browsers open about six connections to a host; more only repeats handshakes.
// NOTE: requests sent to an https host while a first connection to it is being made wait for
// that one (Impl::opening), so that where the server speaks HTTP/2 they all share one connection
// and one handshake. Not libcurl's CURLOPT_PIPEWAIT: a transfer it holds back starts its connect
// time-out afresh when the first connection fails, so behind a stalled handshake each request
// would wait out a time-out in turn. Here a request waits within its own connect time-out, and
// when the first connection times out those waiting for it fail with it.
constexpr long kMaxConnectionsPerHost = 6;

// The libcurl and OpenSSL calls the client makes, through one table.
#define ENAZO_CURL_CALLS(X)                                                                                        \
    X(curl_global_init) X(curl_easy_init) X(curl_easy_setopt) X(curl_easy_getinfo) X(curl_easy_cleanup)           \
    X(curl_easy_strerror) X(curl_multi_init) X(curl_multi_setopt) X(curl_multi_add_handle)                       \
    X(curl_multi_remove_handle) X(curl_multi_perform) X(curl_multi_poll) X(curl_multi_wakeup)                    \
    X(curl_multi_info_read) X(curl_multi_cleanup) X(curl_share_init) X(curl_share_setopt) X(curl_share_cleanup) \
    X(curl_slist_append) X(curl_slist_free_all) X(curl_url) X(curl_url_set) X(curl_url_get) X(curl_url_cleanup)  \
    X(curl_free) X(curl_version)
#define ENAZO_TLS_CALLS(X)                                                                                 \
    X(X509_STORE_new) X(X509_STORE_up_ref) X(X509_STORE_add_cert) X(X509_STORE_load_file) X(X509_STORE_load_path) \
    X(X509_get_default_cert_file) X(X509_get_default_cert_dir) X(X509_free) X(PEM_read_bio_X509)               \
    X(BIO_new_mem_buf) X(BIO_free) X(ERR_clear_error) X(SSL_CTX_set_cert_store)

struct CurlLibrary {
#define ENAZO_DECLARE_CALL(name) decltype(&::name) name = nullptr;
    ENAZO_CURL_CALLS(ENAZO_DECLARE_CALL)
    ENAZO_TLS_CALLS(ENAZO_DECLARE_CALL)
#undef ENAZO_DECLARE_CALL
    std::string error;  // why libcurl cannot be used; empty when it can
};

#if ENAZO_CURL_AT_RUNTIME
// The game's own libcurl (HTTP and HTTPS alone, cmake/lean_curl.cmake): lib/enazo/libcurl.so.4
// beside the folder of the program or library this code is in (build/bin/enazo and build/tests/*
// take build/lib/enazo/, /usr/games/enazo takes /usr/lib/enazo/).
std::string ownCurlPath() {
    Dl_info info;
    link_map* object = nullptr;
    if (!dladdr1(reinterpret_cast<void*>(&ownCurlPath), &info, reinterpret_cast<void**>(&object),
                 RTLD_DL_LINKMAP) ||
        !object) {
        return std::string();
    }
    std::string path = object->l_name;
    if (path.empty()) {  // the program itself, which the loader names by no path
        char program[4096];
        const ssize_t length = readlink("/proc/self/exe", program, sizeof program);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof program) return std::string();
        path.assign(program, static_cast<size_t>(length));
    }
    const size_t file = path.rfind('/');
    const size_t folder = file == std::string::npos || file == 0 ? std::string::npos : path.rfind('/', file - 1);
    return folder == std::string::npos ? std::string() : path.substr(0, folder) + "/lib/enazo/libcurl.so.4";
}
#endif

// NOTE: libcurl and its libraries cost milliseconds to map and relocate, which a process linked
// against them pays before main(). Loaded here, by the first worker, they cost the launch
// nothing. The game's own build is taken where it is found: it brings four libraries (5.0 MiB
// resident at the top screen, 1.3 ms to load and start) where the system's brings 25 (8.5 MiB,
// 3.7 ms). OpenSSL's calls are taken from the libraries libcurl brought, so the trust store below
// is made by the same OpenSSL that uses it.
const CurlLibrary& curlLibrary() {
    static CurlLibrary library;
    static std::once_flag once;
    std::call_once(once, [] {
        CurlLibrary& l = library;
#if ENAZO_CURL_AT_RUNTIME
        const std::string own = ownCurlPath();
        const bool ownThere = !own.empty() && access(own.c_str(), F_OK) == 0;
        void* handle = ownThere ? dlopen(own.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
        if (ownThere && !handle) {
            const char* why = dlerror();
            log("the game's libcurl %s cannot be loaded (%s); loading the system's", own.c_str(),
                why ? why : "no reason given");
        }
        const std::string which = handle ? "the game's own, " + own : "the system's libcurl.so.4";
        if (!handle) handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            l.error = std::string("libcurl cannot be loaded: ") + (why ? why : "no reason given");
            return;
        }
#define ENAZO_LOOK_UP_CALL(name)                                                 \
    l.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));         \
    if (!l.name && l.error.empty()) l.error = "libcurl lacks " + std::string(#name);
        ENAZO_CURL_CALLS(ENAZO_LOOK_UP_CALL)
        ENAZO_TLS_CALLS(ENAZO_LOOK_UP_CALL)
#undef ENAZO_LOOK_UP_CALL
#else
#define ENAZO_TAKE_CALL(name) l.name = &::name;
        ENAZO_CURL_CALLS(ENAZO_TAKE_CALL)
        ENAZO_TLS_CALLS(ENAZO_TAKE_CALL)
#undef ENAZO_TAKE_CALL
#endif
        if (!l.error.empty()) return;
        if (l.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) l.error = "libcurl cannot start";
#if ENAZO_CURL_AT_RUNTIME
        logDetail("HTTP: %s (%s)", l.curl_version(), which.c_str());
#endif
    });
    return library;
}

std::string envOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// True when one of the directories (a list like PATH's) holds a link named by a subject hash, as
// OpenSSL names them: eight hex digits, a dot, a number ("5ed36f99.0").
bool holdsHashLinks(const std::string& directories) {
    size_t start = 0;
    while (start <= directories.size()) {
        const size_t end = std::min(directories.find(':', start), directories.size());
        if (DIR* dir = opendir(directories.substr(start, end - start).c_str())) {
            bool found = false;
            while (const dirent* entry = found ? nullptr : readdir(dir)) {
                const std::string name = entry->d_name;
                found = name.size() >= 10 && name[8] == '.' &&
                        name.find_first_not_of("0123456789abcdef") == 8 &&
                        name.find_first_not_of("0123456789", 9) == std::string::npos;
            }
            closedir(dir);
            if (found) return true;
        }
        start = end + 1;
    }
    return false;
}

// The authorities TLS connections trust: the system's and the extra CA. The system's are the
// directory of hash links (SSL_CERT_DIR, else OpenSSL's own), whose certificates are read one by
// one as a chain needs them; only where it holds no links, the whole bundle (SSL_CERT_FILE, else
// OpenSSL's own), which costs some 15 ms to read.
// NOTE: each store is made once per process and kept; a client made anew (the director's reset)
// takes the same one. Returns nullptr when no store can be made.
X509_STORE* trustStore(const CurlLibrary& l, const std::string& extraPem) {
    static std::mutex mutex;
    // Never destroyed: the stores live as long as the process, and connections may hold them.
    static auto& stores = *new std::map<std::string, X509_STORE*>;
    std::string directory = envOrEmpty("SSL_CERT_DIR");
    std::string bundle = envOrEmpty("SSL_CERT_FILE");
    const std::string key = directory + '\n' + bundle + '\n' + extraPem;
    std::lock_guard<std::mutex> lock(mutex);
    X509_STORE*& store = stores[key];
    if (store) return store;
    store = l.X509_STORE_new();
    if (!store) return nullptr;
#ifdef __ANDROID__
    if (directory.empty()) directory = "/system/etc/security/cacerts";
#endif
    if (directory.empty()) directory = l.X509_get_default_cert_dir();
    if (bundle.empty()) bundle = l.X509_get_default_cert_file();
    if (holdsHashLinks(directory)) {
        l.X509_STORE_load_path(store, directory.c_str());
    } else {
        l.X509_STORE_load_file(store, bundle.c_str());
    }
    if (!extraPem.empty()) {
        BIO* bio = l.BIO_new_mem_buf(extraPem.data(), static_cast<int>(extraPem.size()));
        while (X509* certificate = bio ? l.PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr) {
            l.X509_STORE_add_cert(store, certificate);
            l.X509_free(certificate);
        }
        if (bio) l.BIO_free(bio);
    }
    l.ERR_clear_error();  // the end of the PEM text, an absent bundle: nothing a connection should see
    return store;
}

// Why a URL is not fetched, or empty: only http and https, no user name or password in it, and
// never from https down to http. `url` comes back in the form libcurl sends (spaces and letters
// beyond ASCII escaped). NOTE: the reason goes to the log, so it never repeats a password.
std::string urlFault(const CurlLibrary& l, std::string& url, bool fromSecure, bool& secure) {
    CURLU* parsed = l.curl_url();
    if (!parsed) return "out of memory";
    std::string fault;
    char* scheme = nullptr;
    char* user = nullptr;
    char* password = nullptr;
    char* normal = nullptr;
    char* host = nullptr;
    if (l.curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_URLENCODE | CURLU_NON_SUPPORT_SCHEME) !=
            CURLUE_OK ||
        l.curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
        l.curl_url_get(parsed, CURLUPART_URL, &normal, 0) != CURLUE_OK) {
        fault = "not a URL";
    } else if (std::strcmp(scheme, "http") != 0 && std::strcmp(scheme, "https") != 0) {
        fault = "not an http or https URL";
    } else if (l.curl_url_get(parsed, CURLUPART_USER, &user, 0) == CURLUE_OK ||
               l.curl_url_get(parsed, CURLUPART_PASSWORD, &password, 0) == CURLUE_OK) {
        l.curl_url_get(parsed, CURLUPART_HOST, &host, 0);
        fault = "a URL holding a user name or password is not fetched";
        url = host ? host : "";
    } else {
        secure = std::strcmp(scheme, "https") == 0;
        if (fromSecure && !secure) fault = "redirected from https to http";
        url = normal;
    }
    for (char* part : {scheme, user, password, normal, host}) {
        if (part) l.curl_free(part);
    }
    l.curl_url_cleanup(parsed);
    return fault.empty() ? fault : fault + ": " + url.substr(0, 200);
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

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Zero and negative settings mean the default.
long secondsOr(long seconds, long otherwise) { return seconds > 0 ? seconds : otherwise; }

// One GET on the worker, through its redirects: its easy handle and the answer so far.
struct Transfer {
    HttpRequest request;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string url;  // of the present hop
    bool secure = false;
    int redirects = 0;
    Clock::time_point deadline;  // of the whole request, over every hop
    HttpResponse response;       // headers and body of the present hop
    bool tooLarge = false;
    std::shared_ptr<const std::string> extraPem;  // the extra CA its TLS connections trust
    std::string proxy;                            // as setProxy gave it when the request started
    // The https origin of the present hop (with the proxy) whose connection it may wait for, or
    // empty: it never waits (plain http, or a libcurl that cannot say when a connection is made).
    std::string origin;
    bool connected = false;  // the present hop has its connection (libcurl's pre-request call)
    bool waiting = false;    // held back until another hop's connection to the origin is made
    bool canWait = false;    // libcurl says when a connection is made (7.80 and later)
    Clock::time_point connectDeadline;  // of the present hop's connection
    char errorText[CURL_ERROR_SIZE] = {};
};

// A request's time-outs in seconds: its own, or libcurl's usual connect and a minute in all.
long connectSeconds(const Transfer& t) { return secondsOr(t.request.connectTimeoutSeconds, 30); }
long requestSeconds(const Transfer& t) { return secondsOr(t.request.timeoutSeconds, 60); }

int onConnected(void* userData, char*, char*, int, int) {
    static_cast<Transfer*>(userData)->connected = true;
    return CURL_PREREQFUNC_OK;
}

// "https://host:port" of a URL in the form libcurl sends.
std::string originOf(const std::string& url) {
    const size_t host = url.find("://");
    return host == std::string::npos ? url : url.substr(0, url.find('/', host + 3));
}

size_t onBody(char* data, size_t, size_t size, void* userData) {
    auto& t = *static_cast<Transfer*>(userData);
    if (size > t.request.maxBodyBytes - std::min(t.response.body.size(), t.request.maxBodyBytes)) {
        t.tooLarge = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    t.response.body.append(data, size);
    return size;
}

// Header lines of every answer of a hop come here; a status line starts an answer afresh, so
// what is kept is the final one's (after 1xx answers).
size_t onHeader(char* data, size_t, size_t size, void* userData) {
    auto& headers = static_cast<Transfer*>(userData)->response.headers;
    const std::string line(data, size);
    if (line.empty()) return size;
    if (line.rfind("HTTP/", 0) == 0) {
        headers.clear();
    } else if ((line[0] == ' ' || line[0] == '\t') && !headers.empty()) {
        const std::string more = trimmed(line);  // a folded line continues the header before it
        if (!more.empty()) headers.back().second += " " + more;
    } else if (const size_t colon = line.find(':'); colon != std::string::npos && colon > 0) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        headers.emplace_back(std::move(name), trimmed(line.substr(colon + 1)));
    }
    return size;
}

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
    std::shared_ptr<std::atomic<size_t>> inFlight;

    std::mutex mutex;  // guards everything up to `worker`
    std::deque<HttpRequest> incoming;
    // The extra CA's text (empty: none), shared with the transfers started while it holds.
    std::shared_ptr<const std::string> extraPem = std::make_shared<const std::string>();
    std::string proxy;     // as setProxy was given it
    bool holding = false;
    std::vector<std::function<void()>> held;  // answers kept back while holding
    bool stopping = false;
    CURLM* multi = nullptr;  // set by the worker while it runs, for waking it
    // Started by the first request, so that a client that never sends (the director makes one
    // anew at every reset) costs no thread, and libcurl is loaded only when a request needs it.
    std::thread worker;
    std::condition_variable woken;  // wakes a worker without libcurl, which has no multi to poll

    // Worker thread only.
    const CurlLibrary* curl = nullptr;
    CURLSH* share = nullptr;
    std::shared_ptr<const std::string> trustedPem;  // what the multi's connections were verified with
    std::list<std::unique_ptr<Transfer>> active;
    std::map<std::string, Transfer*> opening;    // origin -> the hop making its connection
    struct Stall {
        std::string error;  // of the hop whose connection timed out
        long seconds;       // its connect time-out
    };
    std::map<std::string, Stall> stalled;        // origins whose connection timed out
    std::set<std::string> singleUse;             // origins whose server answered in HTTP/1
    std::set<std::string> reopening;             // origins whose connection failed, for another

    Impl(EngineQueue& q, std::shared_ptr<std::atomic<size_t>> counter) : queue(q), inFlight(std::move(counter)) {}

    ~Impl() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            if (multi) curlLibrary().curl_multi_wakeup(multi);
        }
        woken.notify_all();
        if (worker.joinable()) worker.join();
        inFlight->fetch_sub(held.size());  // answers held back are dropped with the client
    }

    void wake() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (multi) curlLibrary().curl_multi_wakeup(multi);
        }
        woken.notify_all();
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
    void fail(Transfer& t, const std::string& error, long status = 0) {
        HttpResponse response;
        response.error = error;
        response.statusCode = status;
        deliver(std::move(t.request.onResponse), std::move(response));
    }

    // Each new TLS connection (to a server or an HTTPS proxy) takes the transfer's store.
    static CURLcode onSslContext(CURL*, void* context, void* userData) {
        const auto& t = *static_cast<Transfer*>(userData);
        const CurlLibrary& l = curlLibrary();
        X509_STORE* trust = trustStore(l, *t.extraPem);
        if (!trust || l.X509_STORE_up_ref(trust) != 1) return CURLE_SSL_CACERT_BADFILE;
        l.SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(context), trust);
        return CURLE_OK;
    }

    // The options of a request that hold over all its hops.
    void configure(Transfer& t, const std::string& proxySetting) {
        const CurlLibrary& l = *curl;
        CURL* e = t.easy;
        l.curl_easy_setopt(e, CURLOPT_SHARE, share);
        l.curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // A host name still being looked up is left to its thread when the client goes.
        l.curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
        l.curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        l.curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);  // followed here, each hop checked
        // gzip alone: every server speaks it and makes it on the fly in well under a millisecond for
        // a document; brotli, which some servers then prefer, took 18 ms to make for a 25 KB one.
        l.curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip");
        l.curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        l.curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        l.curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        // The store is ours (trustStore); libcurl is to read no bundle of its own, nor keep the
        // store of its first connection in place of the one each connection is given.
        l.curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        for (CURLoption o : {CURLOPT_CAINFO, CURLOPT_CAPATH, CURLOPT_PROXY_CAINFO, CURLOPT_PROXY_CAPATH}) {
            l.curl_easy_setopt(e, o, static_cast<char*>(nullptr));
        }
        l.curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &Impl::onSslContext);
        l.curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &t);
        if (proxySetting == "none") {
            l.curl_easy_setopt(e, CURLOPT_PROXY, "");
        } else if (!proxySetting.empty()) {
            l.curl_easy_setopt(e, CURLOPT_PROXY, proxySetting.c_str());
        }
        l.curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.request.maxBodyBytes));
        l.curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
        l.curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        l.curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
        l.curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        l.curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
        t.proxy = proxySetting;
        t.canWait = l.curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &onConnected) == CURLE_OK &&
                    l.curl_easy_setopt(e, CURLOPT_PREREQDATA, &t) == CURLE_OK;
        for (const std::string& header : t.request.headers) t.headers = l.curl_slist_append(t.headers, header.c_str());
        l.curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    }

    // Starts the transfer's present hop; false when it failed at once (its answer delivered).
    bool startHop(Transfer& t) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t.deadline - Clock::now()).count();
        if (left <= 0) {
            fail(t, "timed out after " + std::to_string(requestSeconds(t)) + " s");
            return false;
        }
        t.response = HttpResponse();
        t.errorText[0] = '\0';
        curl->curl_easy_setopt(t.easy, CURLOPT_URL, t.url.c_str());
        t.connectDeadline = std::min(t.deadline, Clock::now() + std::chrono::seconds(
                                                                   connectSeconds(t)));
        t.connected = false;
        t.origin = t.secure && t.canWait ? t.proxy + ' ' + originOf(t.url) : std::string();
        if (!t.origin.empty() && !singleUse.count(t.origin) && !opening.emplace(t.origin, &t).second) {
            t.waiting = true;
            return true;
        }
        return connect(t);
    }

    // Hands the present hop to libcurl, within what is left of its time-outs.
    bool connect(Transfer& t) {
        t.waiting = false;
        const auto now = Clock::now();
        for (const auto& [option, until] : {std::make_pair(CURLOPT_TIMEOUT_MS, t.deadline),
                                            std::make_pair(CURLOPT_CONNECTTIMEOUT_MS, t.connectDeadline)}) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
            curl->curl_easy_setopt(t.easy, option, static_cast<long>(std::max<long long>(left, 1)));
        }
        if (curl->curl_multi_add_handle(multi, t.easy) != CURLM_OK) {
            endOpening(t, CURLE_FAILED_INIT);
            fail(t, "the request cannot be started");
            return false;
        }
        return true;
    }

    // A hop has ended: when it was making its origin's connection, those waiting for it go on
    // (settleWaiting), one of them making the next connection where this one was not made; where
    // it timed out, those allowed no longer to connect fail with it.
    void endOpening(Transfer& t, CURLcode result) {
        const auto found = opening.find(t.origin);
        if (found == opening.end() || found->second != &t) return;
        opening.erase(found);
        if (t.connected) return;
        reopening.insert(t.origin);
        if (result == CURLE_OPERATION_TIMEDOUT) {
            stalled[t.origin] = {errorOf(t, result), connectSeconds(t)};
        }
    }

    // Starts the waiting hops whose origin now has a connection (all at once: over HTTP/2 they
    // share it) or none in the making, and fails those whose connection timed out or whose own
    // connect time-out has passed.
    void settleWaiting() {
        for (auto it = opening.begin(); it != opening.end();) {
            it = it->second->connected ? opening.erase(it) : std::next(it);
        }
        const auto now = Clock::now();
        for (auto it = active.begin(); it != active.end();) {
            Transfer& t = **it;
            bool ended = false;
            if (t.waiting) {
                const auto stall = stalled.find(t.origin);
                if (stall != stalled.end() && connectSeconds(t) <= stall->second.seconds) {
                    fail(t, stall->second.error);
                    ended = true;
                } else if (opening.count(t.origin) == 0) {
                    if (reopening.erase(t.origin) > 0) opening.emplace(t.origin, &t);
                    ended = !connect(t);
                } else if (now >= t.connectDeadline) {
                    fail(t, "timed out (no connection to " + originOf(t.url) + " within " +
                                std::to_string(connectSeconds(t)) + " s)");
                    ended = true;
                }
            }
            if (ended) {
                release(t);
                it = active.erase(it);
            } else {
                ++it;
            }
        }
        stalled.clear();
        reopening.clear();
    }

    // How long the worker may sleep before a waiting hop's connect time-out passes, in ms.
    int sleepMs() const {
        auto until = Clock::now() + std::chrono::seconds(1);
        for (const auto& t : active) {
            if (t->waiting) until = std::min(until, t->connectDeadline);
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        return static_cast<int>(std::max<long long>(ms + 1, 0));  // + 1: not woken a moment early
    }

    // Starts a request; false when it failed at once.
    bool begin(Transfer& t, const std::string& proxySetting) {
        if (!curl->error.empty()) {
            fail(t, curl->error);
            return false;
        }
        t.url = t.request.url;
        const std::string fault = urlFault(*curl, t.url, false, t.secure);
        if (!fault.empty()) {
            fail(t, fault);
            return false;
        }
        const std::string badHeader = headerFault(t.request.headers);
        if (!badHeader.empty()) {
            fail(t, badHeader);
            return false;
        }
        t.easy = curl->curl_easy_init();
        if (!t.easy) {
            fail(t, "out of memory");
            return false;
        }
        configure(t, proxySetting);
        t.deadline = Clock::now() + std::chrono::seconds(requestSeconds(t));
        return startHop(t);
    }

    // What a transfer that libcurl ended with `result` says went wrong.
    std::string errorOf(const Transfer& t, CURLcode result) const {
        if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            return "the body is larger than " + std::to_string(t.request.maxBodyBytes) + " bytes";
        }
        const std::string said = t.errorText[0] ? t.errorText : curl->curl_easy_strerror(result);
        return result == CURLE_OPERATION_TIMEDOUT ? "timed out (" + said + ")" : said;
    }

    // A hop has ended: follows a redirect (true: the transfer goes on) or hands the answer over.
    bool finished(Transfer& t, CURLcode result) {
        curl->curl_multi_remove_handle(multi, t.easy);
        endOpening(t, result);
        long version = 0;
        // A server that answered in HTTP/1 shares no connection: requests to it never wait again.
        if (result == CURLE_OK && !t.origin.empty() &&
            curl->curl_easy_getinfo(t.easy, CURLINFO_HTTP_VERSION, &version) == CURLE_OK &&
            version != CURL_HTTP_VERSION_2_0 && version != CURL_HTTP_VERSION_3) {
            singleUse.insert(t.origin);
        }
        long status = 0;
        curl->curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        if (result != CURLE_OK) {
            fail(t, errorOf(t, result), status);
            return false;
        }
        char* location = nullptr;
        curl->curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
        const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (redirect && location) {
            if (t.redirects >= kMaxRedirects) {
                fail(t, "more than " + std::to_string(kMaxRedirects) + " redirects", status);
                return false;
            }
            std::string next = location;
            const std::string fault = urlFault(*curl, next, t.secure, t.secure);
            if (!fault.empty()) {
                fail(t, fault, status);
                return false;
            }
            ++t.redirects;
            t.url = next;
            return startHop(t);
        }
        t.response.statusCode = status;
        t.response.succeed = status >= 200 && status <= 299;
        if (!t.response.succeed) t.response.error = "HTTP status " + std::to_string(status);
        deliver(std::move(t.request.onResponse), std::move(t.response));
        return false;
    }

    void release(Transfer& t) {
        if (t.easy) {
            curl->curl_multi_remove_handle(multi, t.easy);
            curl->curl_easy_cleanup(t.easy);
        }
        if (t.headers) curl->curl_slist_free_all(t.headers);
    }

    // The multi handle and what its transfers share: connections, TLS sessions, looked-up names.
    void openMulti() {
        share = curl->curl_share_init();
        if (share) {
            curl->curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
            curl->curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        }
        CURLM* made = curl->curl_multi_init();
        if (made) curl->curl_multi_setopt(made, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
        std::lock_guard<std::mutex> lock(mutex);
        multi = made;
    }

    void closeMulti() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (multi) curl->curl_multi_cleanup(multi);
            multi = nullptr;
        }
        if (share) curl->curl_share_cleanup(share);
        share = nullptr;
    }

    // Starts the requests sent since the last turn.
    void startIncoming() {
        std::deque<HttpRequest> starting;
        std::string proxySetting;
        std::shared_ptr<const std::string> pem;
        bool trustChanged = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // NOTE: libcurl would reuse a connection, or resume a TLS session, that was verified
            // against the authorities trusted before; after a change, requests wait for those
            // in flight and start over new connections.
            trustChanged = trustedPem && extraPem != trustedPem;
            if (trustChanged && !active.empty()) return;
            starting.swap(incoming);
            proxySetting = proxy;
            pem = trustedPem = extraPem;
        }
        if (trustChanged && multi) {
            closeMulti();
            openMulti();
        }
        if (starting.empty()) return;
        for (auto& request : starting) {
            auto transfer = std::make_unique<Transfer>();
            transfer->request = std::move(request);
            transfer->extraPem = pem;
            if (begin(*transfer, proxySetting)) {
                active.push_back(std::move(transfer));
            } else {
                release(*transfer);
            }
        }
    }

    // Hands over the hops libcurl has ended.
    void collectFinished() {
        int left = 0;
        while (CURLMsg* message = curl->curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            const auto it = std::find_if(active.begin(), active.end(),
                                         [&](const auto& t) { return t->easy == message->easy_handle; });
            if (it == active.end()) continue;
            // NOTE: `message` is libcurl's until the handle is removed; its result is read first.
            const CURLcode result = message->data.result;
            if (!finished(**it, result)) {
                release(**it);
                active.erase(it);
            }
        }
    }

    // Runs the requests until the client stops; those still in flight then do not answer.
    void run() {
        curl = &curlLibrary();
        if (curl->error.empty()) openMulti();
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) break;
            }
            if (!multi) {
                // Without libcurl each request fails at once, with the reason.
                startIncoming();
                std::unique_lock<std::mutex> lock(mutex);
                woken.wait(lock, [this] { return stopping || !incoming.empty(); });
                continue;
            }
            startIncoming();
            int running = 0;
            curl->curl_multi_perform(multi, &running);
            collectFinished();
            settleWaiting();
            curl->curl_multi_poll(multi, nullptr, 0, sleepMs(), nullptr);
        }
        // Stopped: the requests not started or still in flight do not answer.
        for (auto& t : active) release(*t);
        {
            std::lock_guard<std::mutex> lock(mutex);
            inFlight->fetch_sub(incoming.size() + active.size());
            incoming.clear();
        }
        active.clear();
        closeMulti();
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
    }
    impl_->wake();
}

void HttpClient::setExtraCaFile(const std::string& path) {
    std::string extra;
    if (!path.empty() && (!readFileBytes(path, extra) || extra.empty())) {
        log("extra CA file %s cannot be read; trusting the system's authorities only", path.c_str());
        extra.clear();
    }
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->extraPem = std::make_shared<const std::string>(std::move(extra));
}

void HttpClient::setProxy(const std::string& proxy) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->proxy = proxy;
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
