/*
 * Splits an http or https address into scheme, host, port and request target, and resolves a
 * redirect's location against the address it came from. Both public entry points end in
 * makeTarget(), so a target starts with '/', has no fragment and is already encoded. Resolving
 * relies on that form when it cuts the base's path. Input that doesn't fit gives nullopt rather
 * than a partly filled address.
 */
#include "engine/platform/http_url.h"

#include <arpa/inet.h>

#include <cctype>
#include <vector>

namespace engine {

namespace {

// Tells an absolute address from a relative one: all before the colon must be a letter followed by
// letters, digits, '+', '-' or '.'. So "mailto:x" has a scheme, while "a/b:c" has none because of
// the slash.
bool isSchemeEnd(const std::string& text, size_t colon) {
    if (colon == 0 || colon == std::string::npos) return false;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalpha(c) && (i == 0 || (!std::isdigit(c) && c != '+' && c != '-' && c != '.'))) return false;
    }
    return true;
}

std::string lowerCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Percent-encodes what a request line cannot carry; what is already encoded stays as it is.
std::string encodeTarget(const std::string& raw) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(raw.size());
    for (const char ch : raw) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // '%' is not in the list, so "%20" passes unchanged and encoding twice does no harm. A
        // space becomes "%20" and a line break "%0A", which keeps the target on the request line.
        // Bytes from 0x7f up are encoded one by one.
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
            c == '`' || c == '{' || c == '|' || c == '}') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

// The path with its "." and ".." segments worked out, as a browser does before it asks.
std::string removeDotSegments(const std::string& path) {
    std::vector<std::string> segments;
    size_t start = 1;  // the path starts with '/'
    bool trailingSlash = false;
    // Includes start == path.size(), so a path ending in '/' yields a last empty segment, which
    // sets trailingSlash.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string segment = path.substr(start, end - start);
        trailingSlash = segment.empty() || segment == "." || segment == "..";
        if (segment == "..") {
            // A ".." with nothing left to remove is ignored, so the path cannot climb above the
            // root: "/../a" gives "/a".
            if (!segments.empty()) segments.pop_back();
        } else if (segment != ".") {
            if (end < path.size() || !segment.empty()) segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& segment : segments) out += "/" + segment;
    // "/a/b/.." becomes "/a/", since a final dot segment names a directory. A path with no
    // segments left becomes "/".
    if (out.empty() || (trailingSlash && out.back() != '/')) out += '/';
    return out;
}

// A path and query as the request line carries them: fragment dropped, dot segments worked
// out, what cannot be sent encoded.
std::string makeTarget(std::string pathAndQuery) {
    // The fragment goes first, so a '?' inside it isn't taken for a query.
    pathAndQuery = pathAndQuery.substr(0, pathAndQuery.find('#'));
    const size_t query = pathAndQuery.find('?');
    std::string path = pathAndQuery.substr(0, query);
    if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
    std::string target = removeDotSegments(path);
    // The query is added after the dot segments are worked out, so "?x=../y" keeps its dots.
    if (query != std::string::npos) target += pathAndQuery.substr(query);
    return encodeTarget(target);
}

// Lets no colon through, which is what allows authority() to recognise an IPv6 address by its
// colon.
bool isHostName(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    for (const char ch : host) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (!std::isalnum(c) && c != '-' && c != '.' && c != '_') return false;
    }
    return true;
}

}  // namespace

std::string HttpUrl::authority() const {
    // The host is stored without brackets, so they are put back here: "::1" with port 8080 over
    // http gives "[::1]:8080". The scheme's default port is left out.
    std::string out = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != (secure ? 443 : 80)) out += ":" + std::to_string(port);
    return out;
}

std::string HttpUrl::text() const { return (secure ? "https://" : "http://") + authority() + target; }

std::optional<HttpUrl> parseHttpUrl(const std::string& text) {
    const size_t colon = text.find(':');
    // isSchemeEnd() has to come first, because it rules out npos before compare() uses colon as a
    // position.
    if (!isSchemeEnd(text, colon) || text.compare(colon, 3, "://") != 0) return std::nullopt;
    HttpUrl url;
    const std::string scheme = lowerCase(text.substr(0, colon));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    url.secure = scheme == "https";

    const size_t hostStart = colon + 3;
    const size_t hostEnd = std::min(text.find_first_of("/?#", hostStart), text.size());
    const std::string authority = text.substr(hostStart, hostEnd - hostStart);
    if (authority.find('@') != std::string::npos) return std::nullopt;  // no user information
    std::string portText;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return std::nullopt;
        url.host = lowerCase(authority.substr(1, close - 1));
        in6_addr address;
        // Only checks that the brackets hold an IPv6 address; the text form is what is kept.
        if (inet_pton(AF_INET6, url.host.c_str(), &address) != 1) return std::nullopt;
        if (close + 1 < authority.size()) {
            // Only a port may follow the closing bracket.
            if (authority[close + 1] != ':') return std::nullopt;
            portText = authority.substr(close + 2);
        }
    } else {
        const size_t portColon = authority.find(':');
        url.host = lowerCase(authority.substr(0, portColon));
        if (!isHostName(url.host)) return std::nullopt;
        if (portColon != std::string::npos) portText = authority.substr(portColon + 1);
    }
    unsigned long port = url.secure ? 443 : 80;
    if (!portText.empty()) {
        // Five digits reach 99999 at most, so the sum cannot overflow before the range check.
        if (portText.size() > 5) return std::nullopt;
        port = 0;
        for (const char c : portText) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            port = port * 10 + static_cast<unsigned long>(c - '0');
        }
        if (port == 0 || port > 65535) return std::nullopt;
    }
    url.port = static_cast<uint16_t>(port);
    // With nothing after the host the target is "/".
    url.target = makeTarget(text.substr(hostEnd));
    return url;
}

std::optional<HttpUrl> resolveHttpUrl(const HttpUrl& base, const std::string& location) {
    if (location.empty()) return std::nullopt;
    // The order of tests matters: a scheme makes the location complete, and "//" must be caught
    // before the single '/' below, since it names a new host. Whether a change from https to http
    // is acceptable is left to the caller.
    if (isSchemeEnd(location, location.find(':'))) return parseHttpUrl(location);
    if (location.compare(0, 2, "//") == 0) return parseHttpUrl((base.secure ? "https:" : "http:") + location);
    HttpUrl url = base;
    if (location[0] == '/') {
        url.target = makeTarget(location);
    } else {
        const std::string basePath = base.target.substr(0, base.target.find('?'));
        if (location[0] == '?' || location[0] == '#') {
            url.target = makeTarget(basePath + location);
        } else {
            // Replaces what follows the last '/': base "/a/b?q" with "c" gives "/a/c", and with
            // "../c" gives "/c".
            url.target = makeTarget(basePath.substr(0, basePath.rfind('/') + 1) + location);
        }
    }
    return url;
}

}  // namespace engine
