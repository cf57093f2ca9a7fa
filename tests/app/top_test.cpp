// The top screen: what it reports and plays on entry, its four buttons, the 40 presses on the
// background, and the host's consent event.
#include <string>
#include <vector>

#include "app/top_scene.h"
#include "player/player_flags.h"
#include "engine/events/event_dispatcher.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "host/native_callbacks.h"
#include "play/play_scene.h"
#include "remote/saved_document.h"
#include "settings/settings_popup.h"
#include "tests/app/launch_fixture.h"

namespace {

using launch_test::jsonReply;
using launch_test::kCatalogue;
using launch_test::kConfigPath;

// Button centres in design space: the background fills the design area.
const engine::Vec2 kStart(320, 200);
// High enough to miss the row of buttons at height 200 and low enough to miss the information
// button in the upper corner, so a tap here lands on the background itself and raises its press
// count.
const engine::Vec2 kBackgroundSpot(320, 700);

// Launches the game against a scripted server and host, then keeps the running top screen and its
// background for the tests. Both members are strong references, so the screen stays alive after
// another scene replaces it until a test resets them.
class TopScreen : public launch_test::LaunchFixture {
protected:
    // The catalogue loaded and a top screen running.
    void openTop() {
        // The catalogue reply and the consent are in place before the launch, because the launch
        // is what uses them; set afterwards they could come too late for the top screen to appear.
        server->on(kConfigPath, jsonReply(kCatalogue));
        Singleton<PlayerFlags>::getInstance().updateConsent();
        launchAndConfigure();
        top = screen<TopScene>();
        ASSERT_NE(top, nullptr);
        // The lookup relies on the background being the first child of the scene. If another node
        // is added before it, the cast or the button lookups below fail, and this index has to
        // follow the new order.
        background = std::dynamic_pointer_cast<engine::Sprite>(top->getChildren().at(0));
        ASSERT_NE(background, nullptr);
        // Entering the screen already calls the host and starts music. Clearing both records here
        // lets a test expect exact numbers, such as one tap sound after one press, without
        // counting what the entry did.
        host->clearCalls();
        engine::Director::getInstance().getAudioEngine().clearHistory();
    }
    // The background's button child whose picture is `name`.
    std::shared_ptr<engine::Button> button(const std::string& name) const {
        // Finds a button by a part of its texture path, so a name works with or without its
        // extension. The match is against the picture shown now: once the sound button has
        // switched, its former name finds nothing.
        for (const auto& child : background->getChildren()) {
            auto b = std::dynamic_pointer_cast<engine::Button>(child);
            if (b && b->getNormalSprite() && b->getNormalSprite()->getTexturePath().find(name) != std::string::npos) {
                return b;
            }
        }
        return nullptr;
    }
    // Gives the button's middle in world space, ready for a tap. A missing button gives a point
    // outside the design area, so the tap hits nothing and the test fails on its own expectation
    // instead of on a null pointer.
    engine::Vec2 centreOf(const std::string& name) const {
        auto b = button(name);
        return b ? b->convertToWorldSpace(engine::Vec2(b->getContentSize().width / 2, b->getContentSize().height / 2))
                 : engine::Vec2(-100, -100);
    }
    // Tells the state of the sound button by which of its two pictures can be found; an empty
    // string means that neither is shown.
    std::string soundPicture() const {
        for (const char* name : {"btn_music_on", "btn_music_off"}) {
            if (button(name)) return name;
        }
        return "";
    }
    // Presses Start and waits out the fade; the play scene it opened, or nullptr.
    std::shared_ptr<PlayScene> pressStart() {
        // Without the wait the fade would still be running and the new scene might not be the
        // current one. A null result therefore means that Start left the player on another screen.
        harness->tap(kStart);
        settle();
        return screen<PlayScene>();
    }
    static bool musicPlaying() { return engine::Director::getInstance().getAudioEngine().isBackgroundMusicPlaying(); }

    std::shared_ptr<TopScene> top;
    std::shared_ptr<engine::Sprite> background;
};

// Launches by hand instead of through openTop(), which clears the host calls and the audio history
// after entry, and those records are what is checked here.
TEST_F(TopScreen, EntryChecksTheNetworkPlaysMusicAndReportsItsName) {
    server->on(kConfigPath, jsonReply(kCatalogue));
    Singleton<PlayerFlags>::getInstance().updateConsent();
    launchAndConfigure();
    ASSERT_NE(screen<TopScene>(), nullptr);
    EXPECT_EQ(host->count("checkNetwork"), 1u);
    EXPECT_EQ(host->last("sendScreen").text(0), "トップ");
    EXPECT_TRUE(musicPlaying());
    screenshot("app_top.png");
}

// Button positions are in the background's own coordinates, and the expected values are computed
// from the loaded picture sizes, so a picture of another size moves the expectation with it. Only
// the margins, the start height, the scale and the order are fixed numbers.
TEST_F(TopScreen, ButtonsSitWhereTheLayoutPutsThem) {
    openTop();
    const engine::Size bg = background->getContentSize();
    auto info = button("btn_i.png");
    auto start = button("btn_start.png");
    auto sound = button("btn_music_on.png");
    auto review = button("btn_review.png");
    ASSERT_TRUE(info && start && sound && review);
    EXPECT_EQ(background->getPosition(), engine::Vec2(320, 568));
    const engine::Size i = info->getContentSize();
    // The margin of 15 is taken from the unscaled size. For a picture 100 wide the centre lies 65
    // from the right edge; drawn at 0.9 it reaches 45 from its centre, so 20 remain visible.
    EXPECT_EQ(info->getPosition(), engine::Vec2(bg.width - i.width / 2 - 15, bg.height - i.height / 2 - 15));
    EXPECT_FLOAT_EQ(info->getScale(), 0.9f);
    EXPECT_EQ(info->getLocalZOrder(), 100);
    EXPECT_EQ(start->getPosition(), engine::Vec2(bg.width / 2, 200));
    const float startHalf = start->getContentSize().width / 2;
    // The neighbours stand 20 away from the start button's sides. With a start button 200 wide and
    // a sound button 80 wide, the sound button's centre is 100 + 40 + 20 = 160 left of the middle;
    // the review button mirrors this on the right.
    EXPECT_FLOAT_EQ(sound->getPositionX(), bg.width / 2 - startHalf - sound->getContentSize().width / 2 - 20);
    EXPECT_FLOAT_EQ(review->getPositionX(), bg.width / 2 + startHalf + review->getContentSize().width / 2 + 20);
    EXPECT_FLOAT_EQ(sound->getPositionY(), 200);
    EXPECT_FLOAT_EQ(review->getPositionY(), 200);
}

TEST_F(TopScreen, InformationAndReviewOpenTheirAddressesAndStay) {
    openTop();
    struct Case {
        const char* button;
        const char* url;
    };
    for (const Case& c : {Case{"btn_i.png", "https://enazo.example.com/privacy"},
                          Case{"btn_review.png", "https://enazo.example.com/app"}}) {
        SCOPED_TRACE(c.button);
        // Both records are cleared per case, so the second button also has to produce exactly one
        // call and one sound of its own.
        host->clearCalls();
        engine::Director::getInstance().getAudioEngine().clearHistory();
        harness->tap(centreOf(c.button));
        EXPECT_EQ(host->count("openURL"), 1u);
        EXPECT_EQ(host->last("openURL").text(0), c.url);
        EXPECT_EQ(effectCount("tap.mp3"), 1);
        settle();
        // Compares the scene object and not just its type, so a top screen that was closed and
        // opened again would fail too.
        EXPECT_EQ(screen<TopScene>(), top);
    }
}

TEST_F(TopScreen, FortiethBackgroundPressClearsAllButTheLastSectionOnce) {
    openTop();
    // Presses on buttons do not count.
    harness->tap(centreOf("btn_i.png"));
    harness->tap(centreOf("btn_review.png"));
    // Stops one press short of the threshold. The two button taps before the loop would bring the
    // total to 41 if they counted, and the sound and the clears would already have happened.
    for (int press = 1; press <= 39; ++press) harness->tap(kBackgroundSpot);
    EXPECT_EQ(top->getBackgroundPressCount(), 39);
    EXPECT_EQ(effectCount("correct_answer.mp3"), 0);
    EXPECT_EQ(stages().getStageCount(StageManager::Cleared), 0);

    harness->tap(kBackgroundSpot);
    EXPECT_EQ(effectCount("correct_answer.mp3"), 1);
    // The catalogue has five sections and the last one, section 2 of stage 2, is left out, which
    // makes four.
    EXPECT_EQ(stages().getStageCount(StageManager::Cleared), 4);
    EXPECT_EQ(stages().getSectionStatus(2, 1), StageManager::Cleared);
    EXPECT_NE(stages().getSectionStatus(2, 2), StageManager::Cleared);

    // Reopens a section that the 40th press cleared. If a later press ran the clearing again, this
    // section would turn back to cleared, so its state shows that the effect happens once.
    stages().setSectionStatus(1, 1, StageManager::Open);
    harness->tap(kBackgroundSpot);  // the 41st
    EXPECT_EQ(effectCount("correct_answer.mp3"), 1);
    EXPECT_EQ(stages().getSectionStatus(1, 1), StageManager::Open);
}

TEST_F(TopScreen, ANewTopScreenCountsAgainFromZero) {
    openTop();
    // Thirty presses on either screen stay below 40, but together they make 60. A count shared
    // between screens would reach the threshold on the tenth press of the second round and play
    // the sound.
    for (int press = 1; press <= 30; ++press) harness->tap(kBackgroundSpot);
    TopScene::open();
    settle();
    auto fresh = screen<TopScene>();
    ASSERT_NE(fresh, nullptr);
    // The fixture still holds the old screen, so its address cannot be reused and different
    // pointers really mean different screens.
    ASSERT_NE(fresh, top);
    for (int press = 1; press <= 30; ++press) harness->tap(kBackgroundSpot);
    EXPECT_EQ(fresh->getBackgroundPressCount(), 30);
    EXPECT_EQ(effectCount("correct_answer.mp3"), 0);
}

TEST_F(TopScreen, SoundButtonSwitchesTheSettingMusicAndPicture) {
    // Switched off before the screen opens, so that the entry itself has to respect the setting:
    // no music and the off picture.
    Singleton<PlayerFlags>::getInstance().setSoundEnabled(false);
    openTop();
    EXPECT_EQ(soundPicture(), "btn_music_off");
    EXPECT_FALSE(musicPlaying());

    // The position is taken once and used for both presses. After the first press the button shows
    // its other picture, and a lookup by the old name would return the point outside the screen.
    const engine::Vec2 sound = centreOf("btn_music_off");
    harness->tap(sound);  // on: no click, music starts
    EXPECT_TRUE(Singleton<PlayerFlags>::getInstance().isSoundEnabled());
    EXPECT_TRUE(musicPlaying());
    EXPECT_EQ(soundPicture(), "btn_music_on");
    EXPECT_EQ(effectCount("tap.mp3"), 0);

    harness->tap(sound);  // off: still clicks, music stops
    EXPECT_FALSE(Singleton<PlayerFlags>::getInstance().isSoundEnabled());
    EXPECT_FALSE(musicPlaying());
    EXPECT_EQ(soundPicture(), "btn_music_off");
    EXPECT_EQ(effectCount("tap.mp3"), 1);
    EXPECT_EQ(top->getBackgroundPressCount(), 0);
}

TEST_F(TopScreen, StartOpensThePlaySceneAtTheLastPlayedSection) {
    openTop();
    // The place is stored after the top screen has opened, so Start has to read it when pressed
    // and not when the screen is built. Being past the first section also keeps the tutorial from
    // being due.
    stages().setLastPlayedStage(2);
    stages().setLastPlayedSection(2);
    harness->tap(kStart);
    EXPECT_EQ(effectCount("tap.mp3"), 1);
    settle();
    auto play = screen<PlayScene>();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getStageRecord().stageId, 2);
    EXPECT_EQ(play->getSectionId(), 2);
}

// A fresh install outside the consent region: the host answers that no consent is needed, the
// top screen shows, and the first Start leads into the tutorial, once.
TEST_F(TopScreen, FreshInstallStartOpensTheTutorialOnce) {
    server->on(kConfigPath, jsonReply(kCatalogue));
    // The host's answer is given from within the call itself, so the handler must be registered
    // before the launch that asks for consent.
    host->onCall("checkGDPR", [] { NativeCallbacks::statusNone(); });
    launchAndConfigure();
    top = screen<TopScene>();
    ASSERT_NE(top, nullptr);
    EXPECT_FALSE(Singleton<PlayerFlags>::getInstance().isTutorialPlayed());
    harness->tap(kStart);
    EXPECT_EQ(effectCount("tap.mp3"), 1);
    settle();
    auto tutorial = screen<PlayScene>();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(tutorial->getStageRecord().stageId, 0);
    EXPECT_EQ(tutorial->getSectionId(), 1);
    // Reads the stored key with a default of false, so true proves that the flag was written to
    // the store when the tutorial opened, before any of it was finished.
    EXPECT_TRUE(store().getBool(PlayerFlags::kPlayedTutorialKey, false));
    EXPECT_EQ(host->last("sendScreen").text(0), "ステージ0_1");

    // Later the player is at stage 1's first section, as after the tutorial; Start goes there,
    // and a new launch does the same.
    stages().setLastPlayedStage(1);
    stages().setLastPlayedSection(1);
    // The first pass opens a new top screen in the running game, the second starts the game again.
    // Start reaches stage 1 in the second pass only if the played flag outlasts boot(); otherwise
    // the tutorial would open again.
    for (bool relaunch : {false, true}) {
        SCOPED_TRACE(relaunch ? "after a new launch" : "same launch");
        if (relaunch) {
            boot();
            server->on(kConfigPath, jsonReply(kCatalogue));
            host->onCall("checkGDPR", [] { NativeCallbacks::statusNone(); });
            launchAndConfigure();
        } else {
            TopScene::open();
            settle();
        }
        ASSERT_NE(screen<TopScene>(), nullptr);
        auto play = pressStart();
        ASSERT_NE(play, nullptr);
        EXPECT_EQ(play->getStageRecord().stageId, 1);
        EXPECT_EQ(play->getSectionId(), 1);
    }
}

// Who is not led into the tutorial by Start: a player who played before the tutorial came to
// every player (a cleared section, or moved on from the first one), and everyone when the
// catalogue has no tutorial.
TEST_F(TopScreen, StartKeepsThePlayersPlaceWhenTheTutorialIsNotDue) {
    std::string withoutTutorial = kCatalogue;
    // Cuts from the opening brace of stage 0 to that of stage 1, which removes the comma between
    // them as well and leaves valid JSON. This needs the tutorial to stand directly before stage
    // 1, with both objects beginning exactly as written here.
    const size_t from = withoutTutorial.find(R"({"stageId": 0)");
    const size_t to = withoutTutorial.find(R"({"stageId": 1)");
    withoutTutorial.erase(from, to - from);
    struct Case {
        const char* what;
        std::string catalogue;
        int clearedSection;  // of stage 1; 0 for none
        // The place stored before the press and also the one Start must open.
        int lastStage, lastSection;
    };
    const Case cases[] = {
        {"cleared the first section, still on it", kCatalogue, 1, 1, 1},
        {"cleared one, on the next", kCatalogue, 1, 1, 2},
        {"moved on without a clear", kCatalogue, 0, 2, 1},
        {"a catalogue without the tutorial", withoutTutorial, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        server->on(kConfigPath, jsonReply(c.catalogue));
        Singleton<PlayerFlags>::getInstance().updateConsent();
        launchAndConfigure();
        // Written after the launch, so a case begins with the tutorial unplayed whatever the
        // launch or the case before left in the store. The flag must still be false at the end, as
        // Start did not lead there.
        store().setBool(PlayerFlags::kPlayedTutorialKey, false);
        // Reopens the sections so that a clear from an earlier case cannot stand in for the reason
        // under test. In the third case nothing is cleared, and only the place 2-1 shows that the
        // player has moved on.
        for (int section = 1; section <= 3; ++section) stages().setSectionStatus(1, section, StageManager::Open);
        if (c.clearedSection > 0) stages().setSectionStatus(1, c.clearedSection, StageManager::Cleared);
        stages().setLastPlayedStage(c.lastStage);
        stages().setLastPlayedSection(c.lastSection);
        ASSERT_NE(screen<TopScene>(), nullptr);
        auto play = pressStart();
        ASSERT_NE(play, nullptr);
        EXPECT_EQ(play->getStageRecord().stageId, c.lastStage);
        EXPECT_EQ(play->getSectionId(), c.lastSection);
        EXPECT_FALSE(Singleton<PlayerFlags>::getInstance().isTutorialPlayed());
    }

    // Left inside the tutorial, which the next document no longer has: on to stage 1.
    boot();
    server->on(kConfigPath, jsonReply(withoutTutorial));
    launchAndConfigure();
    Singleton<PlayerFlags>::getInstance().markTutorialPlayed();
    // The stored place 0-2 names a stage that this catalogue lacks. Start falls back to stage 1,
    // section 1, instead of showing the message for a missing section.
    stages().setLastPlayedStage(0);
    stages().setLastPlayedSection(2);
    auto play = pressStart();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getStageRecord().stageId, 1);
    EXPECT_EQ(play->getSectionId(), 1);
}

// Start never opens a play scene without its section: on a catalogue with nothing to play
// (or without the last played section) the top screen stays and says why, in each language.
TEST_F(TopScreen, StartWithoutItsSectionStaysAndSaysSo) {
    const std::string emptyCatalogue = R"({"status_android": {"review_count": 6}, "data": []})";
    for (const char* language : {"jp", "en"}) {
        SCOPED_TRACE(language);
        boot();
        host->answer("getLanguageCode", std::string(language));
        // Saved by an older game: a fetched document without stages no longer replaces any.
        ASSERT_TRUE(SavedDocument::inWritableDirectory().replace(emptyCatalogue));
        // With the server out of reach no fetched catalogue can take the place of the empty one
        // saved above.
        pointHostsAt(launch_test::kDeadHost);
        Singleton<PlayerFlags>::getInstance().updateConsent();
        launchAndConfigure();
        auto shown = screen<TopScene>();
        ASSERT_NE(shown, nullptr);
        harness->tap(kStart);
        harness->tap(kStart);  // a second press adds no second message
        settle();
        EXPECT_EQ(screen<TopScene>(), shown);
        ASSERT_NE(shown->getChildByName(TopScene::kNoSectionMessageName), nullptr);
        // Gathers the label texts of all children bearing the message name. Two messages would
        // yield two entries, so the comparison with a one-element list also proves that the second
        // press added nothing.
        std::vector<std::string> texts;
        for (const auto& child : shown->getChildren()) {
            if (child->getName() != TopScene::kNoSectionMessageName) continue;
            for (const auto& label : child->getChildren()) {
                if (auto l = std::dynamic_pointer_cast<engine::Label>(label)) texts.push_back(l->getString());
            }
        }
        EXPECT_EQ(texts, (std::vector<std::string>{Localize::getString("no_playable_section")}));
        // A lookup that merely returned its key would satisfy the comparison above; this makes
        // sure that the language has a real text.
        EXPECT_NE(texts.at(0), "no_playable_section");
        screenshot(std::string("app_top_nothing_to_play_") + language + ".png");
    }

    boot();
    openTop();  // a catalogue of five sections, but not the one Start would open
    // Stage 2 exists but its section 9 does not. Start shows the message here and does not pick
    // another section, unlike the case of a player left inside a removed tutorial.
    stages().setLastPlayedStage(2);
    stages().setLastPlayedSection(9);
    harness->tap(kStart);
    settle();
    EXPECT_EQ(screen<TopScene>(), top);
    EXPECT_NE(top->getChildByName(TopScene::kNoSectionMessageName), nullptr);
}

TEST_F(TopScreen, ConsentEventOpensTheSettingsPopupOnTheNextFrameOnce) {
    openTop();
    // Counts the popups among the scene's direct children; a successful cast adds one.
    auto popups = [this] {
        int n = 0;
        for (const auto& child : top->getChildren()) n += std::dynamic_pointer_cast<SettingsPopup>(child) != nullptr;
        return n;
    };
    engine::Director::getInstance().getEventDispatcher().dispatchCustomEvent(HostEvents::kShowGdprPopup);
    EXPECT_EQ(popups(), 0);  // not inside the dispatch
    harness->stepFrames(1);
    ASSERT_EQ(popups(), 1);
    for (const auto& child : top->getChildren()) {
        if (auto config = std::dynamic_pointer_cast<SettingsPopup>(child)) {
            EXPECT_EQ(config->getPosition(), engine::Vec2(320, 568));
            // An empty callback converts to false, so this checks that the top screen has
            // connected the popup's share action.
            EXPECT_TRUE(config->onShare);
        }
    }
    screenshot("app_top_settings_popup.png");
    // The popup takes the presses: none reaches the background count or the start button.
    harness->tap(kBackgroundSpot);
    harness->tap(kStart);
    settle();
    EXPECT_EQ(top->getBackgroundPressCount(), 0);
    EXPECT_EQ(screen<TopScene>(), top);
    // Sent while the first popup is still open. Since opening waits for the next frame, two frames
    // are run before counting, so that a second popup would have had time to appear.
    engine::Director::getInstance().getEventDispatcher().dispatchCustomEvent(HostEvents::kShowGdprPopup);
    harness->stepFrames(2);
    EXPECT_EQ(popups(), 1);
}

TEST_F(TopScreen, ConsentEventAfterTheScreenIsGoneReachesNobody) {
    openTop();
    // Watches the screen without keeping it alive. The fixture's own references must go as well,
    // or the screen would outlive the change of scene and the event would still find a living
    // listener.
    std::weak_ptr<TopScene> gone = top;
    top.reset();
    background.reset();
    harness->tap(kStart);
    settle();
    ASSERT_TRUE(gone.expired());
    // The event is sent once the screen is destroyed. A listener left registered would now run
    // against a dead object; the play scene must simply carry on.
    engine::Director::getInstance().getEventDispatcher().dispatchCustomEvent(HostEvents::kShowGdprPopup);
    harness->stepFrames(2);
    EXPECT_NE(screen<PlayScene>(), nullptr);
}

}  // namespace
