// http_test_client.h — what the HTTP client's tests share: a fixture that stands in for the
// director (drains the engine queue on the test's thread) and fetches one URL at a time, a
// loopback server's reply in one call, and an environment variable set for a scope.
// Depends on the HTTP client, the engine queue, the loopback server and GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "engine/core/scheduler.h"
#include "engine/platform/http_client.h"
#include "tests/support/loopback_server.h"

namespace platform_test {

// Drains the queue on this (the engine) thread until `done`, or for `limit` at most.
template <typename Done>
void pump(engine::EngineQueue& queue, Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        queue.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

class HttpClientFixture : public ::testing::Test {
protected:
    // Sends one GET and returns its response, checking it came once and on this thread.
    engine::HttpResponse fetch(engine::HttpClient& client, engine::HttpRequest request) {
        int calls = 0;
        engine::HttpResponse got;
        const auto engineThread = std::this_thread::get_id();
        request.onResponse = [&](const engine::HttpResponse& r) {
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

    engine::HttpResponse fetch(engine::HttpClient& client, const std::string& url) {
        engine::HttpRequest request;
        request.url = url;
        return fetch(client, std::move(request));
    }

    engine::EngineQueue queue;
};

// A reply of `status` and `body`, sent whole unless `ending` says otherwise.
inline test_support::LoopbackServer::Reply reply(
    int status, std::string body,
    test_support::LoopbackServer::Reply::Ending ending = test_support::LoopbackServer::Reply::Ending::Complete) {
    test_support::LoopbackServer::Reply r;
    r.status = status;
    r.body = std::move(body);
    r.ending = ending;
    return r;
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
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_, old_;
    bool had_ = false;
};

}  // namespace platform_test
