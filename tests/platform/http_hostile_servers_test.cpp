// The HTTP client against the servers and networks a player may meet, all on 127.0.0.1: TLS 1.2
// or 1.3 alone, certificates no client should take, HTTP and SOCKS proxies from the environment
// and from setProxy, redirect tricks, a stalled and a trickling host, bodies past their cap, and
// a picture whose decoding would exhaust memory. One table; each row is what the game must get.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/http_client.h"
#include "engine/platform/image.h"
#include "tests/platform/http_test_client.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/fixtures.h"
#include "tests/support/loopback_server.h"

namespace {

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using platform_test::reply;
using platform_test::ScopedEnv;
using test_support::LoggingProxy;
using test_support::LoopbackServer;
using test_support::RawServer;
using Reply = LoopbackServer::Reply;
using Tls = LoopbackServer::Tls;
using TlsVersions = LoopbackServer::TlsVersions;

Reply redirectTo(const std::string& location) {
    Reply r = reply(302, "");
    r.location = location;
    return r;
}

std::string portOf(const LoopbackServer& server) { return std::to_string(server.port()); }

// The proxy variables curl reads; every row starts with none of them set.
const char* const kProxyVariables[] = {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                       "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// One server or network and what the game must get from it, said as a chain:
// Row("name", url).fails("timed out").timeout(1).
struct Row {
    Row(const char* rowName, std::string rowUrl) : name(rowName), url(std::move(rowUrl)) {}
    Row& succeeds() { return succeed = true, *this; }
    Row& fails(std::string errorSays) { return errorHas = std::move(errorSays), *this; }
    Row& env(const char* variable, std::string value) { return environment.emplace_back(variable, value), *this; }
    Row& proxy(std::string setting) { return proxySetting = std::move(setting), *this; }
    Row& through(std::string proxyLogLine) { return viaProxy = std::move(proxyLogLine), *this; }
    Row& cap(size_t bytes) { return maxBodyBytes = bytes, *this; }
    Row& connectTimeout(long seconds) { return connectTimeoutSeconds = seconds, *this; }
    Row& timeout(long seconds) { return timeoutSeconds = seconds, *this; }
    Row& bodyOf(size_t bytes) { return bodyBytes = bytes, *this; }
    Row& pictureRefused() { return refusedPicture = true, *this; }

    const char* name;
    std::string url;
    std::vector<std::pair<const char*, std::string>> environment;  // proxy variables this row sets
    std::string proxySetting;                                     // given to setProxy when not empty
    size_t maxBodyBytes = 1u << 20;
    long connectTimeoutSeconds = 3;
    long timeoutSeconds = 5;
    bool succeed = false;
    std::string errorHas;         // a failure's error says this
    std::string viaProxy;         // the proxy's log line, or empty when the request must not pass it
    size_t bodyBytes = 0;         // a success's body size, when not 0
    bool refusedPicture = false;  // the body arrives whole, but decoding it is refused
};

class HostileServersTest : public platform_test::HttpClientFixture {};

TEST_F(HostileServersTest, EachServerGetsTheAnswerAPlayerShouldGet) {
    LoopbackServer plain;
    LoopbackServer tls13(Tls::TestCa, TlsVersions::Only13);
    LoopbackServer tls12(Tls::TestCa, TlsVersions::Only12);
    LoopbackServer untrusted(Tls::Untrusted);
    LoopbackServer otherName(Tls::OtherName);
    LoopbackServer expired(Tls::Expired);
    LoopbackServer wildcardLocalhost(Tls::WildcardLocalhost);
    LoopbackServer wildcardEnazo(Tls::WildcardEnazo);
    RawServer stalled("", true);
    LoggingProxy proxy;
    std::string deadPort;
    {
        LoopbackServer gone;
        deadPort = portOf(gone);
    }
    for (LoopbackServer* server : {&plain, &tls13, &tls12, &untrusted, &otherName, &expired, &wildcardLocalhost,
                                   &wildcardEnazo}) {
        server->on("/x", reply(200, "x"));
    }
    for (int i = 0; i < 6; ++i) plain.on("/hop" + std::to_string(i), redirectTo("/hop" + std::to_string(i + 1)));
    plain.on("/hop6", reply(200, "arrived"));
    tls13.on("/to-plain", redirectTo(plain.baseUrl() + "/x"));
    plain.on("/to-file", redirectTo("file:///etc/passwd"));
    plain.on("/to-credentials", redirectTo("http://player:secret@127.0.0.1:" + portOf(plain) + "/x"));
    plain.on("/trickle", reply(200, std::string(50, 't'), Reply::Ending::Trickle));
    plain.on("/big", reply(200, std::string(2000, 'b')));
    plain.on("/big-chunked", reply(200, std::string(20000, 'b'), Reply::Ending::Chunked));
    Reply gzipBomb = reply(200, test_support::fixtureBytes("http/zeros-16mib.gz"));
    gzipBomb.headers = {{"Content-Encoding", "gzip"}};
    plain.on("/gzip", gzipBomb);
    plain.on("/bomb.png", reply(200, test_support::fixtureBytes("images/white-6000x6000.png")));

    const std::string direct = "https://127.0.0.1:" + portOf(tls13) + "/x";
    const std::string connectLine = "CONNECT 127.0.0.1:" + portOf(tls13) + " HTTP/1.1";
    const std::string enazo = "enazo.localhost:" + portOf(wildcardEnazo) + "/x";
    const std::string plainUrl = plain.baseUrl();
    const std::vector<Row> rows = {
        Row("TLS 1.3 alone", direct).succeeds(),
        Row("TLS 1.2 alone", tls12.baseUrl() + "/x").succeeds(),
        Row("an unknown authority", untrusted.baseUrl() + "/x").fails("certificate"),
        Row("another host's certificate", otherName.baseUrl() + "/x").fails("certificate"),
        Row("an expired certificate", expired.baseUrl() + "/x").fails("expired"),
        Row("*.localhost, a wildcard over one label", "https://x.localhost:" + portOf(wildcardLocalhost) + "/x")
            .fails("certificate"),
        Row("*.enazo.localhost for a.enazo.localhost", "https://a." + enazo).succeeds(),
        Row("*.enazo.localhost for a.b.enazo.localhost", "https://a.b." + enazo).fails("certificate"),
        Row("*.enazo.localhost for enazo.localhost", "https://" + enazo).fails("certificate"),
        Row("https_proxy", direct).env("https_proxy", proxy.url()).succeeds().through(connectLine),
        Row("HTTPS_PROXY", direct).env("HTTPS_PROXY", proxy.url()).succeeds().through(connectLine),
        Row("ALL_PROXY", direct).env("ALL_PROXY", proxy.url()).succeeds().through(connectLine),
        Row("http_proxy, for plain http", plainUrl + "/x")
            .env("http_proxy", proxy.url())
            .succeeds()
            .through("GET " + plainUrl + "/x HTTP/1.1"),
        Row("NO_PROXY names the host", direct)
            .env("https_proxy", proxy.url())
            .env("NO_PROXY", "localhost,127.0.0.1")
            .succeeds(),
        Row("ALL_PROXY, a SOCKS5 proxy", direct)
            .env("ALL_PROXY", proxy.socksUrl())
            .succeeds()
            .through("SOCKS5 CONNECT 127.0.0.1:" + portOf(tls13)),
        Row("setProxy: a proxy", direct).proxy(proxy.url()).succeeds().through(connectLine),
        Row("setProxy: a SOCKS5 proxy, the name looked up there", "https://localhost:" + portOf(tls13) + "/x")
            .proxy(proxy.socksUrl())
            .succeeds()
            .through("SOCKS5 CONNECT localhost:" + portOf(tls13)),
        Row("setProxy: none, over the environment's", direct).env("https_proxy", proxy.url()).proxy("none").succeeds(),
        Row("a proxy that is not there", direct).env("https_proxy", "http://127.0.0.1:" + deadPort).fails("127.0.0.1"),
        Row("five redirects", plainUrl + "/hop1").succeeds(),
        Row("six redirects", plainUrl + "/hop0").fails("redirects"),
        Row("a redirect from https to http", tls13.baseUrl() + "/to-plain").fails("https to http"),
        Row("a redirect to a file", plainUrl + "/to-file").fails("not an http or https"),
        Row("a redirect to a URL holding a password", plainUrl + "/to-credentials").fails("password"),
        Row("a stalled TLS handshake", stalled.url("https")).connectTimeout(1).fails("timed out"),
        Row("a body trickling past the whole time-out", plainUrl + "/trickle").timeout(1).fails("timed out"),
        Row("a length past the cap", plainUrl + "/big").cap(1000).fails("larger"),
        Row("chunks past the cap", plainUrl + "/big-chunked").cap(10000).fails("larger"),
        Row("gzip unpacking past the cap", plainUrl + "/gzip").fails("larger"),
        Row("gzip inside the cap", plainUrl + "/gzip").cap(16u << 20).succeeds().bodyOf(16u << 20),
        Row("a picture of 6000 x 6000 in 11 KB", plainUrl + "/bomb.png").succeeds().pictureRefused(),
    };

    platform_test::TempDir dir;
    dir.put("cas.pem", test_support::fixtureBytes("tls/ca.crt") + test_support::fixtureBytes("tls/second-ca.crt"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::unique_ptr<ScopedEnv>> env;
        for (const char* name : kProxyVariables) env.push_back(std::make_unique<ScopedEnv>(name, nullptr));
        for (const auto& [name, value] : row.environment) env.push_back(std::make_unique<ScopedEnv>(name, value.c_str()));
        HttpClient client(queue);
        client.setExtraCaFile(dir.file("cas.pem"));
        if (!row.proxySetting.empty()) client.setProxy(row.proxySetting);
        HttpRequest request;
        request.url = row.url;
        request.maxBodyBytes = row.maxBodyBytes;
        request.connectTimeoutSeconds = row.connectTimeoutSeconds;
        request.timeoutSeconds = row.timeoutSeconds;
        const size_t proxied = proxy.requests().size();
        const auto start = std::chrono::steady_clock::now();
        const HttpResponse r = fetch(client, request);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        EXPECT_EQ(r.succeed, row.succeed) << r.error;
        // A stalled or trickling host ends at its time-out, not later (the splash waits for it).
        EXPECT_LT(seconds, std::min(row.connectTimeoutSeconds, row.timeoutSeconds) + 1.5);
        if (row.succeed) {
            if (row.bodyBytes) {
                EXPECT_EQ(r.body.size(), row.bodyBytes);
            }
            if (row.refusedPicture) {
                EXPECT_FALSE(engine::decodeImage(r.body).has_value());
            }
        } else {
            EXPECT_TRUE(r.body.empty());
            EXPECT_NE(r.error.find(row.errorHas), std::string::npos) << r.error;
        }
        const std::vector<std::string> log = proxy.requests();
        if (row.viaProxy.empty()) {
            EXPECT_EQ(log.size(), proxied) << "the request went through the proxy: " << log.back();
        } else {
            ASSERT_EQ(log.size(), proxied + 1);
            EXPECT_EQ(log.back(), row.viaProxy);
        }
    }
    EXPECT_EQ(plain.hits("/hop6"), 1) << "the sixth redirect is never followed";
    EXPECT_EQ(plain.hits("/x"), 1) << "neither the downgrade nor the URL with a password reached the server";
    EXPECT_EQ(untrusted.hits("/x") + otherName.hits("/x") + expired.hits("/x") + wildcardLocalhost.hits("/x"), 0);
}

}  // namespace
