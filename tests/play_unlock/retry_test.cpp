// The retry screen: replaying and leaving, the answer button's routes (keyword, confirmed video
// on the screen, the play scene's video), the keyword check and the LINE dialog, and host
// answers that come twice, late or not at all.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/events/event_dispatcher.h"
#include "engine/testing/harness.h"
#include "engine/platform/image.h"
#include "engine/platform/key_value_store.h"
#include "engine/widgets/button.h"
#include "engine/widgets/color_layer.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/label.h"
#include "host/native_callbacks.h"
#include "host/native_manager.h"
#include "navigation/stage_scene.h"
#include "play/play_scene.h"
#include "play/result_popups.h"
#include "play/retry_popup.h"
#include "remote/remote_settings.h"
#include "tests/play_unlock/unlock_fixture.h"
#include "util/localize.h"
#include "util/singleton.h"
#include "tests/support/screenshot.h"

namespace {

// The settings are one shared instance, so a field assigned through this reference is what the
// screens read afterwards. Tests set theirs before they call openPlay.
RemoteSettings& remoteSettings() {
    return Singleton<RemoteSettings>::getInstance();
}

// Asks the catalogue rather than the screen, so the answer still holds once the retry screen has
// been removed.
int sectionStatus(int stageId, int sectionId) {
    return Singleton<StageManager>::getInstance().getSectionStatus(stageId, sectionId);
}

// Dialog overlays open on the retry screen.
int overlayCount(const std::shared_ptr<RetryPopup>& retry) {
    int n = 0;
    for (const auto& child : retry->getChildren()) {
        // The comparison adds 1 for a match and 0 otherwise. Only direct children are looked at,
        // so a colour layer nested inside a dialog does not count twice.
        n += std::dynamic_pointer_cast<engine::LayerColor>(child) != nullptr;
    }
    return n;
}

// Gives -1 for a call recorded without arguments. A first argument that is not an int makes
// std::get throw, which fails the test.
int placeArg(const ScriptedHost::Call& call) {
    return call.args.empty() ? -1 : std::get<int>(call.args[0]);
}

}  // namespace

// Adds a two-section catalogue and a known keyword to the play fixture. Its helpers use ASSERT,
// which on failure returns from the helper alone, so the calling test carries on with its next
// line.
class RetryPopupTest : public UnlockFixture {
protected:
    void SetUp() override {
        // Has to run first: loadCatalogue writes into the harness's writable folder, and the
        // harness is created here.
        UnlockFixture::SetUp();
        loadCatalogue({"よく見てみよう", "二つ目"});
        remoteSettings().answer_key = "nazotoki";
    }
    // Types into the open keyword dialog as a player would: tap, text, done.
    void typeKeyword(const std::shared_ptr<RetryPopup>& retry, const std::string& text) {
        auto box = retry->getKeywordBox();
        ASSERT_TRUE(box);
        box->beginEditing();
        // With an empty text the box is still opened and closed, but nothing is inserted. This is
        // how the "typed nothing" case is played.
        if (!text.empty()) box->insertText(text);
        box->endEditing();
    }
    void pressCompleted(const std::shared_ptr<RetryPopup>& retry) {
        // Goes through a real tap on the dialog's button, so a dialog that is not open fails here
        // on the null node.
        tapNode(buttonWithImage(retry, "line/input/btn_completed.png"));
    }
    // The reveal ends in the clear screen, one frame after the retry screen has gone.
    void expectRevealedOnce(const std::shared_ptr<RetryPopup>& retry) {
        // The caller's pointer keeps the retry screen alive after its removal, which is why its
        // parent can still be asked for.
        harness->stepFrames(1);
        EXPECT_EQ(retry->getParent(), nullptr);
        harness->stepFrames(3);
        EXPECT_EQ(sectionStatus(kStage, 1), StageManager::Cleared);
        // This count is what proves "once": a second reveal would leave two clear screens on the
        // play layer.
        EXPECT_EQ(countOf<ClearPopup>(), 1);
        EXPECT_EQ(countOf<RetryPopup>(), 0);
    }
};

TEST_F(RetryPopupTest, OpensOverThePlaySceneAndReplaysOrLeaves) {
    openPlay(1);
    auto retry = openRetry();
    ASSERT_TRUE(retry);
    // openPlay clears the recorded calls as its last act, so these counts cover just the opening
    // of the retry screen.
    EXPECT_EQ(host->count("checkNetwork"), 1u);
    EXPECT_EQ(host->count("hideFooterBanner"), 1u);  // the retry slot makes way
    EXPECT_TRUE(retry->getAnswerButton()->isEnabled());
    screenshot("retry_screen.png");

    // The sound history keeps growing during a test, so the check is on the difference, not on the
    // total.
    const int taps = tapSounds();
    tapNode(retry->getAgainButton());
    EXPECT_EQ(tapSounds(), taps + 1);
    EXPECT_EQ(countOf<RetryPopup>(), 0);
    // The place passed to the host says which ad slot is given up; here it must be the retry
    // screen's own.
    EXPECT_EQ(placeArg(host->last("hideRectangle")), int(NativeManager::RetryRectangle));
    EXPECT_EQ(host->last("sendScreen").text(0), "ステージ1_1");  // the section started again

    // Again restarts the section within the same play scene, so the fixture's scene pointer is
    // still good for opening a second retry screen.
    retry = openRetry();
    tapNode(retry->getListButton());
    // The calls were not cleared in between: one hide comes from Again, the other from List.
    EXPECT_EQ(host->count("hideRectangle"), 2u);
    // The scene change needs time to run, so the running scene is read only after this step.
    harness->step(1.0);
    auto scene = engine::Director::getInstance().getRunningScene();
    EXPECT_TRUE(std::dynamic_pointer_cast<StageScene>(scene));
}

// Back closes the keyword dialog first, then leaves the retry screen as Again does.
TEST_F(RetryPopupTest, BackClosesTheDialogOnTopThenReplays) {
    remoteSettings().use_line_at = true;
    openPlay(1);
    auto retry = openRetry();
    tapNode(retry->getAnswerButton());
    ASSERT_TRUE(retry->getKeywordBox());
    // Compared as a difference, so the test does not depend on how many layers one dialog is built
    // from.
    const int overlays = overlayCount(retry);
    harness->back();
    EXPECT_EQ(overlayCount(retry), overlays - 1);
    EXPECT_EQ(countOf<RetryPopup>(), 1);
    harness->back();
    EXPECT_EQ(countOf<RetryPopup>(), 0);
    EXPECT_EQ(host->last("sendScreen").text(0), "ステージ1_1");  // the section started again
}

TEST_F(RetryPopupTest, WithoutAVideoAtOpeningTheAnswerButtonStaysOff) {
    remoteSettings().use_line_at = true;  // even the keyword route is closed then
    // Both ways of having no video must end alike. Each pass opens a new play scene, so no button
    // state carries over from the pass before.
    for (const bool removeMethod : {true, false}) {
        SCOPED_TRACE(removeMethod ? "host lacks isReadyVideo" : "no video ready");
        openPlay(1);
        if (removeMethod) {
            host->remove("isReadyVideo");
        } else {
            host->answer("isReadyVideo", false);
        }
        auto retry = openRetry();
        EXPECT_FALSE(retry->getAnswerButton()->isEnabled());
        host->answer("isReadyVideo", true);  // a video that turns up later changes nothing
        // The tap is sent although the button is off. No overlay means the keyword route stayed
        // shut, and no confirmMessage means the video route did too.
        tapNode(retry->getAnswerButton());
        EXPECT_EQ(overlayCount(retry), 0);
        EXPECT_EQ(host->count("confirmMessage"), 0u);
    }
}

// What the player sees of the answer button: its average colour on a screenshot.
engine::Color4B drawnColour(engine::Harness& harness, const engine::Node& button, const std::string& file) {
    const std::string path = test_support::saveScreenshot(harness, file);
    const auto shot = engine::loadImageFile(path);
    // If neither screenshot can be read, the caller compares two equal default colours, gets a
    // difference of 0 and fails, so a missing picture cannot pass as a result.
    if (!shot) return engine::Color4B();
    const engine::Size size = button.getContentSize();
    // The two corners are used directly as pixel positions, so one world unit has to equal one
    // screenshot pixel, and the button must lie wholly inside the picture because the loop below
    // does no clipping.
    const engine::Vec2 low = button.convertToWorldSpace(engine::Vec2(0, 0));
    const engine::Vec2 high = button.convertToWorldSpace(engine::Vec2(size.width, size.height));
    long sum[3] = {0, 0, 0};
    long count = 0;
    // World y grows upwards while picture rows run down from the top, so the upper edge gives the
    // first row. In a picture 1000 high, a button from y 200 to y 300 covers rows 700 to 799.
    for (int y = int(shot->height - high.y); y < int(shot->height - low.y); ++y) {
        for (int x = int(low.x); x < int(high.x); ++x) {
            // Four bytes per pixel, row after row: at width 640, the pixel x 10, y 2 starts at
            // byte (2 * 640 + 10) * 4 = 5160. The fourth byte, alpha, is left out of the sum.
            const uint8_t* p = &shot->rgba[size_t(y * shot->width + x) * 4];
            for (int c = 0; c < 3; ++c) sum[c] += p[c];
            ++count;
        }
    }
    // A button without area covers no pixels; the test on count keeps that from dividing by zero.
    return count ? engine::Color4B(uint8_t(sum[0] / count), uint8_t(sum[1] / count), uint8_t(sum[2] / count), 255)
                 : engine::Color4B();
}

TEST_F(RetryPopupTest, AnAnswerButtonThatIsOffLooksOff) {
    openPlay(1);
    // The temporary pointers in this expression live until the call returns, so the button stays
    // valid while it is being drawn and measured.
    const engine::Color4B on = drawnColour(*harness, *openRetry()->getAnswerButton(), "retry_answer_on.png");
    // Must come before the retry screen opens, because the button's state is settled then and not
    // looked at again.
    host->answer("isReadyVideo", false);
    openPlay(1);
    const engine::Color4B off = drawnColour(*harness, *openRetry()->getAnswerButton(), "retry_answer_off.png");
    // The channels are widened to int before subtracting, so a negative difference does not wrap.
    // For example (200, 180, 160) against (170, 150, 140) gives 30 + 30 + 20 = 80, which passes
    // the limit of 60.
    const int difference = std::abs(on.r - off.r) + std::abs(on.g - off.g) + std::abs(on.b - off.b);
    EXPECT_GT(difference, 60) << "the same button drawn the same way";
}

TEST_F(RetryPopupTest, AnswerButtonTakesTheKeywordRouteOnlyUntilTheKeywordIsKnown) {
    struct Case {
        bool useLineAt;
        bool keyEntered;
        bool expectKeywordDialog;
    };
    // The keyword dialog needs both conditions: the setting on and the keyword not yet entered.
    // Turning either one round sends the press to the video question instead.
    for (const Case& c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        SCOPED_TRACE("use_line_at " + std::to_string(c.useLineAt) + ", key " + std::to_string(c.keyEntered));
        remoteSettings().use_line_at = c.useLineAt;
        // Written in every pass, false as well as true, so that no case inherits the value of the
        // one before.
        engine::Director::getInstance().getKeyValueStore().setBool("AnswerKeyInputed", c.keyEntered);
        openPlay(1);
        auto retry = openRetry();
        tapNode(retry->getAnswerButton());
        EXPECT_EQ(retry->getKeywordBox() != nullptr, c.expectKeywordDialog);
        if (c.expectKeywordDialog) {
            EXPECT_EQ(host->count("confirmMessage"), 0u);
            EXPECT_TRUE(labelWithText(retry, "キーワードを入力してください"));
        } else {
            // ASSERT rather than EXPECT, since the lines below read the arguments of a call that
            // has to exist.
            ASSERT_EQ(host->count("confirmMessage"), 1u);
            const auto confirm = host->last("confirmMessage");
            EXPECT_EQ(confirm.text(0), Localize::getString("movie_answer"));
            EXPECT_EQ(confirm.text(1), Localize::getString("yes"));
            EXPECT_EQ(confirm.text(2), Localize::getString("no"));
            // Answers the open question, so that no wait from this pass is left to react during
            // the next one.
            NativeCallbacks::confirmNegative();
        }
    }
}

TEST_F(RetryPopupTest, ConfirmedVideoRevealsOnceEvenWhenTheHostAnswersTwice) {
    openPlay(1);
    auto retry = openRetry();
    tapNode(retry->getAnswerButton());
    NativeCallbacks::confirmPositive();
    NativeCallbacks::confirmPositive();
    // The first yes uses up the wait, so the second finds nobody listening and no second video
    // starts.
    EXPECT_EQ(host->count("showVideoReward"), 1u);
    // From here on the record holds only what follows the end of the video, which is why the video
    // count is checked before this line and again, as 0, at the end.
    host->clearCalls();
    NativeCallbacks::adstirSuccess();
    NativeCallbacks::adstirSuccess();
    EXPECT_NE(sectionStatus(kStage, 1), StageManager::Cleared);  // nothing changes inside the callback
    expectRevealedOnce(retry);
    EXPECT_EQ(host->count("showVideoReward"), 0u);
    // The reveal hands the retry screen's ad slot back.
    const auto hides = host->callsOf("hideRectangle");
    ASSERT_EQ(hides.size(), 1u);
    EXPECT_EQ(hides.front().args.at(0), engine::HostArg(int(NativeManager::RetryRectangle)));
    const auto screens = host->callsOf("sendScreen");
    // Other screens may be reported during the reveal as well, so only the calls with this name
    // are counted, and there must be exactly one.
    EXPECT_EQ(std::count_if(screens.begin(), screens.end(),
                            [](const ScriptedHost::Call& c) { return c.text(0) == "答えを見る1_1"; }),
              1);
}

TEST_F(RetryPopupTest, DeclinedUnwatchedOrLateVideosChangeNothing) {
    enum class Ending { Declined, VideoFailed, AnsweredAfterAgain };
    // In each ending a positive answer still arrives after the press is over: a second yes, a
    // success after the failure, or a success for a screen already left.
    for (const Ending ending : {Ending::Declined, Ending::VideoFailed, Ending::AnsweredAfterAgain}) {
        SCOPED_TRACE(int(ending));
        openPlay(1);
        auto retry = openRetry();
        tapNode(retry->getAnswerButton());
        if (ending == Ending::Declined) {
            NativeCallbacks::confirmNegative();
            NativeCallbacks::confirmPositive();  // a stray second answer of the same dialog
            EXPECT_EQ(host->count("showVideoReward"), 0u);
        } else {
            NativeCallbacks::confirmPositive();
            if (ending == Ending::VideoFailed) {
                NativeCallbacks::adstirFailed();
            } else {
                // Leaves the screen while the video is still pending, so the success below reaches
                // a retry screen that has been taken off the play layer.
                tapNode(retry->getAgainButton());
            }
            NativeCallbacks::adstirSuccess();
        }
        // A reveal only shows on a later frame, so checking straight after the callback would pass
        // even if one had been set in motion.
        harness->stepFrames(3);
        EXPECT_NE(sectionStatus(kStage, 1), StageManager::Cleared);
        EXPECT_EQ(countOf<ClearPopup>(), 0);
        EXPECT_EQ(countOf<RetryPopup>(), ending == Ending::AnsweredAfterAgain ? 0 : 1);
    }
}

// A host that lacks the dialog or the video (or whose method threw): the press ends as if the
// host had declined, or the video had failed, with one log line, and the screen plays on.
TEST_F(RetryPopupTest, AHostWithoutTheDialogOrTheVideoGetsTheNegativeAnswer) {
    engine::EventDispatcher& events = engine::Director::getInstance().getEventDispatcher();
    openPlay(1);
    auto retry = openRetry();
    // The dialog is still there, so the press gets as far as the question; it is the yes that runs
    // into the missing video.
    host->remove("showVideoReward");
    tapNode(retry->getAnswerButton());
    ::testing::internal::CaptureStderr();
    NativeCallbacks::confirmPositive();
    // Ends the capture begun just before the answer, so the log holds only what that one callback
    // wrote. No frame is stepped in between: the failure is handled inside the callback.
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("showVideoReward: the host lacks it or it failed; the game plays on as if the host had "
                       "answered \"adstir_callback_failed\""),
              std::string::npos)
        << log;
    // A wait left behind would let some later, unrelated success reveal the answer, so the
    // listeners themselves are counted as well as the outcome.
    EXPECT_EQ(events.customListenerCount(HostEvents::kAdstirSuccess), 0u) << "the video's wait stayed";
    NativeCallbacks::adstirSuccess();  // nobody asked for it any more
    harness->stepFrames(3);
    EXPECT_NE(sectionStatus(kStage, 1), StageManager::Cleared);

    // Second half, on the same retry screen: now the question itself cannot be shown, and its wait
    // must be gone as soon as the tap returns.
    host->remove("confirmMessage");
    tapNode(retry->getAnswerButton());
    EXPECT_EQ(events.customListenerCount(HostEvents::kConfirmPositive), 0u) << "the dialog's wait stayed";
    NativeCallbacks::confirmPositive();
    EXPECT_EQ(countOf<RetryPopup>(), 1);
    // The failed presses must not use the button up: the player can still try again.
    EXPECT_EQ(retry->getAnswerButton()->isEnabled(), true);
}

// A host that never answers the dialog holds nothing: the screen takes every press, a press
// asks again, and the one answer that finally comes acts once.
TEST_F(RetryPopupTest, ADialogNeverAnsweredLeavesTheScreenPlayableAndALateAnswerActsOnce) {
    openPlay(1);
    auto retry = openRetry();
    tapNode(retry->getAnswerButton());
    harness->step(15);  // longer than any wait of the game's has to give
    ASSERT_EQ(countOf<RetryPopup>(), 1);
    // The second press has to replace the first one's wait. If both stayed, the single yes below
    // would start two videos, and the last check would count 2 instead of 1.
    tapNode(retry->getAnswerButton());
    EXPECT_EQ(host->count("confirmMessage"), 2u);
    NativeCallbacks::confirmPositive();
    NativeCallbacks::adstirSuccess();
    expectRevealedOnce(retry);
    EXPECT_EQ(host->count("showVideoReward"), 1u);
}

TEST_F(RetryPopupTest, KeywordIsComparedByteForByte) {
    struct Case {
        std::string answerKey;
        std::string typed;
        bool matches;
    };
    remoteSettings().use_line_at = true;
    // The first two cases rule out trimming and case folding: "nazotoki " is 9 bytes against 8,
    // and "Nazotoki" differs in its first byte. The Japanese key checks that multi-byte text, here
    // 12 bytes for 4 characters, comes through the box unchanged.
    for (const Case& c : {Case{"nazotoki", "nazotoki ", false}, Case{"nazotoki", "Nazotoki", false},
                          Case{"nazotoki", "", false}, Case{"なぞとき", "なぞとき", true},
                          Case{"", "", true}, Case{"nazotoki", "nazotoki", true}}) {
        SCOPED_TRACE("key '" + c.answerKey + "', typed '" + c.typed + "'");
        // A match stores this flag, and with it set the next press would go to the video question
        // and never open the keyword dialog.
        engine::Director::getInstance().getKeyValueStore().setBool("AnswerKeyInputed", false);
        // A match also leaves the section cleared. Without this reset the next case would find it
        // cleared before anything was typed, and its check would prove nothing.
        Singleton<StageManager>::getInstance().setSectionStatus(kStage, 1, StageManager::Open);
        remoteSettings().answer_key = c.answerKey;
        openPlay(1);
        auto retry = openRetry();
        tapNode(retry->getAnswerButton());
        typeKeyword(retry, c.typed);
        pressCompleted(retry);
        // Read before any frame is stepped: the flag is stored by the press itself, ahead of the
        // reveal.
        EXPECT_EQ(RetryPopup::isAnswerKeyEntered(), c.matches);
        if (c.matches) {
            expectRevealedOnce(retry);
        } else {
            harness->stepFrames(3);
            EXPECT_TRUE(labelWithText(retry, "キーワードが違います。"));
            EXPECT_TRUE(retry->getKeywordBox());  // the keyword dialog stays under it
            EXPECT_NE(sectionStatus(kStage, 1), StageManager::Cleared);
        }
    }
}

TEST_F(RetryPopupTest, WrongKeywordDialogClosesAlone) {
    remoteSettings().use_line_at = true;
    openPlay(1);
    auto retry = openRetry();
    tapNode(retry->getAnswerButton());
    screenshot("retry_keyword_dialog.png");
    typeKeyword(retry, "hazure");
    pressCompleted(retry);
    // The keyword dialog and the failure dialog on top of it. The test stops here on any other
    // count, since the next steps take the last child to be the failure dialog.
    ASSERT_EQ(overlayCount(retry), 2);
    screenshot("retry_wrong_keyword.png");
    // The failure dialog's close is the topmost "popup/btn_close.png".
    auto failure = retry->getChildren().back();
    // The search starts at the failure dialog and not at the retry screen, because buttonWithImage
    // returns the first match it meets, which need not be the one on top.
    tapNode(buttonWithImage(failure, "popup/btn_close.png"));
    EXPECT_EQ(overlayCount(retry), 1);
    EXPECT_TRUE(retry->getKeywordBox());
    // A wrong try must not be remembered, or the next press would skip the keyword.
    EXPECT_FALSE(RetryPopup::isAnswerKeyEntered());
}

TEST_F(RetryPopupTest, KeywordBoxEditingAndAReopenedDialog) {
    remoteSettings().use_line_at = true;
    openPlay(1);
    auto retry = openRetry();
    tapNode(retry->getAnswerButton());
    auto box = retry->getKeywordBox();
    auto hint = retry->getKeywordHintLabel();
    // The box, and so its text, sits on the input frame's centre, editing or not.
    const engine::Vec2 frameCentre = hint->getParent()->getPosition();
    // Kept so that the position after editing can be compared with the one before it: the box must
    // return to where it started, not merely to some centre.
    const engine::Vec2 start = box->getPosition();
    EXPECT_EQ(start, frameCentre);

    box->beginEditing();
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(box->getPosition(), frameCentre);
    box->endEditing();
    EXPECT_TRUE(hint->isVisible());  // nothing typed: the hint comes back
    EXPECT_EQ(box->getPosition(), start);

    // The same round as above, now with text: leaving the box brings the hint back only when the
    // box is empty.
    box->beginEditing();
    box->insertText("abc");
    box->endEditing();
    EXPECT_EQ(retry->getTypedKeyword(), "abc");
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(box->getPosition(), frameCentre);

    // Cleared so that the banner call from opening the retry screen is not mistaken for the one
    // that closing the dialog must make.
    host->clearCalls();
    tapNode(buttonWithImage(retry, "line/input/btn_close.png"));
    EXPECT_EQ(overlayCount(retry), 0);
    EXPECT_EQ(host->count("hideFooterBanner"), 1u) << "closed, the dialog gives the ad slot back";
    EXPECT_FALSE(retry->getKeywordBox());
    tapNode(retry->getAnswerButton());
    // Reopening builds a new dialog, so the box and the hint label are fetched again; the earlier
    // pointers still refer to the closed one.
    box = retry->getKeywordBox();
    ASSERT_TRUE(box);
    // Kept for the life of the screen, and shown: "completed" checks what the player sees.
    EXPECT_EQ(retry->getTypedKeyword(), "abc");
    EXPECT_EQ(box->getText(), "abc");
    EXPECT_FALSE(retry->getKeywordHintLabel()->isVisible());
    EXPECT_EQ(box->getPosition(), frameCentre);
    screenshot("retry_keyword_reopened.png");

    box->beginEditing();
    // One deletion for each letter of "abc".
    for (int i = 0; i < 3; ++i) box->deleteBackward();
    box->endEditing();
    EXPECT_EQ(retry->getTypedKeyword(), "");  // emptied in the box, emptied for the check
    EXPECT_TRUE(retry->getKeywordHintLabel()->isVisible());
}

TEST_F(RetryPopupTest, LineDialogReplacesTheKeywordDialog) {
    remoteSettings().use_line_at = true;
    openPlay(1);
    auto retry = openRetry();
    tapNode(retry->getAnswerButton());
    tapNode(buttonWithImage(retry, "line/input/word_link.png"));
    // One overlay, not two: the keyword dialog is gone, rather than covered by the new one.
    EXPECT_EQ(overlayCount(retry), 1);
    EXPECT_FALSE(retry->getKeywordBox());
    EXPECT_TRUE(labelWithText(retry, Localize::getString("app_title")));
    screenshot("retry_line_dialog.png");

    for (const char* copier : {"line/friend/btn_copy.png", "line/friend/fukidashi.png"}) {
        tapNode(buttonWithImage(retry, copier));
        EXPECT_EQ(host->last("copyToClipBoard").text(0), "@enazo") << copier;
    }
    // last() would still return the first button's call if the second button did nothing, so the
    // total shows that both taps reached the host.
    EXPECT_EQ(host->count("copyToClipBoard"), 2u);
    for (const char* opener : {"line/friend/btn_line.png", "line/friend/btn_line_s.png"}) {
        tapNode(buttonWithImage(retry, opener));
        EXPECT_EQ(host->last("openURL").text(0), Localize::getString("line_url")) << opener;
    }
    // The count closes the same gap for the two buttons that open the link.
    EXPECT_EQ(host->count("openURL"), 2u);

    host->clearCalls();
    tapNode(buttonWithImage(retry, "line/friend/btn_close.png"));
    EXPECT_EQ(overlayCount(retry), 0);
    EXPECT_EQ(host->count("hideFooterBanner"), 1u);  // the retry slot is back
    ASSERT_EQ(countOf<RetryPopup>(), 1);
}

TEST_F(RetryPopupTest, PlaySceneVideoRouteRevealsOnce) {
    openPlay(1);
    auto retry = openRetry();
    // Called directly, since this route starts from the play scene and not from a button on the
    // retry screen.
    retry->onVideoAnswer();
    ASSERT_EQ(host->count("confirmMessage"), 1u);
    NativeCallbacks::confirmPositive();
    NativeCallbacks::confirmPositive();
    EXPECT_EQ(host->count("showVideoReward"), 1u);
    NativeCallbacks::adstirSuccess();
    NativeCallbacks::adstirSuccess();
    // Checked before any frame is stepped: on this route the screen name is reported inside the
    // callback, and the second success must not report it again.
    EXPECT_EQ(host->callsOf("sendScreen").size(), 1u);
    EXPECT_EQ(host->last("sendScreen").text(0), "動画で答え1-1");
    harness->stepFrames(1);
    EXPECT_EQ(retry->getParent(), nullptr);
    // This route gives up the result slot first, where the answer button's route hides the retry
    // slot. front() needs at least one recorded hide.
    EXPECT_EQ(placeArg(host->callsOf("hideRectangle").front()), int(NativeManager::ResultRectangle));
    EXPECT_EQ(sectionStatus(kStage, 1), StageManager::Cleared);
    EXPECT_EQ(countOf<ClearPopup>(), 1);
}

TEST_F(RetryPopupTest, PlaySceneVideoRouteWithoutAVideoDoesNothing) {
    openPlay(1);
    auto retry = openRetry();
    // Removed only after the retry screen has opened with its button on, so this shows that the
    // route asks for a video itself at the moment it is called.
    host->remove("isReadyVideo");
    retry->onVideoAnswer();
    // No question was put, so this yes has nothing waiting for it and must not start a video.
    NativeCallbacks::confirmPositive();
    harness->stepFrames(2);
    EXPECT_EQ(host->count("confirmMessage"), 0u);
    EXPECT_EQ(host->count("showVideoReward"), 0u);
    EXPECT_EQ(countOf<RetryPopup>(), 1);
}
