// The consent texts: message and partners from "/txt/gdpr_v1", "nothing" for a partner without
// terms, and a completion that runs once however the request ends.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/remote/remote_fixture.h"

namespace {

using remote_test::jsonReply;
using remote_test::Reply;
using remote_test::RemoteTest;

class ConsentFetch : public RemoteTest {};

// Lookup from inside gtest's templates does not reach an operator in this unnamed namespace, so
// partners are compared with == at the call site under EXPECT_TRUE, not with EXPECT_EQ.
bool operator==(const RemoteSettings::ConsentPartner& a, const RemoteSettings::ConsentPartner& b) {
    return a.name == b.name && a.privacyUrl == b.privacyUrl && a.termsUrl == b.termsUrl;
}

TEST_F(ConsentFetch, MessageAndPartnersInDocumentOrder) {
    // Four elements give three partners. The string is skipped without leaving a gap, while the
    // last object is kept although it has no "s" and its "t" is a number: the name reads as empty
    // and the terms as "nothing".
    server->on("/txt/gdpr_v1", jsonReply(R"({"m":"We and %D_NAME% use data.","tc":[
        {"s":"Alpha Ads","p":"https://alpha.test/privacy","t":"https://alpha.test/terms"},
        {"s":"Beta","p":"https://beta.test/privacy"},
        "not a partner",
        {"p":"https://gamma.test/privacy","t":7}]})"));
    EXPECT_EQ(fetchConsent(), 1);
    EXPECT_EQ(server->hits("/txt/gdpr_v1"), 1);
    EXPECT_EQ(info().consentMessage, "We and %D_NAME% use data.");
    const std::vector<RemoteSettings::ConsentPartner> partners = {
        {"Alpha Ads", "https://alpha.test/privacy", "https://alpha.test/terms"},
        {"Beta", "https://beta.test/privacy", "nothing"},
        {"", "https://gamma.test/privacy", "nothing"},  // missing or mistyped texts
    };
    // Asserted, not expected, because the loop below indexes the list by the expected size.
    ASSERT_EQ(info().consentPartners.size(), partners.size());
    for (size_t i = 0; i < partners.size(); ++i) {
        EXPECT_TRUE(info().consentPartners[i] == partners[i]) << "partner " << i;
    }
}

TEST_F(ConsentFetch, ASecondDocumentAddsItsPartnersAfterTheFirstOnes) {
    server->on("/txt/gdpr_v1", jsonReply(R"({"m":"first","tc":[{"s":"Alpha","p":"https://alpha.test/p"}]})"));
    ASSERT_EQ(fetchConsent(), 1);
    // Registering the same path again replaces the reply, so the next fetch gets the second
    // document.
    server->on("/txt/gdpr_v1", jsonReply(R"({"m":"second","tc":[{"s":"Beta","p":"https://beta.test/p"}]})"));
    ASSERT_EQ(fetchConsent(), 1);
    // The message is overwritten while the partners accumulate, so fetching twice leaves one text
    // and two partners.
    EXPECT_EQ(info().consentMessage, "second");
    ASSERT_EQ(info().consentPartners.size(), 2u) << "the list is not emptied first";
    EXPECT_EQ(info().consentPartners[0].name, "Alpha");
    EXPECT_EQ(info().consentPartners[1].name, "Beta");
}

TEST_F(ConsentFetch, MessageOnlyMeansNoPartners) {
    // Without "tc" the document is still accepted: the message is stored and the partner list
    // stays empty.
    server->on("/txt/gdpr_v1", jsonReply(R"({"m":"Just this."})"));
    EXPECT_EQ(fetchConsent(), 1);
    EXPECT_EQ(info().consentMessage, "Just this.");
    EXPECT_TRUE(info().consentPartners.empty());
}

TEST_F(ConsentFetch, FailuresKeepTheTextsAndStillComplete) {
    Reply slow = jsonReply(R"({"m":"late"})");
    slow.delayMs = 3000;
    // The cases cover an error status, a late reply and bodies that must be rejected. The
    // zero-byte body is built with an explicit length of 14: nine bytes of valid JSON, the zero
    // and "junk". A parser that stopped at the zero would accept it and store "a". The last body
    // is valid JSON, but a string and not an object.
    const std::vector<std::pair<const char*, Reply>> cases = {
        {"404", jsonReply(R"({"m":"not this"})", 404)},
        {"time-out", slow},
        {"garbage", jsonReply("m=hello")},
        {"embedded zero byte", jsonReply(std::string("{\"m\":\"a\"}\0junk", 14))},
        {"string at the top", jsonReply(R"("m")")},
    };
    // Gives the failures something to damage: a message and one partner that must outlast the
    // whole loop.
    server->on("/txt/gdpr_v1", jsonReply(R"({"m":"first","tc":[{"s":"A","p":"p"}]})"));
    ASSERT_EQ(fetchConsent(), 1);
    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        server->on("/txt/gdpr_v1", reply);
        EXPECT_EQ(fetchConsent(), 1);
        // Both are checked because a reply read in part could replace the message or append a
        // partner.
        EXPECT_EQ(info().consentMessage, "first");
        EXPECT_EQ(info().consentPartners.size(), 1u);
    }
}

TEST_F(ConsentFetch, DeadHostStillCompletes) {
    // Destroys the server before the fetch, so the request has nobody to answer it; the completion
    // must still run once and the message stays empty.
    server.reset();
    EXPECT_EQ(fetchConsent(), 1);
    EXPECT_EQ(info().consentMessage, "");
}

}  // namespace
