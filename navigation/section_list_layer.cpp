/*
 * Shows the sections of one stage as a scrolling column of cards. resetScroll replaces the whole
 * fill: it stores the stage id, makes a card for each section number and records numbers the
 * catalogue lacks in missingSections_. Presses look up cards, missingSections_ and stageId at that
 * moment, so these three must always describe the same fill. A choice leaves through
 * onSectionSelected as stage id and section id.
 */
#include "navigation/section_list_layer.h"

#include <string>

#include "catalogue/stage_manager.h"
#include "engine/events/touch.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "util/localize.h"
#include "util/singleton.h"

namespace {

const engine::Size kListSize(640, 870);
constexpr float kCardGap = 30;
constexpr float kNameFontSize = 30;
constexpr float kNameInset = 120;
constexpr float kNameShift = 200;

}  // namespace

std::shared_ptr<SectionListLayer> SectionListLayer::create() {
    auto layer = std::make_shared<SectionListLayer>();
    layer->build();
    return layer;
}

void SectionListLayer::build() {
    scrollArea = StageCards::buildListFrame(*this, kListSize);
}

// Clears what belongs to the previous stage before anything is read for the new one; a hole left
// over in missingSections_ would make a real section of the same number dead to presses.
void SectionListLayer::resetScroll(int newStageId) {
    scrollArea->removeAllContent();
    stageId = newStageId;
    cards.clear();
    missingSections_.clear();
    press.forget();

    auto& stages = Singleton<StageManager>::getInstance();
    const StageManager::StageData stage = stages.getStageData(stageId);
    const size_t count = stage.sections.size();
    const float frameHeight = StageCards::imageHeight("stage/frame_open.png");
    const std::string numberFormat = Localize::getString("section_file");

    auto content = engine::Layer::create();
    content->setIgnoreAnchorPointForPosition(false);
    content->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    // One gap under each card plus one above the first. With frames of 200 and 3 sections: 230 * 3
    // + 30 = 720. A stage without sections gives just the 30 and no cards.
    const float height = (frameHeight + kCardGap) * float(count) + kCardGap;
    content->setContentSize(engine::Size(kListSize.width, height));

    for (size_t i = 0; i < count; ++i) {
        const int sectionId = int(i) + 1;
        // Section numbers are expected to run from 1 to count. A returned id different from the
        // one asked for means there is no such section: in a stage holding sections 1 and 3, count
        // is 2 and number 2 is a hole.
        const StageManager::SectionData section = stage.getSectionData(sectionId);
        // A hole in the numbering shows as a locked card that nothing opens.
        const bool missing = section.sectionId != sectionId;
        if (missing) {
            missingSections_.insert(sectionId);
        }
        // A hole is given Locked directly, so the catalogue is not asked for the status of a
        // section it doesn't have.
        const int32_t status = missing ? StageManager::Locked : stages.getSectionStatus(stageId, sectionId);
        auto card = engine::Sprite::create(StageCards::frameImage(status));
        const float h = card->getContentSize().height;
        // In the example above the first card is centred at 720 - 30 - 100 = 590 and the third at
        // 720 - 30 - 400 - 100 - 60 = 130, which leaves 30 above the first and 30 below the last.
        card->setPosition(kListSize.width / 2, height - kCardGap - h * float(i) - h / 2 - kCardGap * float(i));
        card->setTag(sectionId);
        StageCards::addNumberAndName(*card, StageCards::fillNumber(numberFormat, sectionId), section.sectionName,
                                     kNameFontSize, kNameInset, kNameShift);
        StageCards::addStatusIcons(*card, status);
        content->addChild(card);
        cards.push_back(card);
    }

    scrollArea->setInnerContainerSize(content->getContentSize());
    const engine::Size inner = scrollArea->getInnerContainerSize();
    content->setPosition(inner.width / 2, inner.height / 2);
    scrollArea->addContent(content);
    // The scroll area keeps its offset across fills; another stage's list starts at its top.
    scrollArea->jumpToTop();
    attachCardPresses(content);
}

std::shared_ptr<engine::Sprite> SectionListLayer::cardAt(const engine::Node& content,
                                                           const engine::Vec2& worldPoint) const {
    return StageCards::cardUnderPress(*this, content, cards, worldPoint);
}

void SectionListLayer::attachCardPresses(const std::shared_ptr<engine::Node>& content) {
    std::weak_ptr<SectionListLayer> weakSelf = std::static_pointer_cast<SectionListLayer>(shared());
    std::weak_ptr<engine::Node> weakContent = content;
    StageCards::attachCardPresses(
        content, shared(), press,
        [weakSelf, weakContent](const engine::Vec2& at, bool& locked) -> std::shared_ptr<engine::Node> {
            auto self = weakSelf.lock();
            auto content = weakContent.lock();
            // The layer's own actions block presses here, so a card can't be chosen while the list
            // is moving.
            if (!self || !content || self->getNumberOfRunningActions() > 0) {
                return nullptr;
            }
            auto card = self->cardAt(*content, at);
            // Refusing a hole here, rather than reporting it as locked, means no number of presses
            // can choose it.
            if (!card || self->missingSections_.count(card->getTag())) {
                return nullptr;
            }
            const auto& stages = Singleton<StageManager>::getInstance();
            // Asked at press time, so a section opened after the fill is treated as open even
            // though its card still shows the old frame.
            locked = stages.getSectionStatus(self->stageId, card->getTag()) == StageManager::Locked;
            return card;
        },
        [weakSelf](const std::shared_ptr<engine::Node>& card) {
            auto self = weakSelf.lock();
            if (self && self->onSectionSelected) {
                // The card carries only the section number, so the stage id comes from the layer's
                // current fill.
                self->onSectionSelected(self->stageId, card->getTag());
            }
        });
}
