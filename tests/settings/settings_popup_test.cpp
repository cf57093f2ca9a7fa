/*
 * Drives the settings popup by taps over a live scene and checks the effects outside it: the sound
 * setting, the music, the calls that reach the host and whether the popup still has a parent. The
 * tests open it through openPopup, which ties its share callback to a counter, and press buttons
 * at their drawn centres. Click sounds are read from taps(), a running count, so tests with
 * several presses compare it with a value noted before. A test that opens popups in a loop has
 * each one off the scene before the next opens.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "player/player_flags.h"
#include "engine/core/director.h"
#include "engine/platform/audio_engine.h"
#include "engine/platform/file_utils.h"
#include "engine/testing/harness.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "host/sound_manager.h"
#include "remote/remote_settings.h"
#include "settings/settings_popup.h"
#include "tests/support/game_state.h"
#include "tests/support/popup_fixture.h"
#include "tests/support/scripted_host.h"
#include "util/localize.h"
#include "util/singleton.h"

namespace {

PlayerFlags& game() {
    return Singleton<PlayerFlags>::getInstance();
}

// The settings popup over a scene whose own button counts the presses that reach it.
class SettingsPopupTest : public PopupOverSceneTest {
protected:
    void SetUp() override { setUpStage("top/bg.png"); }

    // Drops the test's own reference first, so it does not hold the popup through the base
    // fixture's teardown.
    void TearDown() override {
        popup.reset();
        PopupOverSceneTest::TearDown();
    }

    void openPopup() {
        popup = ModalPopup::open<SettingsPopup>(*scene);
        popup->onShare = [this] { ++shares; };
        harness->stepFrames(1);
    }

    // Goes through a screen tap instead of calling the button, so whatever covers the button would
    // take the press. A button of 100 by 60 is tapped at its local point (50, 30).
    void press(const std::shared_ptr<engine::Button>& button) {
        const engine::Size size = button->getContentSize();
        harness->tap(button->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
    }

    static bool musicPlaying() {
        return engine::Director::getInstance().getAudioEngine().isBackgroundMusicPlaying();
    }
    std::string soundImage() const { return popup->getSoundButton()->getNormalSprite()->getTexturePath(); }

    std::shared_ptr<SettingsPopup> popup;
    int shares = 0;
};

TEST_F(SettingsPopupTest, ShowsTheFourButtonsAndSwallowsEveryOtherTouch) {
    openPopup();
    EXPECT_EQ(popup->getTitleLabel()->getString(), "せってい");
    screenshot("settings_popup.png");
    // Review, share and sound sit in one row, left to right, close under them.
    const float reviewX = popup->getReviewButton()->getPositionX();
    const float shareX = popup->getShareButton()->getPositionX();
    const float soundX = popup->getSoundButton()->getPositionX();
    EXPECT_LT(reviewX, shareX);
    EXPECT_LT(shareX, soundX);
    EXPECT_LT(popup->getCloseButton()->getPositionY(), popup->getShareButton()->getPositionY());

    // Points around the buttons and near two opposite corners, so a cover smaller than the screen
    // would let a tap through to the scene's button.
    const engine::Vec2 elsewhere[] = {{320, 120}, {320, 760}, {60, 568}, {2, 2}, {638, 1134}};
    for (const engine::Vec2& p : elsewhere) {
        harness->tap(p);
    }
    EXPECT_EQ(belowPresses, 0);
    EXPECT_EQ(taps(), 0);
    EXPECT_EQ(shares, 0);
    EXPECT_TRUE(host->callsOf("openURL").empty());
    EXPECT_EQ(popup->getParent(), scene.get());
}

TEST_F(SettingsPopupTest, SoundButtonSwitchesTheSettingTheMusicAndItsImage) {
    struct Case {
        bool soundAtFirst;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        game().setSoundEnabled(c.soundAtFirst);
        // The music as the game leaves it for that setting.
        Singleton<SoundManager>::getInstance().playBgm();
        openPopup();
        const std::string firstImage = soundImage();
        EXPECT_EQ(firstImage, SettingsPopup::soundImagePath(c.soundAtFirst));
        EXPECT_EQ(musicPlaying(), c.soundAtFirst);

        // The count carries over from the round before, so only differences from here on mean
        // anything.
        const int before = taps();
        press(popup->getSoundButton());
        EXPECT_EQ(game().isSoundEnabled(), !c.soundAtFirst);
        EXPECT_EQ(musicPlaying(), !c.soundAtFirst);
        EXPECT_EQ(soundImage(), SettingsPopup::soundImagePath(!c.soundAtFirst));
        // The click sounds under the setting as it was: switching off clicks, switching on does not.
        EXPECT_EQ(taps() - before, c.soundAtFirst ? 1 : 0);

        press(popup->getSoundButton());
        EXPECT_EQ(game().isSoundEnabled(), c.soundAtFirst);
        EXPECT_EQ(musicPlaying(), c.soundAtFirst);
        EXPECT_EQ(soundImage(), firstImage);
        // Two presses give one click from either start: with sound on at first it is 1 then 0,
        // with sound off 0 then 1.
        EXPECT_EQ(taps() - before, 1);
        EXPECT_EQ(popup->getParent(), scene.get());
        popup->removeFromParent();
    }
}

TEST_F(SettingsPopupTest, ShareAndReviewActAndKeepThePopupOpen) {
    // The empty link shows that the review button still makes its one openURL call and hands the
    // link over unchanged.
    for (const std::string link : {"https://store.example/enazo", ""}) {
        Singleton<RemoteSettings>::getInstance().share_link = link;
        host->clearCalls();
        openPopup();
        const int before = taps();
        press(popup->getShareButton());
        EXPECT_EQ(shares, 1);
        press(popup->getReviewButton());
        ASSERT_EQ(host->count("openURL"), 1u) << link;
        EXPECT_EQ(host->last("openURL").text(0), link);
        EXPECT_EQ(taps() - before, 2);
        EXPECT_EQ(popup->getParent(), scene.get());
        popup->removeFromParent();
        // The counter belongs to the fixture and would otherwise read 2 after the second round's
        // share.
        shares = 0;
    }
}

TEST_F(SettingsPopupTest, CloseRunsTheOptionalCallbackAndUncoversTheScene) {
    for (const bool withCallback : {true, false}) {
        openPopup();
        int closes = 0;
        if (withCallback) {
            popup->onClose = [&closes] { ++closes; };
        }
        const int before = taps();
        press(popup->getCloseButton());
        EXPECT_EQ(closes, withCallback ? 1 : 0);
        EXPECT_EQ(taps() - before, 1);
        // The fixture's pointer keeps the closed popup alive, so its parent can still be asked
        // for.
        EXPECT_EQ(popup->getParent(), nullptr);
    }
    // The same point was swallowed while a popup was open. A total of exactly 1 also shows that
    // neither close press fell through to the scene.
    harness->tap(engine::Vec2(320, 120));
    EXPECT_EQ(belowPresses, 1);
}

TEST_F(SettingsPopupTest, ShareWithoutACallbackOnlyClicks) {
    openPopup();
    // Takes away the callback that openPopup has just set.
    popup->onShare = nullptr;
    press(popup->getShareButton());
    EXPECT_EQ(taps(), 1);
    EXPECT_EQ(popup->getParent(), scene.get());
}

}  // namespace
