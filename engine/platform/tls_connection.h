// tls_connection.h — TLS for the HTTP client, on mbedTLS: the authorities a client trusts and
// the client's end of one connection over a non-blocking socket.
// The server's certificate and name are always verified (an IP address against the
// certificate's IP addresses), TLS 1.2 at least. The system's authorities are parsed once per
// process and shared by every client: from the directory of hash links SSL_CERT_DIR names,
// else the bundle SSL_CERT_FILE names, else the system's bundle
// /etc/ssl/certs/ca-certificates.crt, else its directory /etc/ssl/certs (on Android
// /system/etc/security/cacerts).
// Depends on mbedTLS (the .cpp only).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace engine {

// The settings every connection of one client shares: the system's authorities, an extra CA
// and a random number generator. Made on the client's worker; used by that thread only.
class TlsTrust {
public:
    // `extraPem`: more authorities, as PEM text (empty: none).
    explicit TlsTrust(const std::string& extraPem);
    ~TlsTrust();
    TlsTrust(const TlsTrust&) = delete;
    TlsTrust& operator=(const TlsTrust&) = delete;

    // Empty when connections can be made; otherwise why not.
    const std::string& error() const { return error_; }

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
    std::string error_;
};

class TlsConnection {
public:
    enum class Io { Ok, WantRead, WantWrite, Closed, Failed };

    // Over the connected socket `fd` (not owned) to `host`, a name or an IP address.
    TlsConnection(std::shared_ptr<TlsTrust> trust, int fd, const std::string& host);
    ~TlsConnection();
    TlsConnection(const TlsConnection&) = delete;
    TlsConnection& operator=(const TlsConnection&) = delete;

    // Each returns what to wait for before calling again: Ok once done, WantRead/WantWrite
    // for the socket; Failed sets error(). read() says Closed when the server has closed.
    Io handshake();
    Io write(const char* data, size_t size, size_t& written);
    Io read(char* buffer, size_t size, size_t& got);
    const std::string& error() const { return error_; }

private:
    struct Impl;
    std::shared_ptr<TlsTrust> trust_;
    std::unique_ptr<Impl> impl_;
    std::string error_;
};

}  // namespace engine
