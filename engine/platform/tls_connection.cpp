/*
 * Runs the client's end of TLS over a socket the caller owns, with mbedTLS doing the protocol.
 * TlsTrust prepares the random generator, the settings and the chain of authorities; each
 * TlsConnection builds its context on those settings and shares ownership of them. The caller
 * repeats handshake() until it gives Ok before using write() and read(), because mbedTLS would
 * otherwise run the handshake inside those calls, without the mutex that guards the shared
 * authorities. Results of the socket callbacks come back through mbedTLS and are turned into Io
 * values.
 */
#include "engine/platform/tls_connection.h"

#include <arpa/inet.h>
#include <mbedtls/asn1.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/oid.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <sys/socket.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "engine/core/log.h"

namespace engine {

namespace {

std::string mbedtlsError(int code) {
    char text[160];
    mbedtls_strerror(code, text, sizeof text);
    return text;
}

// A link that a directory of authorities names by subject hash: eight hex digits, a dot, a number.
bool isHashLinkName(const std::string& name) {
    // Ten characters is the shortest possible name: "0a1b2c3d.0" passes, while "0A1B2C3D.0" fails
    // because capitals are refused below.
    if (name.size() < 10 || name[8] != '.') return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (i < 8 ? !std::isxdigit(c) || std::isupper(c) : i > 8 && !std::isdigit(c)) return false;
    }
    return true;
}

// Parses the certificates each hash link of `directory` names; the number parsed.
int parseHashLinks(mbedtls_x509_crt& chain, const std::string& directory) {
    int parsed = 0;
    std::error_code ec;
    // The error_code forms keep a missing or unreadable directory from throwing: the loop ends and
    // the count so far stands.
    for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isHashLinkName(it->path().filename().string())) continue;
        // A positive result means that some certificates in the file were skipped but others
        // parsed, so it counts too. The count is of files, not certificates.
        if (mbedtls_x509_crt_parse_file(&chain, it->path().c_str()) >= 0) ++parsed;
    }
    return parsed;
}

// The system's authorities, parsed once for every client of the process.
// NOTE: verifying a server with them caches values in the authorities' keys (RSA blinding,
// elliptic-curve tables), so a handshake holds handshakeMutex() while it may verify.
struct SystemAuthorities {
    std::string source;  // what they were read from, so that a changed environment reads anew
    mbedtls_x509_crt chain;
    bool empty = true;

    SystemAuthorities() { mbedtls_x509_crt_init(&chain); }
    ~SystemAuthorities() { mbedtls_x509_crt_free(&chain); }
    // The chain owns its list, and other chains link to its address, so it must be neither copied
    // nor moved.
    SystemAuthorities(const SystemAuthorities&) = delete;
    SystemAuthorities& operator=(const SystemAuthorities&) = delete;
};

#ifdef __ANDROID__
constexpr char kSystemDirectory[] = "/system/etc/security/cacerts";
#else
constexpr char kSystemDirectory[] = "/etc/ssl/certs";
#endif

// One mutex for the whole process, because clients on different threads verify against the same
// cached authorities.
std::mutex& handshakeMutex() {
    static std::mutex mutex;
    return mutex;
}

// An unset variable and an empty one both give an empty string.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::shared_ptr<const SystemAuthorities> systemAuthorities() {
    static std::mutex mutex;
    static std::shared_ptr<const SystemAuthorities> cached;
    const std::string directory = environment("SSL_CERT_DIR");
    const std::string bundle = environment("SSL_CERT_FILE");
    // The newline keeps the two parts apart: "/a" with "/b" must not look like "/a/b" with
    // nothing.
    const std::string source = directory + '\n' + bundle;
    std::lock_guard<std::mutex> lock(mutex);
    // When the variables change, the cache moves on to a new set; clients of the old one keep it
    // alive through their shared_ptr.
    if (cached && cached->source == source) return cached;
    auto made = std::make_shared<SystemAuthorities>();
    made->source = source;
    mbedtls_x509_crt& chain = made->chain;
    int parsed = directory.empty() ? 0 : parseHashLinks(chain, directory);
    if (parsed == 0) {
        const std::string file = bundle.empty() ? "/etc/ssl/certs/ca-certificates.crt" : bundle;
        parsed = mbedtls_x509_crt_parse_file(&chain, file.c_str()) >= 0 ? 1 : 0;
    }
    // Tried only when neither variable is set. A directory that yields nothing, with no bundle
    // named, still falls back to the default bundle above, but not to this directory.
    if (parsed == 0 && directory.empty() && bundle.empty()) parsed = parseHashLinks(chain, kSystemDirectory);
    made->empty = parsed == 0;
    if (made->empty) log("TLS: no system certificate authorities found");
    // An empty result is cached as well, so the search and its log line are not repeated until the
    // variables change.
    cached = std::move(made);
    return cached;
}

// The IP address `address` (4 or 16 bytes) among the certificate's subject alternative names.
// NOTE: mbedTLS checks only names, and lists no IP addresses, so the extension is read here.
bool certificateNamesAddress(const mbedtls_x509_crt& certificate, const std::string& address) {
    // Walks the raw DER of the extensions. Each mbedtls_asn1_get_tag() checks a tag and its length
    // against the given end and leaves p at the content. Malformed data returns false, which
    // counts as the address not being named.
    unsigned char* p = certificate.v3_ext.p;
    if (!p || certificate.v3_ext.len == 0) return false;
    unsigned char* end = p + certificate.v3_ext.len;
    size_t len = 0;
    // The list may still be wrapped in its explicit [3] tag; peeling that off brings both forms to
    // the SEQUENCE expected next.
    if (*p == (MBEDTLS_ASN1_CONTEXT_SPECIFIC | MBEDTLS_ASN1_CONSTRUCTED | 3)) {
        if (mbedtls_asn1_get_tag(&p, end, &len, *p) != 0) return false;
        end = p + len;
    }
    if (mbedtls_asn1_get_tag(&p, end, &len, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) != 0) return false;
    end = p + len;
    while (p < end) {
        if (mbedtls_asn1_get_tag(&p, end, &len, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) != 0) return false;
        // An extension is an OID, an optional critical flag and an OCTET STRING with the value.
        unsigned char* const extensionEnd = p + len;
        mbedtls_asn1_buf oid;
        if (mbedtls_asn1_get_tag(&p, extensionEnd, &oid.len, MBEDTLS_ASN1_OID) != 0) return false;
        oid.p = p;
        p += oid.len;
        int critical = 0;
        // When the flag is absent, p does not move, so the result can be ignored.
        mbedtls_asn1_get_bool(&p, extensionEnd, &critical);  // optional
        if (mbedtls_asn1_get_tag(&p, extensionEnd, &len, MBEDTLS_ASN1_OCTET_STRING) != 0) return false;
        if (MBEDTLS_OID_CMP(MBEDTLS_OID_SUBJECT_ALT_NAME, &oid) == 0) {
            unsigned char* const namesEnd = p + len;
            if (mbedtls_asn1_get_tag(&p, namesEnd, &len, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) != 0) {
                return false;
            }
            while (p < namesEnd) {
                const unsigned char tag = *p++;
                if (mbedtls_asn1_get_len(&p, namesEnd, &len) != 0) return false;
                // Tag 7 marks an IP address, so an IPv4 entry is the bytes 87 04 and four more.
                // Comparing lengths first keeps an IPv4 address from matching the start of an IPv6
                // one, and memcmp within both buffers.
                if (tag == (MBEDTLS_ASN1_CONTEXT_SPECIFIC | 7) && len == address.size() &&
                    std::memcmp(p, address.data(), len) == 0) {
                    return true;
                }
                p += len;
            }
            return false;
        }
        // Jumps by the extension's own length, whatever its value held.
        p = extensionEnd;
    }
    return false;
}

int sendOn(void* context, const unsigned char* data, size_t size) {
    const int fd = *static_cast<int*>(context);
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // ends the process by default.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n >= 0) return static_cast<int>(n);
    // These codes tell mbedTLS to keep its state so that the same call can be resumed; an
    // interrupted call is simply retried that way.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return MBEDTLS_ERR_SSL_WANT_WRITE;
    return errno == ECONNRESET || errno == EPIPE ? MBEDTLS_ERR_NET_CONN_RESET : MBEDTLS_ERR_NET_SEND_FAILED;
}

int receiveOn(void* context, unsigned char* buffer, size_t size) {
    const int fd = *static_cast<int*>(context);
    const ssize_t n = ::recv(fd, buffer, size, 0);
    // Zero, the peer's end of stream, is passed on as it is; mbedTLS turns it into
    // MBEDTLS_ERR_SSL_CONN_EOF, which read() reports as Closed.
    if (n >= 0) return static_cast<int>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return MBEDTLS_ERR_SSL_WANT_READ;
    return errno == ECONNRESET ? MBEDTLS_ERR_NET_CONN_RESET : MBEDTLS_ERR_NET_RECV_FAILED;
}

}  // namespace

struct TlsTrust::Impl {
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context random;
    mbedtls_ssl_config config;
    mbedtls_x509_crt extra;  // its last certificate leads on to the system's while in use
    // Shared ownership keeps the chain alive while config or extra points into it.
    std::shared_ptr<const SystemAuthorities> system;

    Impl() {
        mbedtls_entropy_init(&entropy);
        mbedtls_ctr_drbg_init(&random);
        mbedtls_ssl_config_init(&config);
        mbedtls_x509_crt_init(&extra);
    }
    ~Impl() {
        // The system's authorities belong to every client: unlink them before freeing the extra CA.
        for (mbedtls_x509_crt* c = &extra; c; c = c->next) {
            // Cuts only the link into the shared chain, which also ends the loop; the links
            // between the extra certificates stay, so that the free below reaches them all.
            if (c->next == &system->chain) c->next = nullptr;
        }
        mbedtls_x509_crt_free(&extra);
        mbedtls_ssl_config_free(&config);
        mbedtls_ctr_drbg_free(&random);
        mbedtls_entropy_free(&entropy);
    }
};

TlsTrust::TlsTrust(const std::string& extraPem) : impl_(std::make_unique<Impl>()) {
    Impl& t = *impl_;
    // Set before any early return, because ~Impl() reads it.
    t.system = systemAuthorities();
    static const char kPersonalisation[] = "enazo http client";
    int result = mbedtls_ctr_drbg_seed(&t.random, mbedtls_entropy_func, &t.entropy,
                                       reinterpret_cast<const unsigned char*>(kPersonalisation),
                                       sizeof kPersonalisation - 1);
    if (result == 0) {
        result = mbedtls_ssl_config_defaults(&t.config, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM,
                                             MBEDTLS_SSL_PRESET_DEFAULT);
    }
    if (result != 0) {
        error_ = "TLS cannot be set up: " + mbedtlsError(result);
        return;
    }
    // With REQUIRED, any verification flag left set makes the handshake fail.
    mbedtls_ssl_conf_authmode(&t.config, MBEDTLS_SSL_VERIFY_REQUIRED);
    mbedtls_ssl_conf_min_version(&t.config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
    mbedtls_ssl_conf_rng(&t.config, mbedtls_ctr_drbg_random, &t.random);

    // PEM text is parsed with its terminating NUL.
    if (!extraPem.empty() && mbedtls_x509_crt_parse(&t.extra, reinterpret_cast<const unsigned char*>(extraPem.c_str()),
                                                    extraPem.size() + 1) < 0) {
        log("TLS: the extra CA file holds no certificate");
        // A negative result means that nothing was parsed; the list goes back to an empty head. If
        // only some certificates fail, the result is positive and the others are used.
        mbedtls_x509_crt_free(&t.extra);
        mbedtls_x509_crt_init(&t.extra);
    }
    // The first certificate is stored in the head itself, so a list is never a null pointer; a
    // version still at 0 shows that it is empty.
    const bool hasExtra = t.extra.version != 0;
    // mbedTLS takes a non-const chain. The values it caches in there during verification are
    // covered by handshakeMutex().
    mbedtls_x509_crt* system = t.system->empty ? nullptr : const_cast<mbedtls_x509_crt*>(&t.system->chain);
    if (hasExtra) {
        mbedtls_x509_crt* last = &t.extra;
        while (last->next) last = last->next;
        // Extra certificates A, B and system ones S1, S2 become A, B, S1, S2, so one search covers
        // both. The tail is borrowed, and ~Impl() unlinks it.
        last->next = system;
    }
    // With no authority at all, the empty extra chain makes every server untrusted.
    mbedtls_ssl_conf_ca_chain(&t.config, hasExtra || !system ? &t.extra : system, nullptr);
}

TlsTrust::~TlsTrust() = default;

struct TlsConnection::Impl {
    // mbedTLS is given the address of this field, so an Impl must stay where it was made.
    int fd;
    std::string address;  // the host's address bytes when it is an IP address, else empty
    mbedtls_ssl_context ssl;

    explicit Impl(int socket) : fd(socket) { mbedtls_ssl_init(&ssl); }
    ~Impl() { mbedtls_ssl_free(&ssl); }

    // Checks the server's own certificate against an IP address host, which mbedTLS cannot.
    static int verify(void* context, mbedtls_x509_crt* certificate, int depth, uint32_t* flags) {
        const auto* self = static_cast<const Impl*>(context);
        // Depth 0 is the server's own certificate. The flag is only ever added, so faults found in
        // the chain stand; returning 0 leaves the verdict to the flags.
        if (depth == 0 && !certificateNamesAddress(*certificate, self->address)) {
            *flags |= MBEDTLS_X509_BADCERT_CN_MISMATCH;
        }
        return 0;
    }
};

TlsConnection::TlsConnection(std::shared_ptr<TlsTrust> trust, int fd, const std::string& host)
    : trust_(std::move(trust)), impl_(std::make_unique<Impl>(fd)) {
    Impl& c = *impl_;
    unsigned char bytes[16];
    // At most one of the two parses succeeds; a host name fails both and leaves address empty.
    if (inet_pton(AF_INET, host.c_str(), bytes) == 1) c.address.assign(reinterpret_cast<char*>(bytes), 4);
    if (inet_pton(AF_INET6, host.c_str(), bytes) == 1) c.address.assign(reinterpret_cast<char*>(bytes), 16);
    int result = mbedtls_ssl_setup(&c.ssl, &trust_->impl().config);
    // A name is sent (SNI) and checked by mbedTLS; an address is checked by verify() alone.
    if (result == 0) result = mbedtls_ssl_set_hostname(&c.ssl, c.address.empty() ? host.c_str() : nullptr);
    if (result != 0) {
        error_ = "TLS cannot be set up: " + mbedtlsError(result);
        return;
    }
    // Set on this connection and not on the shared settings, because the context passed is this
    // connection's own.
    if (!c.address.empty()) mbedtls_ssl_set_verify(&c.ssl, &Impl::verify, &c);
    mbedtls_ssl_set_bio(&c.ssl, &c.fd, sendOn, receiveOn, nullptr);
}

// impl_ is declared after trust_ and so destroyed first: the SSL context goes before the settings
// it points to. The socket stays open for its owner.
TlsConnection::~TlsConnection() = default;

TlsConnection::Io TlsConnection::handshake() {
    // An error is final: after a failed setup or handshake, mbedTLS is not called again here.
    if (!error_.empty()) return Io::Failed;
    int result;
    {
        // Held for one step only. On a non-blocking socket the call returns when it would have to
        // wait, so a slow server does not hold up other clients' handshakes.
        std::lock_guard<std::mutex> lock(handshakeMutex());
        result = mbedtls_ssl_handshake(&impl_->ssl);
    }
    if (result == 0) return Io::Ok;
    if (result == MBEDTLS_ERR_SSL_WANT_READ) return Io::WantRead;
    if (result == MBEDTLS_ERR_SSL_WANT_WRITE) return Io::WantWrite;
    error_ = "TLS handshake failed: " + mbedtlsError(result);
    // All bits set means that no verification result exists yet, so there is no reason to add.
    if (const uint32_t flags = mbedtls_ssl_get_verify_result(&impl_->ssl); flags != 0 && flags != uint32_t(-1)) {
        char why[256];
        if (mbedtls_x509_crt_verify_info(why, sizeof why, "", flags) > 0) {
            // The library writes one line per flag; "a", newline, "b", newline becomes "a;b" to
            // fit on one log line.
            std::string text = why;
            while (!text.empty() && text.back() == '\n') text.pop_back();
            for (char& ch : text) ch = ch == '\n' ? ';' : ch;
            error_ += " (" + text + ")";
        }
    }
    return Io::Failed;
}

TlsConnection::Io TlsConnection::write(const char* data, size_t size, size_t& written) {
    written = 0;
    // It may take fewer bytes than offered, so the caller goes on from data + written. After
    // WantRead or WantWrite, the next call must pass the same data and size.
    const int result = mbedtls_ssl_write(&impl_->ssl, reinterpret_cast<const unsigned char*>(data), size);
    if (result >= 0) {
        written = static_cast<size_t>(result);
        return Io::Ok;
    }
    if (result == MBEDTLS_ERR_SSL_WANT_READ) return Io::WantRead;
    if (result == MBEDTLS_ERR_SSL_WANT_WRITE) return Io::WantWrite;
    error_ = "TLS write failed: " + mbedtlsError(result);
    return Io::Failed;
}

TlsConnection::Io TlsConnection::read(char* buffer, size_t size, size_t& got) {
    got = 0;
    const int result = mbedtls_ssl_read(&impl_->ssl, reinterpret_cast<unsigned char*>(buffer), size);
    if (result > 0) {
        got = static_cast<size_t>(result);
        return Io::Ok;
    }
    // The server's close, announced or not: a body that runs to the close ends there, like
    // any other client's; one with a length or chunks is checked for completeness.
    if (result == 0 || result == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY || result == MBEDTLS_ERR_SSL_CONN_EOF) {
        return Io::Closed;
    }
    if (result == MBEDTLS_ERR_SSL_WANT_READ) return Io::WantRead;
    if (result == MBEDTLS_ERR_SSL_WANT_WRITE) return Io::WantWrite;
    error_ = "TLS read failed: " + mbedtlsError(result);
    return Io::Failed;
}

}  // namespace engine
