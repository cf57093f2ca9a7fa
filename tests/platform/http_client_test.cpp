#include "engine/platform/http_client.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/scheduler.h"
#include "tests/platform/http_test_client.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/loopback_server.h"

namespace {

using engine::EngineQueue;
using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using test_support::LoopbackServer;
using test_support::RawServer;
using Reply = LoopbackServer::Reply;
using Clock = std::chrono::steady_clock;
using platform_test::pump;
using platform_test::reply;
using platform_test::ScopedEnv;

class HttpClientTest : public platform_test::HttpClientFixture {};

TEST_F(HttpClientTest, ReportsStatusAndBodyOfEveryAnswer) {
    LoopbackServer server;
    server.on("/ok.json", reply(200, R"({"version":"1.0"})"));
    server.on("/created", reply(201, "made"));
    server.on("/chunked", reply(200, std::string(10000, 'c'), Reply::Ending::Chunked));
    server.on("/missing", reply(404, "no such document"));
    server.on("/broken", reply(500, "server trouble"));
    // Only the 2xx answers count as success, but a 404 or 500 still hands over its status and
    // body. The last path was not registered, so it shows the server's own 404.
    const struct {
        const char* path;
        bool succeed;
        long status;
        std::string body;
    } cases[] = {
        {"/ok.json", true, 200, R"({"version":"1.0"})"},
        {"/created", true, 201, "made"},
        {"/chunked", true, 200, std::string(10000, 'c')},
        {"/missing", false, 404, "no such document"},
        {"/broken", false, 500, "server trouble"},
        {"/unregistered", false, 404, "not found"},
    };
    HttpClient client(queue);
    for (const auto& c : cases) {
        const HttpResponse r = fetch(client, server.baseUrl() + c.path);
        EXPECT_EQ(r.succeed, c.succeed) << c.path;
        EXPECT_EQ(r.statusCode, c.status) << c.path;
        EXPECT_EQ(r.body, c.body) << c.path;
        // The error text is empty exactly when the request succeeded, so an HTTP status such as
        // 404 must set one as well.
        EXPECT_EQ(r.error.empty(), c.succeed) << c.path << ": " << r.error;
    }
}

TEST_F(HttpClientTest, BrokenTransfersFailWithoutABody) {
    LoopbackServer server;
    server.on("/truncated", reply(200, "half of it", Reply::Ending::Truncated));
    server.on("/silent", reply(200, "never sent", Reply::Ending::CloseWithoutAnswer));
    // A port nobody listens on: bound by a server that is gone again.
    std::string deadUrl;
    {
        LoopbackServer gone;
        deadUrl = gone.baseUrl() + "/x";
    }
    const struct {
        std::string url;
        long status;
    } cases[] = {
        {server.baseUrl() + "/truncated", 200},
        {server.baseUrl() + "/silent", 0},
        {deadUrl, 0},
        {"http://player:secret@127.0.0.1:" + std::to_string(server.port()) + "/truncated", 0},
        {"", 0},
        {"not a url at all", 0},
        {"http://127.0.0.1:65536/x", 0},
        {"http://bad host/x", 0},
        {"//127.0.0.1/x", 0},
    };
    HttpClient client(queue);
    for (const auto& c : cases) {
        const HttpResponse r = fetch(client, c.url);
        EXPECT_FALSE(r.succeed) << c.url;
        EXPECT_EQ(r.statusCode, c.status) << c.url;
        EXPECT_EQ(r.body, "") << c.url;
        EXPECT_FALSE(r.error.empty()) << c.url;
        EXPECT_EQ(r.error.find("secret"), std::string::npos) << "a password is never logged: " << r.error;
    }
    EXPECT_EQ(server.hits("/truncated"), 1) << "a URL with credentials is never sent";
}

TEST_F(HttpClientTest, GivesUpAfterItsTimeOut) {
    LoopbackServer server;
    Reply slow = reply(200, "late");
    slow.delayMs = 5000;
    server.on("/slow", slow);
    HttpClient client(queue);
    HttpRequest request;
    request.url = server.baseUrl() + "/slow";
    request.timeoutSeconds = 1;
    const auto start = Clock::now();
    const HttpResponse r = fetch(client, request);
    // The bound of 3 s lies between the 1 s time-out and the 5 s delay, so only a client that gave
    // up by itself can meet it.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_FALSE(r.succeed);
    EXPECT_EQ(r.statusCode, 0);
    EXPECT_FALSE(r.error.empty());
}

TEST_F(HttpClientTest, BodyLargerThanTheCapFailsTheRequest) {
    LoopbackServer server;
    server.on("/sized", reply(200, std::string(1000, 's')));
    server.on("/unsized", reply(200, std::string(100000, 'u'), Reply::Ending::Chunked));
    const struct {
        const char* path;
        size_t cap;
        bool succeed;
    } cases[] = {
        {"/sized", 1000, true},
        {"/sized", 999, false},       // refused from its Content-Length
        {"/unsized", 100000, true},
        {"/unsized", 50000, false},   // refused while it arrives
    };
    HttpClient client(queue);
    for (const auto& c : cases) {
        HttpRequest request;
        request.url = server.baseUrl() + c.path;
        request.maxBodyBytes = c.cap;
        const HttpResponse r = fetch(client, request);
        EXPECT_EQ(r.succeed, c.succeed) << c.path << " cap " << c.cap;
        if (!c.succeed) {
            EXPECT_TRUE(r.body.empty()) << r.body.size() << " bytes";
            EXPECT_NE(r.error.find("larger"), std::string::npos) << r.error;
        }
    }
    // Neither a length nor chunks: the body runs to the close and arrives in pieces far below the
    // cap, which holds over the whole of it.
    RawServer untilClose("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(100000, 'c'));
    for (const size_t cap : {size_t{100000}, size_t{50000}}) {
        HttpRequest request;
        request.url = untilClose.url();
        request.maxBodyBytes = cap;
        const HttpResponse r = fetch(client, request);
        EXPECT_EQ(r.succeed, cap == 100000) << cap << ": " << r.error;
        EXPECT_EQ(r.body.size(), cap == 100000 ? 100000u : 0u);
        if (cap < 100000) {
            EXPECT_NE(r.error.find("larger"), std::string::npos) << r.error;
        }
    }
}

// Where the build made the game's own libcurl (build/lib/enazo/), the worker loads it, and with
// it none of the libraries the system's brings for what the game never asks (LDAP, RTMP over
// GnuTLS, SSH, Kerberos, IDN, PSL).
TEST_F(HttpClientTest, LoadsTheGamesOwnLibcurlAndNoLibraryTheGameDoesNotUse) {
    const std::filesystem::path own =
        std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "lib/enazo/libcurl.so.4";
    if (!std::filesystem::exists(own)) GTEST_SKIP() << "the build made no libcurl of its own";
    LoopbackServer server(LoopbackServer::Tls::TestCa);
    server.on("/x", reply(200, "x"));
    HttpClient client(queue);
    client.setExtraCaFile(LoopbackServer::caFile());
    EXPECT_TRUE(fetch(client, server.baseUrl() + "/x").succeed);

    const std::string ownPath = std::filesystem::canonical(own).string();
    bool ownMapped = false;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::string file = line.substr(std::min(line.find('/'), line.size()));
        ownMapped = ownMapped || file == ownPath;
        if (file == ownPath) continue;
        for (const char* unused : {"/libcurl", "/libgnutls", "/libldap", "/librtmp", "/libssh", "/libgssapi",
                                   "/libkrb5", "/libidn2", "/libpsl"}) {
            EXPECT_EQ(file.find(unused), std::string::npos) << file;
        }
    }
    EXPECT_TRUE(ownMapped) << ownPath;
}

// A handshake that breaks is reported with OpenSSL's reason in words, not its number alone.
TEST_F(HttpClientTest, SaysInWordsWhyAHandshakeBroke) {
    LoopbackServer plain;  // answers in plain HTTP where the client expects TLS
    plain.on("/x", reply(200, "x"));
    HttpClient client(queue);
    const HttpResponse r = fetch(client, "https://127.0.0.1:" + std::to_string(plain.port()) + "/x");
    EXPECT_FALSE(r.succeed);
    EXPECT_NE(r.error.find("wrong version number"), std::string::npos) << r.error;
}

TEST_F(HttpClientTest, VerifiesCertificatesAndTrustsTheExtraCa) {
    // Once the CA is added, each of the two impostors fails for a different reason: otherName
    // because its certificate is for another name, untrusted because the CA did not issue its
    // certificate.
    LoopbackServer trusted(LoopbackServer::Tls::TestCa);
    LoopbackServer otherName(LoopbackServer::Tls::OtherName);
    LoopbackServer untrusted(LoopbackServer::Tls::Untrusted);
    trusted.on("/data.json", reply(200, "secure"));
    otherName.on("/data.json", reply(200, "someone else's"));
    untrusted.on("/data.json", reply(200, "impostor"));

    HttpClient client(queue);
    // Asked before the CA is added, through the same client, so the success that follows can only
    // be due to setExtraCaFile().
    EXPECT_FALSE(fetch(client, trusted.baseUrl() + "/data.json").succeed)
        << "the test CA is not trusted until added";

    client.setExtraCaFile(LoopbackServer::caFile());
    const HttpResponse ok = fetch(client, trusted.baseUrl() + "/data.json");
    EXPECT_TRUE(ok.succeed) << ok.error;
    EXPECT_EQ(ok.body, "secure");
    for (const LoopbackServer* impostor : {&otherName, &untrusted}) {
        const HttpResponse refused = fetch(client, impostor->baseUrl() + "/data.json");
        EXPECT_FALSE(refused.succeed);
        EXPECT_EQ(refused.statusCode, 0);
        EXPECT_EQ(refused.body, "");
        EXPECT_FALSE(refused.error.empty());
    }
    // No hits means the refusal came during the handshake: neither path nor headers were sent to a
    // server that failed the check.
    EXPECT_EQ(otherName.hits("/data.json") + untrusted.hits("/data.json"), 0);

    // An unreadable file takes the place of the former CA, so requests fail instead of going on
    // with the earlier trust.
    client.setExtraCaFile("/no/such/ca.pem");
    EXPECT_FALSE(fetch(client, trusted.baseUrl() + "/data.json").succeed);
}

// A host name is looked up, sent for the server to pick its certificate and checked against the
// certificate's names; "localhost" may come first as ::1, where nothing listens.
TEST_F(HttpClientTest, ChecksAHostNameAgainstTheCertificatesNames) {
    LoopbackServer trusted(LoopbackServer::Tls::TestCa);
    LoopbackServer otherName(LoopbackServer::Tls::OtherName);
    trusted.on("/x", reply(200, "named"));
    otherName.on("/x", reply(200, "misnamed"));
    HttpClient client(queue);
    client.setExtraCaFile(LoopbackServer::caFile());
    // The URL is put together from the port so that it carries a name instead of an address; the
    // client must then try the addresses that name resolves to until one connects.
    const HttpResponse named = fetch(client, "https://localhost:" + std::to_string(trusted.port()) + "/x");
    EXPECT_TRUE(named.succeed) << named.error;
    EXPECT_EQ(named.body, "named");
    const HttpResponse misnamed = fetch(client, "https://localhost:" + std::to_string(otherName.port()) + "/x");
    EXPECT_FALSE(misnamed.succeed);
    EXPECT_EQ(misnamed.statusCode, 0);
    EXPECT_EQ(otherName.hits("/x"), 0);
}

// A directory of authorities as OpenSSL looks them up: each certificate under "<subject hash>.0".
void addHashLink(const std::string& directory, const std::string& certificateFile) {
    // A failed ASSERT returns from this helper only; the calling test runs on with the failure
    // recorded.
    FILE* f = std::fopen(certificateFile.c_str(), "r");
    ASSERT_NE(f, nullptr) << certificateFile;
    X509* certificate = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    ASSERT_NE(certificate, nullptr) << certificateFile;
    // Eight hex digits, ".0" and the closing zero take 11 of the 16 bytes. The suffix 0 marks the
    // first certificate with that hash, which is enough as each directory here gets at most one.
    char name[16];
    std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(certificate));
    X509_free(certificate);
    std::filesystem::copy_file(certificateFile, directory + "/" + name);
}

// The system's authorities come from the directory of hash links (SSL_CERT_DIR, else OpenSSL's
// own), read as a chain needs them; the bundle file (SSL_CERT_FILE) is read whole only when that
// directory holds no links; the extra CA is trusted besides either.
TEST_F(HttpClientTest, TrustsTheSystemDirectoryOrElseTheBundleAndTheExtraCa) {
    LoopbackServer testCa(LoopbackServer::Tls::TestCa);
    LoopbackServer selfSigned(LoopbackServer::Tls::Untrusted);
    testCa.on("/x", reply(200, "test CA"));
    selfSigned.on("/x", reply(200, "self-signed"));
    const std::string ca = LoopbackServer::caFile();
    const std::string self = std::filesystem::path(ca).parent_path().string() + "/untrusted.crt";
    // Directory and bundle name different authorities where it matters. In the first row the
    // directory holds the test CA and the bundle the self-signed certificate, so refusing the
    // self-signed server proves that the bundle was not read.
    const struct {
        const char* name;
        const char* linked;  // "ca", "self" or "" (a directory without links)
        const char* bundle;
        const char* extra;
        bool trustsTestCa, trustsSelfSigned;
    } cases[] = {
        {"directory alone, its bundle unread", "ca", "self", "", true, false},
        {"directory and the extra CA", "self", "self", "ca", true, true},
        {"no links: the bundle", "", "ca", "", true, false},
        {"no links: the bundle and the extra CA", "", "self", "ca", true, true},
        {"no links and no bundle: nothing", "", "missing", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform_test::TempDir dir;
        const std::string links = dir.file("certs");
        // Creates the directory and leaves a file in it that is no hash link, so "no links" is
        // tested on a directory that is not empty.
        dir.put("certs/README", "not a link");
        // Names other than "ca" and "self" become paths in the temporary directory, so "missing"
        // points to a file that does not exist.
        const auto fixture = [&](const std::string& which) {
            return which == "ca" ? ca : which == "self" ? self : dir.file(which);
        };
        if (c.linked[0]) addHashLink(links, fixture(c.linked));
        // Both variables are set before the client is built and restored after it is destroyed,
        // since locals go in reverse order; the client sees the same values for its whole life.
        const ScopedEnv certDir("SSL_CERT_DIR", links.c_str());
        const ScopedEnv certFile("SSL_CERT_FILE", fixture(c.bundle).c_str());
        HttpClient client(queue);
        if (c.extra[0]) client.setExtraCaFile(fixture(c.extra));
        const HttpResponse a = fetch(client, testCa.baseUrl() + "/x");
        const HttpResponse b = fetch(client, selfSigned.baseUrl() + "/x");
        EXPECT_EQ(a.succeed, c.trustsTestCa) << a.error;
        EXPECT_EQ(b.succeed, c.trustsSelfSigned) << b.error;
        EXPECT_EQ(a.body, c.trustsTestCa ? "test CA" : "");
    }
}

TEST_F(HttpClientTest, FetchesOnlyHttpAndHttpsAndNeverRedirectsDownFromHttps) {
    LoopbackServer plain;
    LoopbackServer secure(LoopbackServer::Tls::TestCa);
    const auto redirect = [](const std::string& to) {
        Reply r = reply(302, "");
        r.location = to;
        return r;
    };
    plain.on("/target", reply(200, "plain target"));
    secure.on("/target", reply(200, "secure target"));
    // Both servers offer the same three redirects, so the cases differ only in the scheme the
    // redirect starts from and the one it leads to.
    for (LoopbackServer* server : {&plain, &secure}) {
        server->on("/to-file", redirect("file:///etc/hostname"));
        server->on("/to-plain", redirect(plain.baseUrl() + "/target"));
        server->on("/to-secure", redirect(secure.baseUrl() + "/target"));
    }
    // Going from http up to https is allowed, going from https down to http is not, and a redirect
    // to file: is refused from either side, just like a file: URL asked for directly.
    const struct {
        std::string url;
        bool succeed;
        const char* body;
    } cases[] = {
        {"file:///etc/hostname", false, ""},
        {"ftp://127.0.0.1/x", false, ""},
        {"gopher://127.0.0.1/", false, ""},
        {plain.baseUrl() + "/to-file", false, ""},
        {secure.baseUrl() + "/to-file", false, ""},
        {plain.baseUrl() + "/to-plain", true, "plain target"},
        {plain.baseUrl() + "/to-secure", true, "secure target"},
        {secure.baseUrl() + "/to-secure", true, "secure target"},
        {secure.baseUrl() + "/to-plain", false, ""},
    };
    HttpClient client(queue);
    client.setExtraCaFile(LoopbackServer::caFile());
    for (const auto& c : cases) {
        const HttpResponse r = fetch(client, c.url);
        EXPECT_EQ(r.succeed, c.succeed) << c.url << ": " << r.error;
        if (c.succeed) {
            EXPECT_EQ(r.body, c.body) << c.url;
        }
    }
    // The one hit comes from the plain server's redirect to itself; a followed downgrade would
    // make it 2.
    EXPECT_EQ(plain.hits("/target"), 1) << "the refused downgrade never reached the plain server";
}

TEST_F(HttpClientTest, DeliversManyConcurrentRequestsEachOnce) {
    LoopbackServer server;
    for (int i = 0; i < 20; ++i) server.on("/n" + std::to_string(i), reply(200, std::to_string(i)));
    HttpClient client(queue);
    std::vector<int> calls(20, 0);
    std::vector<std::string> bodies(20);
    for (int i = 0; i < 20; ++i) {
        HttpRequest request;
        request.url = server.baseUrl() + "/n" + std::to_string(i);
        // The index is captured by value because the loop variable has moved on by the time the
        // handler runs. Handlers run on the draining thread, so the vectors need no lock.
        request.onResponse = [&, i](const HttpResponse& r) {
            ++calls[i];
            bodies[i] = r.body;
        };
        client.send(std::move(request));
    }
    // Nothing has drained the queue yet, so all twenty must still count, including those whose
    // answers may already have arrived: a request stays in flight until it is delivered.
    EXPECT_EQ(client.inFlight(), 20u);
    pump(queue, [&] { return client.inFlight() == 0; });
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(calls[i], 1) << i;
        EXPECT_EQ(bodies[i], std::to_string(i));
    }
}

TEST_F(HttpClientTest, DestroyingTheClientAbortsTransfersAndDropsTheirHandlers) {
    LoopbackServer server;
    Reply slow = reply(200, "late");
    slow.delayMs = 10000;
    server.on("/slow", slow);
    bool called = false;
    // The optional lets the test destroy the client at a chosen moment while the server, the queue
    // and the flag live on.
    std::optional<HttpClient> client(std::in_place, queue);
    for (int i = 0; i < 3; ++i) {
        HttpRequest request;
        request.url = server.baseUrl() + "/slow";
        request.onResponse = [&](const HttpResponse&) { called = true; };
        client->send(std::move(request));
    }
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // Waits until the server has seen all three requests, so that the destructor meets transfers
    // under way and not ones still waiting to connect.
    while (server.hits("/slow") < 3 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(server.hits("/slow"), 3);

    const auto start = Clock::now();
    client.reset();
    // The server would answer after 10 s, so finishing within half a second shows that the
    // destructor cuts the transfers off instead of waiting for them.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    // A handler left behind in the queue would run here and set the flag.
    queue.drain();
    EXPECT_FALSE(called);
}

TEST_F(HttpClientTest, AResponseAlreadyQueuedStillRunsAfterTheClientIsGone) {
    LoopbackServer server;
    server.on("/quick", reply(200, "done"));
    std::string body;
    {
        HttpClient client(queue);
        HttpRequest request;
        request.url = server.baseUrl() + "/quick";
        request.onResponse = [&](const HttpResponse& r) { body = r.body; };
        client.send(std::move(request));
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        // Waits for the response to be queued without draining it, so the client is destroyed
        // between the end of the transfer and the run of its handler.
        while (queue.pending() == 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The queued response must carry all it needs, since the client is gone. Compare the test
    // above, where unfinished transfers lose their handlers.
    queue.drain();
    EXPECT_EQ(body, "done");
}

TEST_F(HttpClientTest, ReadsTheBodyAsTheAnswerFramesItAndRefusesBrokenAnswers) {
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const struct {
        const char* name;
        std::string answer;
        bool hold;  // the server keeps the connection open after its answer
        bool succeed;
        long status;
        std::string body;
    } cases[] = {
        {"chunked, with an extension and trailers",
         ok + "Transfer-Encoding: chunked\r\n\r\n4;x=1\r\nWiki\r\n5\r\npedia\r\n0\r\nExpires: never\r\n\r\n", true,
         true, 200, "Wikipedia"},
        {"length, the connection left open", ok + "Content-Length: 5\r\n\r\nhello", true, true, 200, "hello"},
        {"agreeing lengths", ok + "Content-Length: 2, 2\r\nContent-Length: 2\r\n\r\nab", false, true, 200, "ab"},
        {"until the close", "HTTP/1.0 200 OK\r\n\r\nup to the end", false, true, 200, "up to the end"},
        {"interim answers skipped", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early\r\nLink: x\r\n\r\n" + ok +
         "Content-Length: 2\r\n\r\nok", false, true, 200, "ok"},
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nlf", false, true, 200, "lf"},
        {"not modified, no body", "HTTP/1.1 304 Not Modified\r\nETag: \"v1\"\r\n\r\n", true, false, 304, ""},
        {"length cut short", ok + "Content-Length: 10\r\n\r\nshort", false, false, 200, ""},
        {"chunk cut short", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhel", false, false, 200, ""},
        {"no last chunk", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", false, false, 200, ""},
        {"chunk longer than its size", ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n", false, false,
         200, ""},
        {"chunk size overflowing", ok + "Transfer-Encoding: chunked\r\n\r\nfffffffffffffffff1\r\nx", false, false, 200,
         ""},
        {"chunk size not hex", ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\nx", false, false, 200, ""},
        {"length overflowing", ok + "Content-Length: 184467440737095516160\r\n\r\nx", false, false, 200, ""},
        {"length not a number", ok + "Content-Length: -1\r\n\r\nx", false, false, 200, ""},
        {"not HTTP", "HTPP/1.1 200 OK\r\n\r\nbody", false, false, 0, ""},
        {"status not three digits", "HTTP/1.1 20 OK\r\n\r\nbody", false, false, 0, ""},
        {"a header line over 100 KiB", ok + "X-Big: " + std::string(200000, 'a') + "\r\n\r\nbody", false, false,
         200, ""},
        {"a head that never ends", ok + "X-Big: " + std::string(200000, 'a'), true, false, 200, ""},
        {"a head over 300 KiB", [&] {
             std::string many = ok;
             for (int i = 0; i < 400; ++i) many += "X-" + std::to_string(i) + ": " + std::string(1000, 'v') + "\r\n";
             return many + "\r\n";
         }(), false, false, 200, ""},
        {"nothing but a close", "", false, false, 0, ""},
    };
    HttpClient client(queue);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.answer, c.hold);
        const HttpResponse r = fetch(client, server.url());
        EXPECT_EQ(r.succeed, c.succeed) << r.error;
        EXPECT_EQ(r.statusCode, c.status);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.error.empty(), c.succeed) << r.error;
    }
}

TEST_F(HttpClientTest, KeepsTheFinalAnswersHeadersTrimmedUnderLowerCaseNames) {
    RawServer server(
        "HTTP/1.1 200 OK\r\nETag:   \"v2\"  \r\nX-Folded: one\r\n  two\r\nContent-Length: 0\r\n\r\n");
    HttpClient client(queue);
    const HttpResponse r = fetch(client, server.url());
    EXPECT_TRUE(r.succeed) << r.error;
    // Spaces around a value go, but the quotes are part of the ETag and stay. The folded line is
    // joined to the one before it with a single space, giving "one two".
    EXPECT_EQ(r.header("etag"), "\"v2\"");
    EXPECT_EQ(r.header("x-folded"), "one two");
    EXPECT_EQ(r.header("content-length"), "0");
}

TEST_F(HttpClientTest, SendsTheRequestsHeadAndRefusesAHeaderThatWouldSplitIt) {
    RawServer server("HTTP/1.1 204 No Content\r\n\r\n");
    HttpClient client(queue);
    HttpRequest request;
    request.url = server.url() + "/画像 1.png?q=a b";
    request.headers = {"If-None-Match: \"v1\"", "Accept: application/json"};
    EXPECT_EQ(fetch(client, request).statusCode, 204);
    const std::string head = server.lastRequest();
    EXPECT_EQ(head.rfind("GET /raw/%e7%94%bb%e5%83%8f%201.png?q=a+b HTTP/1.1\r\n", 0), 0u) << head;
    for (const char* line : {"\r\nHost: 127.0.0.1:", "\r\nIf-None-Match: \"v1\"\r\n", "\r\nAccept-Encoding: ",
                             "\r\nAccept: application/json\r\n"}) {
        EXPECT_NE(head.find(line), std::string::npos) << line << " in " << head;
    }
    EXPECT_EQ(head.find("*/*"), std::string::npos) << "the caller's Accept replaces the default";

    for (const char* bad : {"X-Evil: a\r\nInjected: b", "X-Evil: a\nb", "no colon"}) {
        request.headers = {bad};
        const HttpResponse r = fetch(client, request);
        EXPECT_FALSE(r.succeed) << bad;
        EXPECT_FALSE(r.error.empty());
    }
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(HttpClientTest, FollowsAtMostFiveRedirectsAndResolvesRelativeOnes) {
    LoopbackServer server;
    // Odd hops redirect with a full URL and even ones with a bare name, so one chain covers both
    // forms. From /hop1 it takes five redirects to reach /hop6, from /hop0 it takes six.
    for (int i = 0; i < 6; ++i) {
        Reply r = reply(302, "");
        r.location = i % 2 ? server.baseUrl() + "/hop" + std::to_string(i + 1) : "hop" + std::to_string(i + 1);
        server.on("/hop" + std::to_string(i), r);
    }
    server.on("/hop6", reply(200, "arrived"));
    Reply relative = reply(301, "");
    // Resolved against /a/c/start: ".." leaves /a/, "b" is added and "." dropped, which gives
    // /a/b/target.
    relative.location = "../b/./target?x=1#part";
    server.on("/a/c/start", relative);
    server.on("/a/b/target", reply(200, "resolved"));
    HttpClient client(queue);
    const HttpResponse five = fetch(client, server.baseUrl() + "/hop1");
    EXPECT_TRUE(five.succeed) << five.error;
    EXPECT_EQ(five.body, "arrived");
    const HttpResponse six = fetch(client, server.baseUrl() + "/hop0");
    EXPECT_FALSE(six.succeed);
    EXPECT_NE(six.error.find("redirects"), std::string::npos) << six.error;
    // The one hit is from the first chain; the second was stopped before its sixth redirect was
    // followed.
    EXPECT_EQ(server.hits("/hop6"), 1);
    const HttpResponse r = fetch(client, server.baseUrl() + "/a/c/start");
    EXPECT_EQ(r.body, "resolved") << r.error;
}

TEST_F(HttpClientTest, ConnectTimeOutCoversAHandshakeThatNeverComes) {
    RawServer silent("", true);  // takes the connection and never says a word
    HttpClient client(queue);
    client.setExtraCaFile(LoopbackServer::caFile());
    HttpRequest request;
    request.url = silent.url("https");
    // The TCP connection succeeds, so only the TLS handshake hangs. With 1 s to connect and 30 s
    // in all, ending within 3 s shows that the connect limit covers the handshake as well.
    request.connectTimeoutSeconds = 1;
    request.timeoutSeconds = 30;
    const auto start = Clock::now();
    const HttpResponse r = fetch(client, request);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_FALSE(r.succeed);
    EXPECT_EQ(r.statusCode, 0);
    EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;
}

// Requests sent together to one host wait for the first one's connection (to share it over
// HTTP/2); behind a stalled handshake each still ends at its own connect time-out, never one
// time-out after another.
TEST_F(HttpClientTest, RequestsWaitingForAStalledConnectionEndAtTheirOwnTimeOut) {
    RawServer silent("", true);
    HttpClient client(queue);
    client.setExtraCaFile(LoopbackServer::caFile());
    const long connectSeconds[] = {2, 1, 2, 2};
    std::vector<std::pair<double, std::string>> ended(std::size(connectSeconds));
    size_t answered = 0;
    const auto start = Clock::now();
    for (size_t i = 0; i < ended.size(); ++i) {
        HttpRequest request;
        request.url = silent.url("https") + "/" + std::to_string(i);
        request.connectTimeoutSeconds = connectSeconds[i];
        request.timeoutSeconds = 30;
        request.onResponse = [&, i](const HttpResponse& r) {
            ended[i] = {std::chrono::duration<double>(Clock::now() - start).count(), r.error};
            ++answered;
        };
        client.send(std::move(request));
    }
    pump(queue, [&] { return answered == ended.size(); });
    ASSERT_EQ(answered, ended.size());
    for (size_t i = 0; i < ended.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(ended[i].second.find("timed out"), std::string::npos) << ended[i].second;
        EXPECT_GT(ended[i].first, connectSeconds[i] - 0.1);
        EXPECT_LT(ended[i].first, connectSeconds[i] + 0.7);
    }
}

TEST_F(HttpClientTest, ASlowServerHoldsUpNoOtherRequest) {
    LoopbackServer slow;
    LoopbackServer quick(LoopbackServer::Tls::TestCa);
    Reply late = reply(200, "late");
    late.delayMs = 1500;
    slow.on("/x", late);
    quick.on("/x", reply(200, "quick"));
    HttpClient client(queue);
    client.setExtraCaFile(LoopbackServer::caFile());
    std::vector<std::string> order;
    // The slow request goes first on purpose: a client that handled one request at a time would
    // deliver "late" before "quick".
    for (const LoopbackServer* server : {&slow, &quick}) {
        HttpRequest request;
        request.url = server->baseUrl() + "/x";
        request.onResponse = [&](const HttpResponse& r) { order.push_back(r.body); };
        client.send(std::move(request));
    }
    pump(queue, [&] { return order.size() == 2; });
    EXPECT_EQ(order, (std::vector<std::string>{"quick", "late"}));
}

}  // namespace
