/*
 * Takes a judged section to its verdict popup and on to whatever follows it. openMiss and
 * openClear choose the popup and record the outcome, then give presentResultPopup a member pointer
 * to run when the popup closes: openRetry after a miss, openNext after a clear. A clear stores its
 * status changes before its popup opens, so the cleared count that openNext reads already includes
 * them. The answer panel opened there can share, move on to the next section inside the same
 * scene, or leave for the stage list.
 */
#include "play/play_scene.h"

#include <string>
#include <vector>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/key_value_store.h"
#include "host/native_manager.h"
#include "play/result_popups.h"
#include "remote/remote_settings.h"
#include "util/localize.h"
#include "util/scene_changes.h"
#include "util/singleton.h"

namespace {

const char* const kRetentionSentKey = "RetentionSended";
constexpr float kResultRectangleOffset = 20;

// Stage 3, section 2 with prefix "正解" gives "正解3_2". The first + needs the std::to_string call:
// adding the int itself to prefix would move the pointer instead of joining text.
std::string sectionLabel(const char* prefix, int stageId, int sectionId) {
    return prefix + std::to_string(stageId) + "_" + std::to_string(sectionId);
}

}  // namespace

void PlayScene::openMiss() {
    NativeManager::sendScreen(sectionLabel("不正解", stageRecord.stageId, sectionId));

    presentResultPopup(ModalPopup::open<MissPopup>(*this), &PlayScene::openRetry);
}

void PlayScene::openClear() {
    auto& stages = Singleton<StageManager>::getInstance();
    const int stageId = stageRecord.stageId;
    // One durable write: the section cleared and the next one opened (unless it is cleared
    // already, or is this very section, as in a catalogue of one section).
    std::vector<StageManager::StatusChange> changes{{stageId, sectionId, StageManager::Cleared}};
    const StageManager::SectionPosition next = stages.getNextSection(stageId, sectionId);
    const bool nextIsThis = next == StageManager::SectionPosition{stageId, sectionId};
    // Replaying an old section must not set a successor that is already Cleared back to Open.
    // Clearing 3_2 writes two changes while 3_3 is not yet cleared, and just the first one
    // afterwards.
    if (!nextIsThis && stages.getSectionStatus(next.stageId, next.sectionId) != StageManager::Cleared) {
        changes.push_back({next.stageId, next.sectionId, StageManager::Open});
    }
    stages.setSectionStatuses(changes);
    NativeManager::sendScreen(sectionLabel("正解", stageId, sectionId));

    presentResultPopup(ModalPopup::open<ClearPopup>(*this), &PlayScene::openNext);
    AnswerPopup::preparePictures(sectionRecord);
}

void PlayScene::presentResultPopup(const std::shared_ptr<ResultPopup>& popup,
                              void (PlayScene::*next)(const std::shared_ptr<engine::Node>&)) {
    const std::weak_ptr<PlayScene> self = std::static_pointer_cast<PlayScene>(shared());
    const std::weak_ptr<engine::Node> weakPopup = popup;
    // The popup stores this closure, so capturing the popup strongly would make it own itself and
    // never be freed. The scene is held weakly too: a close that arrives after either has gone
    // does nothing.
    popup->onClose = [self, weakPopup, next] {
        auto play = self.lock();
        auto shown = weakPopup.lock();
        if (!play || !shown) return;
        play->measurementTiming();
        if (play->pendingTrap) {
            // Stopped before the follow-up runs, so the trap cannot come up over the retry screen
            // or the answer panel. The reset makes hasPendingTrap false again.
            play->stopAction(play->pendingTrap);
            play->pendingTrap.reset();
        }
        ((*play).*next)(shown);
    };

    NativeManager::showRectangle(NativeManager::ResultRectangle, kResultRectangleOffset);
    runPacingStep();
}

void PlayScene::openNext(const std::shared_ptr<engine::Node>& clearPopup) {
    const RemoteSettings& info = Singleton<RemoteSettings>::getInstance();
    auto& store = engine::Director::getInstance().getKeyValueStore();
    // A cpe_stage_id of 0 or less names no milestone: it would otherwise fire on a catalogue
    // that lacks the cleared section, where the count stays 0.
    if (info.cpe_stage_id > 0 &&
        Singleton<StageManager>::getInstance().getStageCount(StageManager::Cleared) == info.cpe_stage_id &&
        !store.getBool(kRetentionSentKey, false)) {
        // The count must match exactly: with cpe_stage_id 5 this is sent at a count of 5, not at
        // 6. The stored flag stops a second sending while the count stays at 5 over several
        // clears.
        NativeManager::sendRetention(std::to_string(info.cpe_stage_id) + "clear");
        store.setBool(kRetentionSentKey, true);
    }

    if (clearPopup) {
        clearPopup->removeFromParent();
    }

    auto answer = ModalPopup::open<AnswerPopup>(*this, stageRecord, stageRecord.getSectionData(sectionId));
    const std::weak_ptr<PlayScene> self = std::static_pointer_cast<PlayScene>(shared());
    answer->onShare = [self] {
        auto play = self.lock();
        if (!play) return;
        // Looked up when the share is tapped, from the stage and section the scene holds at that
        // moment.
        const StageManager::SectionData section = play->stageRecord.getSectionData(play->sectionId);
        const std::string message =
            AnswerPopup::formatShareText(Localize::getString("share_text_clear"), play->stageRecord.stageName,
                                       section.sectionName) +
            Singleton<RemoteSettings>::getInstance().share_link;
        const std::string image = engine::Director::getInstance().getFileUtils().fullPathForFilename(
            Localize::getImagePath("illust/" + play->stageRecord.illust));
        NativeManager::shareTwitter(message, image, [] {});
    };
    answer->onNext = [self] {
        auto play = self.lock();
        if (!play) return;
        // Worked out again from the current ids, not carried over from openClear. In a catalogue
        // of one section the next position is this same section, so setIllust simply reopens it.
        const StageManager::SectionPosition next =
            Singleton<StageManager>::getInstance().getNextSection(play->stageRecord.stageId, play->sectionId);
        play->setIllust(next.stageId, next.sectionId);
    };
    answer->onList = [] {
        NativeManager::hideRectangle(NativeManager::ResultRectangle);
        SceneChanges::open(SceneChanges::Target::Stages);
    };
}
