// remote_fixture.h — a headless engine, a loopback server standing in for the configuration and
// consent hosts, and helpers that run the launch's fetches to their end.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/http_client.h"
#include "engine/platform/key_value_store.h"
#include "engine/testing/harness.h"
#include "catalogue/launch_document.h"
#include "remote/remote_settings.h"
#include "tests/support/loopback_server.h"
#include "tests/support/sanitizer_lines.h"

namespace remote_test {

using Reply = test_support::LoopbackServer::Reply;

inline Reply jsonReply(const std::string& body, int status = 200) {
    Reply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = "application/json";
    return reply;
}

class RemoteTest : public ::testing::Test {
protected:
    explicit RemoteTest(test_support::LoopbackServer::Tls tls =
                            test_support::LoopbackServer::Tls::None)
        : server(std::make_unique<test_support::LoopbackServer>(tls)) {}

    void SetUp() override {
        info().reset();
        pointAt(*server);
        info().requestTimeoutSeconds = 1;
        setConsent(true);
    }
    void TearDown() override {
        info().reset();
        Singleton<StageManager>::getInstance().clearCatalogue();
    }

    static RemoteSettings& info() { return Singleton<RemoteSettings>::getInstance(); }
    static engine::Director& director() { return engine::Director::getInstance(); }

    void pointAt(const test_support::LoopbackServer& host) {
        info().configHost = host.baseUrl();
        info().consentHost = host.baseUrl();
    }
    static void setConsent(bool given) {
        director().getKeyValueStore().setBool("is_consent", given);
    }
    static std::string savedDocumentPath() { return SavedDocument::inWritableDirectory().path(); }
    std::string savedDocument() const {
        return director().getFileUtils().getStringFromFile(savedDocumentPath());
    }

    // Runs the launch's document load to its end and a little beyond; returns how many times the
    // continuation ran. `log` receives what was written to stderr meanwhile.
    int fetchConfig(const std::string& category = "enazo", const std::string& appName = "nazo",
                    std::string* log = nullptr) {
        int runs = 0;
        ::testing::internal::CaptureStderr();
        loadLaunchDocument(category, appName, [&runs] { ++runs; });
        harness.stepUntil([&] { return runs > 0; }, 15.0);
        settle();
        const std::string written = test_support::withoutSanitizerLines(::testing::internal::GetCapturedStderr());
        if (log) *log = written;
        return runs;
    }
    // Runs a launch without consent, which asks for the consent texts too, to its end; returns
    // how many times the continuation ran.
    int fetchConsent() {
        int runs = 0;
        setConsent(false);
        loadLaunchDocument("enazo", "nazo", [&runs] { ++runs; });
        harness.stepUntil([&] { return runs > 0; }, 15.0);
        settle();
        return runs;
    }
    // Steps until nothing is in flight, plus a few frames, so a second call would be seen.
    void settle() {
        harness.stepUntil([] { return director().getHttpClient().inFlight() == 0; }, 5.0);
        harness.stepFrames(5);
    }

    engine::Harness harness;
    std::unique_ptr<test_support::LoopbackServer> server;
};

}  // namespace remote_test
