// The configuration fetch against a real server on 127.0.0.1: the document is saved and read
// into RemoteSettings; every kind of failure leaves settings and the saved file alone; the
// continuation runs exactly once in every case.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/host_channel.h"
#include "tests/remote/remote_fixture.h"

namespace {

using remote_test::jsonReply;
using remote_test::Reply;
using remote_test::RemoteTest;

const char* const kDocument = R"({
  "status_android": {
    "isReview": 1, "review_mode": 2, "version": "2.3.4", "share_link": "https://example.test/app",
    "trap_count": 4, "review_count": 6, "cpe_stage_id": 30, "trap_on": 1,
    "use_other_rectangle_id": 1, "adg_ratio": 10, "trap_adg_ratio": 0,
    "answer_key": "なぞ", "use_line_at": 1
  },
  "trap_android": [{"avarage": 10, "appear": 0.5}, {"avarage": 5.5}, {"appear": 2}],
  "data": [{"stageId": 1, "group": 1, "section": [{"sectionId": 1, "answer": "a"}]}]
})";

// The smallest catalogue with something to play: a document without one keeps the saved one.
const char* const kPlayable = R"("data":[{"stageId":1,"section":[{"sectionId":1,"answer":"a"}]}])";

int setupRectangleCalls() {
    int calls = 0;
    for (const auto& call : engine::Director::getInstance().getHostChannel().calls()) {
        if (call.method == "setupRectangle") ++calls;
    }
    return calls;
}

class RemoteConfig : public RemoteTest {};

TEST_F(RemoteConfig, DocumentIsSavedAndReadIntoTheSettings) {
    server->on("/enazo/nazo.json", jsonReply(kDocument));
    EXPECT_EQ(fetchConfig(), 1);
    EXPECT_EQ(server->hits("/enazo/nazo.json"), 1);
    EXPECT_EQ(savedDocument(), kDocument);  // the body, byte for byte

    const RemoteSettings& s = info();
    EXPECT_TRUE(s.isReview);
    EXPECT_EQ(s.review_mode, 2);
    EXPECT_EQ(s.version, "2.3.4");
    EXPECT_EQ(s.share_link, "https://example.test/app");
    EXPECT_EQ(s.trap_count, 4);
    EXPECT_EQ(s.review_count, 6);
    EXPECT_EQ(s.reviewInterval(), 6);
    EXPECT_EQ(s.cpe_stage_id, 30);
    EXPECT_TRUE(s.trap_on);
    EXPECT_TRUE(s.use_other_rectangle_id);
    EXPECT_EQ(s.adg_ratio, 10);
    EXPECT_EQ(s.trap_adg_ratio, 0);
    EXPECT_EQ(s.answer_key, "なぞ");
    EXPECT_TRUE(s.use_line_at);
    // A missing member of a step counts as 0.
    const std::vector<std::pair<float, float>> steps = {{10.0f, 0.5f}, {5.5f, 0.0f}, {0.0f, 2.0f}};
    EXPECT_EQ(s.trapTimings, steps);
    EXPECT_EQ(setupRectangleCalls(), 1);
}

TEST_F(RemoteConfig, SettingsOfTheWrongTypeReadAsAbsent) {
    struct Case {
        const char* status;
        bool trapOn;
        int32_t trapCount;
        const char* version;
        const char* shareLink;
    };
    const std::vector<Case> cases = {
        {R"({"trap_on":1,"trap_count":3,"version":"9","share_link":"x"})", true, 3, "9", "x"},
        {R"({"trap_on":true,"trap_count":3.0})", false, 0, "1.0.0", ""},
        {R"({"trap_on":1.0,"trap_count":"3","version":9,"share_link":null})", false, 0, "1.0.0",
         ""},
        {R"({"trap_on":2,"trap_count":4294967296})", false, 0, "1.0.0", ""},
        {R"({"trap_on":"1","trap_count":-7})", false, -7, "1.0.0", ""},
        {R"([1])", false, 0, "1.0.0", ""},  // "status_android" not an object
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        info().reset();
        pointAt(*server);
        server->on("/enazo/nazo.json",
                   jsonReply(std::string("{") + kPlayable + R"(,"status_android":)" + c.status + "}"));
        ASSERT_EQ(fetchConfig(), 1);
        EXPECT_EQ(info().trap_on, c.trapOn);
        EXPECT_EQ(info().trap_count, c.trapCount);
        EXPECT_EQ(info().version, c.version);
        EXPECT_EQ(info().share_link, c.shareLink);
        // A document read, even without review_count, gives an interval: 0, every section.
        EXPECT_EQ(info().reviewInterval(), 0);
    }
}

TEST_F(RemoteConfig, TrapStepsSkipElementsThatAreNoObjects) {
    server->on("/enazo/nazo.json", jsonReply(std::string("{") + kPlayable + R"(,"trap_android":[3, {"avarage":1e300,"appear":1},
        null, {"avarage":"2","appear":[1]}]})"));
    ASSERT_EQ(fetchConfig(), 1);
    ASSERT_EQ(info().trapTimings.size(), 2u);
    EXPECT_GT(info().trapTimings[0].first, 1e38f);  // held at the largest float
    EXPECT_EQ(info().trapTimings[1], std::make_pair(0.0f, 0.0f));
}

TEST_F(RemoteConfig, FailuresLeaveSettingsAndSavedDocumentAlone) {
    Reply slow = jsonReply("{}");
    slow.delayMs = 3000;  // beyond the one-second time-out
    Reply truncated = jsonReply(R"({"status_android":{"version":"7"}})");
    truncated.ending = Reply::Ending::Truncated;
    Reply silent = jsonReply("{}");
    silent.ending = Reply::Ending::CloseWithoutAnswer;
    // A fine document, but larger than any document should be, sent without a length.
    Reply oversized = jsonReply(std::string("{") + kPlayable + R"(,"pad":")" + std::string(4 * 1024 * 1024, 'x') + "\"}");
    oversized.ending = Reply::Ending::Chunked;
    struct Case {
        const char* name;
        Reply reply;
        bool parseError;
    };
    const std::vector<Case> cases = {
        // Error statuses are not read even when their body is a fine document.
        {"404", jsonReply(R"({"status_android":{"version":"7"}})", 404), false},
        {"500", jsonReply(R"({"status_android":{"version":"7"}})", 500), false},
        {"time-out", slow, false},
        {"truncated", truncated, false},
        {"closed without answer", silent, false},
        {"garbage", jsonReply("<html>busy</html>"), true},
        {"empty body", jsonReply(""), true},
        {"array at the top", jsonReply(R"([{"status_android":{"version":"7"}}])"), true},
        {"trailing comma", jsonReply(R"({"status_android":{"version":"7"},})"), true},
        // Objects that are no configuration document: the saved catalogue must survive them.
        {"empty object", jsonReply("{}"), false},
        {"maintenance notice", jsonReply(R"({"error":"maintenance"})"), false},
        {"settings without a catalogue", jsonReply(R"({"status_android":{"version":"7"}})"), false},
        {"data that is no array", jsonReply(R"({"status_android":{"version":"7"},"data":{}})"), false},
        // Catalogues with nothing to play: they would take the player's stages away.
        {"empty data", jsonReply(R"({"status_android":{"version":"7"},"data":[]})"), false},
        {"data of no stages", jsonReply(R"({"status_android":{"version":"7"},"data":[1,2,3]})"), false},
        {"stages without a playable section",
         jsonReply(R"({"status_android":{"version":"7"},"data":[{"stageId":1,"section":[{"sectionId":1,"answer":""}]},
             {"stageId":2},{"stageId":0,"section":[{"sectionId":1,"answer":"tutorial only"}]}]})"), false},
        {"incomplete byte order mark", jsonReply("\xEF\xBB{}"), true},
        {"document past the size cap, chunked", oversized, false},
    };

    server->on("/enazo/nazo.json", jsonReply(kDocument));
    ASSERT_EQ(fetchConfig(), 1);
    const std::string saved = savedDocument();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->on("/enazo/nazo.json", c.reply);
        std::string log;
        EXPECT_EQ(fetchConfig("enazo", "nazo", &log), 1);
        EXPECT_EQ(log.find("parse error!!\n") != std::string::npos, c.parseError) << log;
        EXPECT_EQ(savedDocument(), saved);
        EXPECT_EQ(info().version, "2.3.4");
        EXPECT_EQ(info().trap_count, 4);
        EXPECT_EQ(info().trapTimings.size(), 3u);
    }
    EXPECT_EQ(setupRectangleCalls(), 1);
}

// A launch that finds nothing new costs a header: the saved document's validators go back to
// the server, and its 304 keeps the saved file and reads the settings from it.
TEST_F(RemoteConfig, NotModifiedKeepsTheSavedDocumentAndItsSettings) {
    Reply first = jsonReply(kDocument);
    first.headers = {{"ETag", "\"v1\""}, {"Last-Modified", "Wed, 23 Dec 2026 10:00:00 GMT"}};
    server->on("/enazo/nazo.json", first);
    ASSERT_EQ(fetchConfig(), 1);
    EXPECT_EQ(server->lastRequestHeader("/enazo/nazo.json", "If-None-Match"), "");

    info().reset();
    pointAt(*server);
    Reply notModified;
    notModified.status = 304;
    server->on("/enazo/nazo.json", notModified);
    ASSERT_EQ(fetchConfig(), 1);
    EXPECT_EQ(server->lastRequestHeader("/enazo/nazo.json", "If-None-Match"), "\"v1\"");
    EXPECT_EQ(server->lastRequestHeader("/enazo/nazo.json", "If-Modified-Since"), "Wed, 23 Dec 2026 10:00:00 GMT");
    EXPECT_EQ(savedDocument(), kDocument);
    EXPECT_EQ(info().version, "2.3.4");
    EXPECT_EQ(info().trap_count, 4);
    EXPECT_EQ(info().reviewInterval(), 6);

    // Without a saved file there is nothing to compare with: the request is a plain one.
    ASSERT_TRUE(engine::Director::getInstance().getFileUtils().removeFile(savedDocumentPath()));
    server->on("/enazo/nazo.json", jsonReply(kDocument));
    ASSERT_EQ(fetchConfig(), 1);
    EXPECT_EQ(server->lastRequestHeader("/enazo/nazo.json", "If-None-Match"), "");
    EXPECT_EQ(savedDocument(), kDocument);
}

TEST_F(RemoteConfig, DeadServerStillRunsTheContinuation) {
    server.reset();  // nothing listens on that port any more
    EXPECT_EQ(fetchConfig(), 1);
    EXPECT_FALSE(engine::Director::getInstance().getFileUtils().isFileExist(savedDocumentPath()));
    EXPECT_EQ(info().version, "1.0.0");
    EXPECT_EQ(info().reviewInterval(), std::nullopt);
}

// The two names come from string tables; encoded, neither can add a segment, a query or a
// fragment, nor climb with "..".
TEST_F(RemoteConfig, NamesStayOnePathSegmentEach) {
    server->on("/a b/../x?y#z.json", jsonReply(std::string("{") + kPlayable + R"(,"status_android":{"version":"odd"}})"));
    server->on("/x.json", jsonReply(std::string("{") + kPlayable + R"(,"status_android":{"version":"escaped"}})"));
    ASSERT_EQ(fetchConfig("a b", "../x?y#z"), 1);
    EXPECT_EQ(server->hits("/a b/../x?y#z.json"), 1);
    EXPECT_EQ(info().version, "odd");

    ASSERT_EQ(fetchConfig("..", "x"), 1);
    EXPECT_EQ(server->hits("/x.json"), 0);
    EXPECT_EQ(server->hits("/../x.json"), 1);
}

TEST_F(RemoteConfig, ConsentMissingFetchesTheConsentTextsBeforeTheContinuation) {
    setConsent(false);
    Reply consent = jsonReply(R"({"m":"Hello %D_NAME%","tc":[{"s":"Ads","p":"https://p"}]})");
    consent.delayMs = 300;
    server->on("/enazo/nazo.json", jsonReply(kDocument));
    server->on("/txt/gdpr_v1", consent);
    int runs = 0;
    std::string messageAtContinuation;
    loadLaunchDocument("enazo", "nazo", [&] {
        ++runs;
        messageAtContinuation = info().consentMessage;
    });
    harness.stepUntil([&] { return runs > 0; }, 15.0);
    settle();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(messageAtContinuation, "Hello %D_NAME%");
    EXPECT_EQ(server->hits("/txt/gdpr_v1"), 1);
}

TEST_F(RemoteConfig, ConsentGivenSkipsTheConsentTexts) {
    server->on("/enazo/nazo.json", jsonReply(kDocument));
    server->on("/txt/gdpr_v1", jsonReply(R"({"m":"x"})"));
    EXPECT_EQ(fetchConfig(), 1);
    EXPECT_EQ(server->hits("/txt/gdpr_v1"), 0);
    EXPECT_EQ(info().consentMessage, "");
}

// Consent missing and the configuration failing: the consent texts are still asked for, and the
// continuation still runs once when that request ends too, here by failing.
TEST_F(RemoteConfig, ConsentMissingAndBothFetchesFailing) {
    setConsent(false);
    server->on("/enazo/nazo.json", jsonReply("{}", 500));
    server->on("/txt/gdpr_v1", jsonReply("oops", 503));
    EXPECT_EQ(fetchConfig(), 1);
    EXPECT_EQ(server->hits("/txt/gdpr_v1"), 1);
}

class RemoteConfigOverTestCa : public RemoteTest {
protected:
    RemoteConfigOverTestCa() : RemoteTest(test_support::LoopbackServer::Tls::TestCa) {}
};

TEST_F(RemoteConfigOverTestCa, TrustedCertificateIsAccepted) {
    director().getHttpClient().setExtraCaFile(test_support::LoopbackServer::caFile());
    server->on("/enazo/nazo.json", jsonReply(kDocument));
    EXPECT_EQ(fetchConfig(), 1);
    EXPECT_EQ(info().version, "2.3.4");
    EXPECT_EQ(savedDocument(), kDocument);
}

TEST_F(RemoteConfigOverTestCa, CertificateOfAnUnknownCaIsRefused) {
    server->on("/enazo/nazo.json", jsonReply(kDocument));
    EXPECT_EQ(fetchConfig(), 1);  // no extra CA: the test CA is unknown
    EXPECT_EQ(info().version, "1.0.0");
    EXPECT_EQ(savedDocument(), "");
}

class RemoteConfigOverUntrusted : public RemoteTest {
protected:
    RemoteConfigOverUntrusted() : RemoteTest(test_support::LoopbackServer::Tls::Untrusted) {}
};

TEST_F(RemoteConfigOverUntrusted, SelfSignedCertificateIsRefusedEvenWithTheTestCa) {
    director().getHttpClient().setExtraCaFile(test_support::LoopbackServer::caFile());
    server->on("/enazo/nazo.json", jsonReply(kDocument));
    EXPECT_EQ(fetchConfig(), 1);
    EXPECT_EQ(server->hits("/enazo/nazo.json"), 0);  // refused before any request was sent
    EXPECT_EQ(info().version, "1.0.0");
    EXPECT_EQ(savedDocument(), "");
}

}  // namespace
