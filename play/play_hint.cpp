// The play scene's hint: asked for once per section, then shown directly.
#include <string>

#include "catalogue/game_manager.h"
#include "host/native_manager.h"
#include "play/hint_layers.h"
#include "play/play.h"
#include "util/localize.h"
#include "util/singleton.h"

void Play::openHintDialog() {
    const int stageId = stageRecord.stageId;
    if (Singleton<GameManager>::getInstance().isCheckHint(stageId, sectionId)) {
        openHint();
        return;
    }
    auto dialog = HintDialogLayer::create();
    dialog->setName("hint_dialog");
    const engine::Size size = getContentSize();
    dialog->setPosition(size.width / 2, size.height / 2);
    const std::weak_ptr<Play> self = std::static_pointer_cast<Play>(shared());
    // The grant step: touch handlers run on the engine thread already.
    dialog->onSee = [self] {
        if (auto play = self.lock()) {
            NativeManager::sendScreen("ボーナスヒント" + std::to_string(play->stageRecord.stageId) + "_" +
                                      std::to_string(play->sectionId));
            play->openHint();
        }
    };
    addChild(dialog);
}

void Play::openHint() {
    const int stageId = stageRecord.stageId;
    Singleton<GameManager>::getInstance().checkHint(stageId, sectionId);
    auto hint = HintLayer::create(stageRecord.getSectionData(sectionId), stageId,
                                  Localize::getImagePath("illust/" + stageRecord.illust));
    hint->setName("hint_layer");
    const engine::Size size = getContentSize();
    hint->setPosition(size.width / 2, size.height / 2);
    addChild(hint);
}
