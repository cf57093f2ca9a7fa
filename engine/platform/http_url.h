// http_url.h — the http and https URLs the HTTP client fetches: parsed from text, and the target
// of a redirect's Location worked out against the URL that answered it.
// Depends on nothing but the standard library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace engine {

struct HttpUrl {
    bool secure = false;  // https
    std::string host;     // a name or an IP address, IPv6 without its brackets, names in lower case
    uint16_t port = 0;
    std::string target;   // path and query as sent in the request line; "/" at least

    // The host (bracketed when IPv6) and the port when it is not the scheme's own: the Host header.
    std::string authority() const;
    // The URL written out again (for logs and as the base of a redirect).
    std::string text() const;
};

// An absolute http or https URL; nothing for another scheme, user information, a bad port or
// host. The fragment is dropped; bytes of the path and query a request line cannot carry (space,
// controls, non-ASCII) are percent-encoded.
std::optional<HttpUrl> parseHttpUrl(const std::string& text);

// Where a redirect's Location leads from `base`: an absolute URL, one without a scheme
// ("//host/path"), an absolute path or a path relative to the base's.
std::optional<HttpUrl> resolveHttpUrl(const HttpUrl& base, const std::string& location);

}  // namespace engine
