// The play scene's hint: asked for once per section, then shown directly.
#include <string>

#include "player/player_flags.h"
#include "host/native_manager.h"
#include "play/hint_popups.h"
#include "play/play_scene.h"
#include "util/localize.h"
#include "util/singleton.h"

void PlayScene::openHintDialog() {
    const int stageId = stageRecord.stageId;
    if (Singleton<PlayerFlags>::getInstance().isCheckHint(stageId, sectionId)) {
        openHint();
        return;
    }
    auto dialog = ModalPopup::open<HintOfferPopup>(*this);
    dialog->setName("hint_dialog");
    const std::weak_ptr<PlayScene> self = std::static_pointer_cast<PlayScene>(shared());
    // The grant step: touch handlers run on the engine thread already.
    dialog->onSee = [self] {
        if (auto play = self.lock()) {
            NativeManager::sendScreen("ボーナスヒント" + std::to_string(play->stageRecord.stageId) + "_" +
                                      std::to_string(play->sectionId));
            play->openHint();
        }
    };
}

void PlayScene::openHint() {
    const int stageId = stageRecord.stageId;
    Singleton<PlayerFlags>::getInstance().checkHint(stageId, sectionId);
    ModalPopup::open<HintPopup>(*this, stageRecord.getSectionData(sectionId), stageId,
                                Localize::getImagePath("illust/" + stageRecord.illust))
        ->setName("hint_layer");
}
