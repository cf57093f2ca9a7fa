// The retry screen's wiring into the play scene: replaying, leaving, and the answer reveal by
// keyword or reward video.
#include <string>

#include "engine/core/director.h"
#include "host/native_callbacks.h"
#include "host/native_manager.h"
#include "play/play_scene.h"
#include "play/retry_popup.h"
#include "util/localize.h"
#include "util/scene_changes.h"

namespace {

constexpr float kRectangleOffset = 20;

// The separator differs by caller: for stage 3, section 2 the direct reveal reports "答えを見る3_2" and
// the video reveal "動画で答え3-2".
std::string screenName(const std::string& prefix, int stageId, const std::string& separator, int sectionId) {
    return prefix + std::to_string(stageId) + separator + std::to_string(sectionId);
}

// A reveal acts only while its retry screen is still up: once the screen has gone (replayed,
// revealed already, scene left) a late answer of the host must not clear the section.
bool stillShown(const std::shared_ptr<RetryPopup>& popup) {
    return popup && popup->getParent() != nullptr;
}

}  // namespace

// Follows a closed miss popup, which it removes first; a null missPopup just skips that step. The
// retry screen's callbacks hold the scene and the screen weakly, since the screen stores them and
// a strong reference to itself would keep it alive.
void PlayScene::openRetry(const std::shared_ptr<engine::Node>& missPopup) {
    if (missPopup) {
        missPopup->removeFromParent();
    }
    NativeManager::showRectangle(NativeManager::RetryRectangle, kRectangleOffset);
    auto retry = ModalPopup::open<RetryPopup>(*this);
    retry->setName("retry_layer");

    const std::weak_ptr<PlayScene> self = std::static_pointer_cast<PlayScene>(shared());
    const std::weak_ptr<RetryPopup> weakRetry = retry;
    retry->onRetry = [self] {
        NativeManager::hideRectangle(NativeManager::RetryRectangle);
        if (auto play = self.lock()) {
            // A replay is a full setIllust with the ids already shown: it builds a fresh
            // illustration or choice card and opens the question panel again.
            play->setIllust(play->stageRecord.stageId, play->sectionId);
        }
    };
    retry->onBackToStages = [] {
        NativeManager::hideRectangle(NativeManager::RetryRectangle);
        SceneChanges::open(SceneChanges::Target::Stages);
    };
    // Clears the section without a right answer: openClear stores the same status changes and
    // shows the same popup as a correct tap.
    retry->onRevealAnswer = [self, weakRetry] {
        auto play = self.lock();
        auto popup = weakRetry.lock();
        if (!play || !stillShown(popup)) {
            return;
        }
        NativeManager::sendScreen(screenName("答えを見る", play->stageRecord.stageId, "_", play->sectionId));
        NativeManager::hideRectangle(NativeManager::RetryRectangle);
        // openClear is queued for the engine thread instead of being called here. The scene is
        // locked again inside the job, because it may have gone by the time the job runs.
        engine::Director::getInstance().runOnEngineThread([self] {
            if (auto shown = self.lock()) {
                shown->openClear();
            }
        });
        // Taken off its parent straight away, without waiting for the queued job: a second reveal
        // then fails stillShown and cannot queue another openClear.
        popup->removeFromParent();
    };
    retry->onOpenLine = [] { NativeManager::openURL(Localize::getString("line_url")); };
    retry->onVideoAnswer = [self, weakRetry] {
        // The yes/no question is asked only when a video is ready, so the player is not offered
        // one that cannot be shown. Otherwise the tap has no effect.
        if (!NativeManager::isReadyVideo() || !weakRetry.lock()) {
            return;
        }
        // The handlers are registered before the question is put, so that even an immediate answer
        // finds them waiting. A "no" has no handler, which leaves the retry screen as it was.
        HostEvents::awaitFirst(weakRetry, {{HostEvents::kConfirmPositive,
                                            [self, weakRetry] {
                                                auto play = self.lock();
                                                auto popup = weakRetry.lock();
                                                if (play && popup) {
                                                    play->showVideoFromRetry(popup);
                                                }
                                            }},
                                           {HostEvents::kConfirmNegative, nullptr}});
        HostEvents::ask(
            "confirmMessage",
            [] {
                return NativeManager::confirmMessage(Localize::getString("movie_answer"), Localize::getString("yes"),
                                                     Localize::getString("no"));
            },
            HostEvents::kConfirmNegative, weakRetry);
    };
}

// Second half of the video route, reached after the player has confirmed. As with the
// confirmation, the outcome handlers are registered before the video is requested. A failed video
// has a null handler, so the retry screen stays up and the section is not cleared.
void PlayScene::showVideoFromRetry(const std::shared_ptr<RetryPopup>& retry) {
    if (!retry) {
        return;
    }
    const std::weak_ptr<PlayScene> self = std::static_pointer_cast<PlayScene>(shared());
    const std::weak_ptr<RetryPopup> weakRetry = retry;
    HostEvents::awaitFirst(weakRetry, {{HostEvents::kAdstirSuccess,
                                        [self, weakRetry] {
                                            auto play = self.lock();
                                            if (!play) {
                                                return;
                                            }
                                            NativeManager::sendScreen(screenName(
                                                "動画で答え", play->stageRecord.stageId, "-", play->sectionId));
                                            // The success handler only reports the screen; the
                                            // change to the scene is queued for the engine thread.
                                            // Scene and popup are both checked again there,
                                            // because the player may have replayed or left between
                                            // the two.
                                            engine::Director::getInstance().runOnEngineThread([self, weakRetry] {
                                                auto shown = self.lock();
                                                auto popup = weakRetry.lock();
                                                if (!shown || !stillShown(popup)) {
                                                    return;
                                                }
                                                // Removed before openClear, so the clear popup does
                                                // not open over the retry screen and a later reveal
                                                // finds stillShown false.
                                                popup->removeFromParent();
                                                NativeManager::hideRectangle(NativeManager::ResultRectangle);
                                                shown->openClear();
                                            });
                                        }},
                                       {HostEvents::kAdstirFailed, nullptr}});
    HostEvents::ask("showVideoReward", NativeManager::showVideoReward, HostEvents::kAdstirFailed, weakRetry);
}
