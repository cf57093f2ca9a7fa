/*
 * Drives the consent popup and the partner list it opens by taps and drags at world positions, and
 * checks what is shown, what is blocked and what reaches the host. A test fills the shared
 * RemoteSettings first and opens the popup afterwards, so that the popup is built from those texts
 * and partners. Outcomes are read from the fixture's counters, from the node tree (a closed popup
 * has no parent) and from the openURL calls the scripted host recorded. Positions are compared in
 * world coordinates, where y grows upwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/director.h"
#include "engine/platform/audio_engine.h"
#include "engine/platform/file_utils.h"
#include "engine/testing/harness.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/menu.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "host/sound_manager.h"
#include "remote/remote_settings.h"
#include "remote/consent_popup.h"
#include "tests/support/game_state.h"
#include "tests/support/popup_fixture.h"
#include "tests/support/scripted_host.h"
#include "util/localize.h"
#include "util/singleton.h"

namespace {

// The message the consent host serves, placeholder included.
const char* const kServedMessage =
    "Thank you for playing! %D_NAME% and the partners listed under \"Our Partners\" use "
    "identifiers of this device and similar technologies to show ads, to count how the game is "
    "played and to make it better. Each partner handles this data under its own privacy policy. "
    "Tap \"Consent\" to agree. You can ask us to delete your data at any time from the game's "
    "support page.";

// The tests write straight into this shared object. Those that set no partners count on the list
// being empty when they start.
RemoteSettings& remoteSettings() {
    return Singleton<RemoteSettings>::getInstance();
}

// For terms, both "nothing" and an empty string stand for a partner without a terms link.
RemoteSettings::ConsentPartner partner(const std::string& name, const std::string& privacy, const std::string& terms) {
    return RemoteSettings::ConsentPartner{name, privacy, terms};
}

// The consent popup over the splash art, as the splash opens it, with a button under it
// that counts presses reaching the scene.
class ConsentPopupTest : public PopupOverSceneTest {
protected:
    void SetUp() override { setUpStage("splash.png"); }

    void TearDown() override {
        // The test's own reference goes first; otherwise the popup would still be held while the
        // base class takes the stage down.
        popup.reset();
        PopupOverSceneTest::TearDown();
    }

    // The counting callback is set once open() has returned, so only a later press can raise
    // consents. A second call merely replaces the pointer: the earlier popup stays in the scene
    // unless the test has removed it.
    void openPopup() {
        popup = ModalPopup::open<ConsentPopup>(*scene);
        popup->onConsent = [this] { ++consents; };
        harness->stepFrames(1);
    }

    // Presses the button as a player would, then looks for the list among the consent popup's own
    // children, since it opens on top of that popup and not beside it in the scene. Returns null
    // when the press opened nothing, so callers assert on the result before using it.
    std::shared_ptr<PartnerListPopup> openPartners() {
        tapNode(*popup->getPartnersButton());
        for (const auto& child : popup->getChildren()) {
            if (auto list = std::dynamic_pointer_cast<PartnerListPopup>(child)) {
                return list;
            }
        }
        return nullptr;
    }

    // The middle is taken in the node's own space and then converted, so the offsets and scales of
    // its parents count. A node of 200 by 80 gives the local point (100, 40).
    static engine::Vec2 centreOf(const engine::Node& node) {
        const engine::Size size = node.getContentSize();
        return node.convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    }
    // The tap goes to a point, not to the node: whatever lies on top there receives it. The tests
    // use this to show that a covered button cannot be pressed.
    void tapNode(const engine::Node& node) { harness->tap(centreOf(node)); }

    // Converting two opposite corners takes in the scale of every parent: a node 200 wide under a
    // parent scaled by 0.5 comes out 100 wide. The result is the true box only for nodes that are
    // not rotated.
    static engine::Rect worldBox(const engine::Node& node) {
        const engine::Size size = node.getContentSize();
        const engine::Vec2 a = node.convertToWorldSpace(engine::Vec2(0, 0));
        const engine::Vec2 b = node.convertToWorldSpace(engine::Vec2(size.width, size.height));
        return engine::Rect(a.x, a.y, b.x - a.x, b.y - a.y);
    }

    // Addresses come in the order they were opened, so comparing the whole list also catches a
    // link opened twice or one that should have stayed shut.
    std::vector<std::string> openedUrls() const {
        std::vector<std::string> urls;
        for (const auto& call : host->callsOf("openURL")) {
            urls.push_back(call.text(0));
        }
        return urls;
    }

    // Shared ownership keeps the popup alive after it leaves the scene, which is what lets a test
    // ask for its parent and find none.
    std::shared_ptr<ConsentPopup> popup;
    int consents = 0;
};

// The fallback comes from the string table, which the fixture makes reachable.
TEST_F(ConsentPopupTest, MessageNamesTheCompanyOnceAndNeverShowsABlankPanel) {
    // Only the first placeholder is replaced, so the second case keeps its second one. A near miss
    // such as %D_NAM% is left as it is, and a message that is nothing but the placeholder becomes
    // the bare name.
    struct Case {
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"%D_NAME% uses data.", "QUORVANE LLC. uses data."},
        {"By %D_NAME% and %D_NAME%.", "By QUORVANE LLC. and %D_NAME%."},
        {"We and our partners use data.", "We and our partners use data."},
        {"%D_NAM% is not the placeholder", "%D_NAM% is not the placeholder"},
        {"%D_NAME%", "QUORVANE LLC."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConsentPopup::messageText(c.message), c.shown) << c.message;
    }
    const std::string fallback = ConsentPopup::messageText("");
    EXPECT_NE(fallback.find("QUORVANE LLC."), std::string::npos) << fallback;
    EXPECT_NE(fallback.find("Consent"), std::string::npos) << fallback;
}

TEST_F(ConsentPopupTest, OnlyConsentLeavesThePopupAndNothingBelowIsReached) {
    remoteSettings().consentMessage = kServedMessage;
    openPopup();
    EXPECT_EQ(popup->getMessageLabel()->getString(), ConsentPopup::messageText(kServedMessage));
    EXPECT_EQ(popup->getPartnersButton()->getTitleText(), "Our Partners");
    EXPECT_EQ(popup->getConsentButton()->getTitleText(), "Consent");
    screenshot("consent_popup.png");

    // The first point is the middle of the scene's own button; the others are spread out to far
    // corners, because touches must be held back beyond the panel as well as on it.
    const engine::Vec2 elsewhere[] = {centreOf(*below), {320, 600}, {320, 1000}, {2, 2}, {638, 1134}};
    for (const engine::Vec2& p : elsewhere) {
        harness->tap(p);
    }
    EXPECT_EQ(belowPresses, 0);
    EXPECT_EQ(consents, 0);
    EXPECT_EQ(taps(), 0);
    ASSERT_EQ(popup->getParent(), scene.get());

    tapNode(*popup->getConsentButton());
    EXPECT_EQ(consents, 1);
    EXPECT_EQ(taps(), 1);
    EXPECT_EQ(popup->getParent(), nullptr);
    // The same point as in the blocked taps now gets through, which proves that the zero above
    // came from the popup and not from a tap that missed.
    harness->tap(centreOf(*below));
    EXPECT_EQ(belowPresses, 1);
}

TEST_F(ConsentPopupTest, ConsentWithoutAnOpenerCallbackStillCloses) {
    openPopup();
    // Takes away the callback that openPopup() set; the press must cope with an empty one and
    // still click and close.
    popup->onConsent = nullptr;
    tapNode(*popup->getConsentButton());
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_EQ(taps(), 1);
}

TEST_F(ConsentPopupTest, MessageOfAnyLengthIsReadableBelowTheBandAndAboveTheButtons) {
    std::string manyLines;
    for (int i = 0; i < 40; ++i) manyLines += "Line " + std::to_string(i) + " of what the partners do with data.\n";
    manyLines += "The last line.";
    // One line from the fetch, the served text, the stand-in after a failed fetch, and a
    // message far longer than the panel.
    for (const std::string& message : {std::string("Consent, please."), std::string(kServedMessage), std::string(),
                                       manyLines}) {
        SCOPED_TRACE(message.substr(0, 20));
        remoteSettings().consentMessage = message;
        openPopup();
        harness->stepFrames(1);
        auto view = popup->getMessageView();
        ASSERT_NE(view, nullptr);
        const engine::Rect shown = worldBox(*view);
        const engine::Rect panel = worldBox(*popup->getConsentButton()->getParent());
        // The message's room: below the band, above "Our Partners", which stays in place.
        EXPECT_LE(shown.getMaxY(), panel.getMaxY() - 95);
        EXPECT_GT(shown.getMinY(), worldBox(*popup->getPartnersButton()).getMaxY());
        EXPECT_GT(shown.size.height, 300);
        // The message starts at the top of its room, a little below the band, at full size.
        const engine::Rect text = worldBox(*popup->getMessageLabel());
        EXPECT_NEAR(text.getMaxY(), shown.getMaxY() - 10, 1);
        // A long text has to scroll, not shrink to fit.
        EXPECT_FLOAT_EQ(popup->getMessageLabel()->getScale(), 1.0f);

        // However long, a drag brings its end into the room.
        const engine::Vec2 middle(shown.origin.x + shown.size.width / 2, shown.origin.y + shown.size.height / 2);
        // The drag is far longer than the room is high, and the steps after it let the scrolling
        // come to rest before the text is measured. A short message must survive the same drag
        // with its end still in view.
        harness->drag(middle, middle + engine::Vec2(0, 2000), 0.3);
        harness->step(2);
        EXPECT_GE(worldBox(*popup->getMessageLabel()).getMinY(), shown.getMinY() - 1);
        // The buttons never moved.
        EXPECT_GT(worldBox(*popup->getConsentButton()).getMinY(), panel.getMinY() - 1);
        // Without this the next round would open its popup over the one from this round.
        popup->removeFromParent();
    }
}

TEST_F(ConsentPopupTest, PartnersThenCloseGoesBackToTheSameConsentPopup) {
    remoteSettings().consentMessage = kServedMessage;
    remoteSettings().consentPartners = {partner("Northwind Ads", "https://northwind.example/privacy", "nothing")};
    openPopup();
    const size_t children = popup->getChildrenCount();

    auto list = openPartners();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(taps(), 1);
    EXPECT_EQ(list->getCloseButton()->getTitleText(), "Close");
    // The partner popup covers the consent popup: "Our Partners" cannot be pressed through it.
    // ("Close" sits where "Consent" does.)
    tapNode(*popup->getPartnersButton());
    EXPECT_EQ(taps(), 1);
    EXPECT_EQ(popup->getChildrenCount(), children + 1);

    tapNode(*list->getCloseButton());
    // The press on "Close" lands where "Consent" lies underneath, so a touch leaking through would
    // show up here as a consent.
    EXPECT_EQ(consents, 0);
    EXPECT_EQ(taps(), 2);
    EXPECT_EQ(list->getParent(), nullptr);
    EXPECT_EQ(popup->getChildrenCount(), children);
    EXPECT_TRUE(host->callsOf("openURL").empty());

    ASSERT_NE(openPartners(), nullptr);  // opens again after closing
    // The reopened list is the child added last, hence the last in the popup's children.
    tapNode(*std::dynamic_pointer_cast<PartnerListPopup>(popup->getChildren().back())->getCloseButton());
    tapNode(*popup->getConsentButton());
    EXPECT_EQ(consents, 1);
    EXPECT_EQ(popup->getParent(), nullptr);
}

TEST_F(ConsentPopupTest, EntriesOpenTheirPartnersLinksAndMissingTermsAreGreyAndInactive) {
    remoteSettings().consentPartners = {
        partner("Northwind Ads", "https://northwind.example/privacy", "https://northwind.example/terms"),
        partner("Kestrel Analytics", "https://kestrel.example/privacy", "nothing"),
        partner("Orbit Mediation", "https://orbit.example/privacy", ""),
    };
    openPopup();
    auto list = openPartners();
    ASSERT_NE(list, nullptr);
    screenshot("consent_partners.png");
    host->clearCalls();
    const int tapsBefore = taps();

    // The menu is flat, with three entries to a partner: name, privacy, terms. Partner i has
    // entries 3i to 3i + 2, so the third partner has 6, 7 and 8.
    const auto& entries = list->getMenu()->getChildren();
    ASSERT_EQ(entries.size(), 9u);
    struct Row {
        const char* name;
        bool termsActive;
    };
    const Row rows[] = {{"Northwind Ads", true}, {"Kestrel Analytics", false}, {"Orbit Mediation", false}};
    const engine::Color4B black(0, 0, 0, 255);
    for (size_t i = 0; i < 3; ++i) {
        auto name = std::static_pointer_cast<engine::MenuItemLabel>(entries[3 * i]);
        auto privacy = std::static_pointer_cast<engine::MenuItemLabel>(entries[3 * i + 1]);
        auto terms = std::static_pointer_cast<engine::MenuItemLabel>(entries[3 * i + 2]);
        EXPECT_EQ(name->getLabel()->getString(), rows[i].name);
        EXPECT_EQ(privacy->getLabel()->getString(), "Privacy Policy");
        EXPECT_EQ(terms->getLabel()->getString(), "Terms");
        EXPECT_EQ(privacy->getLabel()->getTextColor(), black);
        // The text is black exactly when the terms can be opened; for the other rows the check
        // asks only that the colour differs.
        EXPECT_EQ(terms->getLabel()->getTextColor() == black, rows[i].termsActive) << rows[i].name;
        for (const auto& entry : {name, privacy, terms}) {
            // The tag is the partner's index, by which the link actions find what to open.
            EXPECT_EQ(entry->getTag(), int(i));
        }
        // Rows read left to right, top to bottom.
        EXPECT_LT(centreOf(*name).x, centreOf(*privacy).x);
        EXPECT_LT(centreOf(*privacy).x, centreOf(*terms).x);
        if (i > 0) {
            // Entry 3i - 2 is the privacy link of the row above: for i = 1 that is entry 1.
            EXPECT_LT(centreOf(*privacy).y, centreOf(*entries[3 * i - 2]).y);
        }
        // Terms are pressed before privacy, which gives the order of the expected addresses. Of
        // the nine presses only four open anything: names and inactive terms add nothing.
        tapNode(*name);
        tapNode(*terms);
        tapNode(*privacy);
    }
    EXPECT_EQ(openedUrls(), (std::vector<std::string>{
                                "https://northwind.example/terms", "https://northwind.example/privacy",
                                "https://kestrel.example/privacy", "https://orbit.example/privacy"}));
    // The link entries neither click nor close the list.
    EXPECT_EQ(taps(), tapsBefore);
    EXPECT_EQ(list->getParent(), popup.get());
}

TEST_F(ConsentPopupTest, APressOnTheEndOfPrivacyPolicyIsNotTakenForTerms) {
    remoteSettings().consentPartners = {partner("Northwind Ads", "https://n.example/p", "https://n.example/t")};
    openPopup();
    auto list = openPartners();
    ASSERT_NE(list, nullptr);
    auto privacy = std::static_pointer_cast<engine::MenuItemLabel>(list->getMenu()->getChildren()[1]);
    const engine::Rect box = worldBox(*privacy);
    host->clearCalls();
    // Three units inside either edge of the text must still count as this entry, so a neighbour's
    // touch area may not reach over it.
    harness->tap(engine::Vec2(box.getMaxX() - 3, box.getMidY()));
    harness->tap(engine::Vec2(box.getMinX() + 3, box.getMidY()));
    EXPECT_EQ(openedUrls(), (std::vector<std::string>{"https://n.example/p", "https://n.example/p"}));
}

TEST_F(ConsentPopupTest, MessageOnlyDocumentShowsAnEmptyPartnerList) {
    remoteSettings().consentMessage = "%D_NAME% asks for your consent.";
    openPopup();
    EXPECT_EQ(popup->getMessageLabel()->getString(), "QUORVANE LLC. asks for your consent.");
    auto list = openPartners();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getMenu()->getChildrenCount(), 0u);
    // A tap on the panel with no rows in it must open nothing.
    harness->tap(engine::Vec2(320, 700));
    tapNode(*list->getCloseButton());
    EXPECT_EQ(list->getParent(), nullptr);
    EXPECT_TRUE(host->callsOf("openURL").empty());
}

TEST_F(ConsentPopupTest, EveryPartnerOfALongListIsShownOnThePanelAndPressable) {
    const int count = 27;  // beyond the twenty rows the list was laid out for
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        remoteSettings().consentPartners.push_back(partner("Partner " + n, "https://p" + n + ".example/", "nothing"));
    }
    openPopup();
    auto list = openPartners();
    ASSERT_NE(list, nullptr);
    screenshot("consent_partners_long.png");
    const auto& entries = list->getMenu()->getChildren();
    ASSERT_EQ(entries.size(), size_t(3 * count));

    // The rows scroll at their own size between the band and "Close", across the panel.
    const engine::Rect closeBox = worldBox(*list->getCloseButton());
    const engine::Rect panel = worldBox(*list->getCloseButton()->getParent());
    const engine::Rect shown = worldBox(*list->getPartnerView());
    EXPECT_GT(shown.getMinY(), closeBox.getMaxY());
    EXPECT_LE(shown.getMaxY(), panel.getMaxY() - 95);
    // Only the sideways bounds are checked for every entry, since rows further down start outside
    // the visible part.
    for (const auto& entry : entries) {
        const engine::Rect box = worldBox(*entry);
        EXPECT_FLOAT_EQ(entry->getParent()->getScale(), 1.0f);
        EXPECT_GE(box.getMinX(), panel.getMinX()) << entry->getTag();
        EXPECT_LE(box.getMaxX(), panel.getMaxX()) << entry->getTag();
    }
    host->clearCalls();
    tapNode(*entries[1]);
    // A drag that starts on an entry scrolls the list and opens nothing; the last row comes up.
    harness->drag(centreOf(*entries[4]), centreOf(*entries[4]) + engine::Vec2(0, 3000), 0.3);
    harness->step(2);
    EXPECT_EQ(openedUrls(), (std::vector<std::string>{"https://p0.example/"}));
    // The privacy link of the last partner is entry 3 * 26 + 1 = 79. It is measured after the
    // drag, and pressing it shows that the row is live and not merely drawn.
    const engine::Rect last = worldBox(*entries[3 * (count - 1) + 1]);
    EXPECT_GE(last.getMinY(), shown.getMinY() - 1);
    tapNode(*entries[3 * (count - 1) + 1]);
    screenshot("consent_partners_long_end.png");
    EXPECT_EQ(openedUrls(), (std::vector<std::string>{"https://p0.example/", "https://p26.example/"}));
}

TEST_F(ConsentPopupTest, ALongPartnerNameWrapsClearOfItsLinks) {
    remoteSettings().consentPartners = {
        partner("Northwind Advertising and Measurement Partners International", "https://n.example/p", "nothing")};
    openPopup();
    auto list = openPartners();
    ASSERT_NE(list, nullptr);
    const auto& entries = list->getMenu()->getChildren();
    ASSERT_EQ(entries.size(), 3u);
    // The name must end to the left of its privacy link; the next check makes sure it was not
    // pushed out over the panel's left edge to get there.
    EXPECT_LT(worldBox(*entries[0]).getMaxX(), worldBox(*entries[1]).getMinX());
    EXPECT_GE(worldBox(*entries[0]).getMinX(), worldBox(*list->getCloseButton()->getParent()).getMinX());
}

TEST_F(ConsentPopupTest, ActionsOnEntriesThatNameNoPartnerDoNothing) {
    remoteSettings().consentPartners = {partner("Northwind Ads", "https://n.example/p", "https://n.example/t")};
    auto list = ModalPopup::open<PartnerListPopup>(*scene);
    auto stray = engine::Node::create();
    // With one partner, 0 is the only valid index: the tags tried are that of an untagged node,
    // the first index past the end and one far beyond it.
    for (int tag : {engine::Node::INVALID_TAG, 1, 1000}) {
        stray->setTag(tag);
        list->privacyAction(stray.get());
        list->termAction(stray.get());
    }
    list->privacyAction(nullptr);
    list->termAction(nullptr);
    EXPECT_TRUE(host->callsOf("openURL").empty());

    // A list built earlier keeps opening what it shows when the fetch appends later.
    remoteSettings().consentPartners.insert(remoteSettings().consentPartners.begin(), partner("Late", "https://late.example/", ""));
    // Index 0 of the settings is now the partner just inserted, yet the list must open the address
    // of the one it shows. Looking the tag up in the live settings would fail here.
    stray->setTag(0);
    list->privacyAction(stray.get());
    EXPECT_EQ(openedUrls(), std::vector<std::string>{"https://n.example/p"});
}

}  // namespace
