/*
 * Runs tables of URL texts through parseHttpUrl and resolveHttpUrl and compares what comes back
 * with the expected spelling, or with nothing where the text must be refused. Accepted URLs are
 * expected in one normal form: lower-case scheme and host, default port left out, dot segments
 * resolved, fragment dropped. The second table starts from one parsed base URL and checks the
 * result by the same text().
 */
#include "engine/platform/http_url.h"

#include <gtest/gtest.h>

namespace {

using engine::HttpUrl;
using engine::parseHttpUrl;
using engine::resolveHttpUrl;

TEST(HttpUrl, TakesHttpAndHttpsUrlsAndRefusesTheRest) {
    const struct {
        const char* text;
        const char* written;  // nullptr: refused
        const char* host;
        // The port in effect, so 443 is expected for an https URL that names none, even though
        // text() leaves it out.
        int port;
    } cases[] = {
        {"https://Example.COM/a/b.json?x=1#top", "https://example.com/a/b.json?x=1", "example.com", 443},
        {"HTTP://127.0.0.1:8080", "http://127.0.0.1:8080/", "127.0.0.1", 8080},
        {"https://[::1]:8443/x", "https://[::1]:8443/x", "::1", 8443},
        {"http://host:80/", "http://host/", "host", 80},
        {"https://h/画像 1.png", "https://h/%E7%94%BB%E5%83%8F%201.png", "h", 443},
        {"https://h/a/./b/../c", "https://h/a/c", "h", 443},
        {"https://h/%41", "https://h/%41", "h", 443},
        {"ftp://h/x", nullptr, "", 0},
        {"file:///etc/passwd", nullptr, "", 0},
        {"https://user:secret@h/x", nullptr, "", 0},
        {"https://h:0/", nullptr, "", 0},
        {"https://h:65536/", nullptr, "", 0},
        {"https://h:12a/", nullptr, "", 0},
        {"https:///x", nullptr, "", 0},
        {"https://[::1/x", nullptr, "", 0},
        {"https://bad host/x", nullptr, "", 0},
        {"//h/x", nullptr, "", 0},
        {"", nullptr, "", 0},
    };
    for (const auto& c : cases) {
        const auto url = parseHttpUrl(c.text);
        // Has to stop the test on a mismatch: c.written is null for a refused case, and the
        // comparisons below would read it.
        ASSERT_EQ(url.has_value(), c.written != nullptr) << c.text;
        if (!url) continue;
        EXPECT_EQ(url->text(), c.written) << c.text;
        EXPECT_EQ(url->host, c.host) << c.text;
        EXPECT_EQ(url->port, c.port) << c.text;
    }
}

TEST(HttpUrl, ResolvesWhereARedirectLeads) {
    // The base has its own port, directory and query, so each kind of relative location shows
    // which of these it keeps.
    const HttpUrl base = *parseHttpUrl("https://h:8443/dir/page.json?old=1");
    const struct {
        const char* location;
        const char* written;  // nullptr: refused
    } cases[] = {
        {"http://other/x", "http://other/x"},
        {"//other:9/x", "https://other:9/x"},
        {"/top?y=2", "https://h:8443/top?y=2"},
        {"next.json", "https://h:8443/dir/next.json"},
        {"../up/./x#frag", "https://h:8443/up/x"},
        {"?new=2", "https://h:8443/dir/page.json?new=2"},
        {"../../../../x", "https://h:8443/x"},
        {"mailto:a@b", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // For "../up/./x#frag", page.json is dropped from /dir/page.json, ".." removes dir, "."
        // adds nothing and the fragment goes, leaving /up/x.
        const auto url = resolveHttpUrl(base, c.location);
        ASSERT_EQ(url.has_value(), c.written != nullptr) << c.location;
        if (!url) continue;
        EXPECT_EQ(url->text(), c.written) << c.location;
    }
}

}  // namespace
