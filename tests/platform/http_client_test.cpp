#include "engine/platform/http_client.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

#include "engine/core/scheduler.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/loopback_server.h"

namespace {

using engine::EngineQueue;
using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using test_support::LoopbackServer;
using Reply = LoopbackServer::Reply;
using Clock = std::chrono::steady_clock;

// Stands in for the director: drains the queue on this (the engine) thread until `done`.
template <typename Done>
void pump(EngineQueue& queue, Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = Clock::now() + limit;
    while (!done() && Clock::now() < deadline) {
        queue.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

class HttpClientTest : public ::testing::Test {
protected:
    // Sends one GET and returns its response, checking it came once and on this thread.
    HttpResponse fetch(HttpClient& client, HttpRequest request) {
        int calls = 0;
        HttpResponse got;
        const auto engineThread = std::this_thread::get_id();
        request.onResponse = [&](const HttpResponse& r) {
            ++calls;
            got = r;
            EXPECT_EQ(std::this_thread::get_id(), engineThread);
        };
        client.send(std::move(request));
        pump(queue, [&] { return calls > 0; });
        pump(queue, [] { return false; }, std::chrono::milliseconds(20));  // a second call?
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(client.inFlight(), 0u);
        return got;
    }

    HttpResponse fetch(HttpClient& client, const std::string& url) {
        HttpRequest request;
        request.url = url;
        return fetch(client, std::move(request));
    }

    EngineQueue queue;
};

Reply reply(int status, std::string body, Reply::Ending ending = Reply::Ending::Complete) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.ending = ending;
    return r;
}

TEST_F(HttpClientTest, ReportsStatusAndBodyOfEveryAnswer) {
    LoopbackServer server;
    server.on("/ok.json", reply(200, R"({"version":"1.0"})"));
    server.on("/created", reply(201, "made"));
    server.on("/chunked", reply(200, std::string(10000, 'c'), Reply::Ending::Chunked));
    server.on("/missing", reply(404, "no such document"));
    server.on("/broken", reply(500, "server trouble"));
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
        {"", 0},
        {"not a url at all", 0},
    };
    HttpClient client(queue);
    for (const auto& c : cases) {
        const HttpResponse r = fetch(client, c.url);
        EXPECT_FALSE(r.succeed) << c.url;
        EXPECT_EQ(r.statusCode, c.status) << c.url;
        EXPECT_EQ(r.body, "") << c.url;
        EXPECT_FALSE(r.error.empty()) << c.url;
    }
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
}

TEST_F(HttpClientTest, VerifiesCertificatesAndTrustsTheExtraCa) {
    LoopbackServer trusted(LoopbackServer::Tls::TestCa);
    LoopbackServer otherName(LoopbackServer::Tls::OtherName);
    LoopbackServer untrusted(LoopbackServer::Tls::Untrusted);
    trusted.on("/data.json", reply(200, "secure"));
    otherName.on("/data.json", reply(200, "someone else's"));
    untrusted.on("/data.json", reply(200, "impostor"));

    HttpClient client(queue);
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
    EXPECT_EQ(otherName.hits("/data.json") + untrusted.hits("/data.json"), 0);

    client.setExtraCaFile("/no/such/ca.pem");
    EXPECT_FALSE(fetch(client, trusted.baseUrl() + "/data.json").succeed);
}

// Sets an environment variable, or removes it (nullptr), for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        if (old) old_ = old;
        had_ = old != nullptr;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

// A directory of authorities as OpenSSL looks them up: each certificate under "<subject hash>.0".
void addHashLink(const std::string& directory, const std::string& certificateFile) {
    FILE* f = std::fopen(certificateFile.c_str(), "r");
    ASSERT_NE(f, nullptr) << certificateFile;
    X509* certificate = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    ASSERT_NE(certificate, nullptr) << certificateFile;
    char name[16];
    std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(certificate));
    X509_free(certificate);
    std::filesystem::copy_file(certificateFile, directory + "/" + name);
}

// The system's authorities come from the directory of hash links (SSL_CERT_DIR, like OpenSSL's
// own default), the bundle file (SSL_CERT_FILE) only when that directory holds no links; the
// extra CA is trusted besides either.
TEST_F(HttpClientTest, TrustsTheSystemDirectoryOrElseTheBundleAndTheExtraCa) {
    LoopbackServer testCa(LoopbackServer::Tls::TestCa);
    LoopbackServer selfSigned(LoopbackServer::Tls::Untrusted);
    testCa.on("/x", reply(200, "test CA"));
    selfSigned.on("/x", reply(200, "self-signed"));
    const std::string ca = LoopbackServer::caFile();
    const std::string self = std::filesystem::path(ca).parent_path().string() + "/untrusted.crt";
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
        dir.put("certs/README", "not a link");
        const auto fixture = [&](const std::string& which) {
            return which == "ca" ? ca : which == "self" ? self : dir.file(which);
        };
        if (c.linked[0]) addHashLink(links, fixture(c.linked));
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
    for (LoopbackServer* server : {&plain, &secure}) {
        server->on("/to-file", redirect("file:///etc/hostname"));
        server->on("/to-plain", redirect(plain.baseUrl() + "/target"));
        server->on("/to-secure", redirect(secure.baseUrl() + "/target"));
    }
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
        request.onResponse = [&, i](const HttpResponse& r) {
            ++calls[i];
            bodies[i] = r.body;
        };
        client.send(std::move(request));
    }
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
    std::optional<HttpClient> client(std::in_place, queue);
    for (int i = 0; i < 3; ++i) {
        HttpRequest request;
        request.url = server.baseUrl() + "/slow";
        request.onResponse = [&](const HttpResponse&) { called = true; };
        client->send(std::move(request));
    }
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (server.hits("/slow") < 3 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(server.hits("/slow"), 3);

    const auto start = Clock::now();
    client.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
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
        while (queue.pending() == 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    queue.drain();
    EXPECT_EQ(body, "done");
}

}  // namespace
