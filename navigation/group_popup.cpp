/*
 * Shows one group's stages as a column of cards on a modal panel and turns a press on a card into
 * a stage choice. build() makes the panel, scroll area and close button, then fillList() reads the
 * group from the stage manager, stacks its cards in a content layer and hands that layer to
 * attachCardPresses(). A touch then goes through the lookup lambda, which finds the card and its
 * lock state, the shared CardPress rule, and the chosen lambda, which calls onStageSelected. The
 * card's tag carries the stage id along that whole path.
 */
#include "navigation/group_popup.h"

#include <string>

#include "catalogue/stage_manager.h"
#include "engine/events/touch.h"
#include "engine/widgets/button.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "util/back_key.h"
#include "util/localize.h"
#include "util/singleton.h"

namespace {

const engine::Size kListSize(640, 870);
// Alpha 200 of 255 lets about a fifth of the list behind show through.
const engine::Color4B kDimColor(0, 0, 0, 200);
constexpr float kPanelPadding = 20;
constexpr float kCloseInset = 30;
constexpr float kCardGap = 30;
constexpr float kFirstCardGap = 20;
constexpr float kNameFontSize = 26;
constexpr float kNameInset = 150;
constexpr float kNameShift = 120;

}  // namespace

GroupPopup::GroupPopup(Key key, int groupIndex, const std::shared_ptr<engine::Node>& owner)
    : ModalPopup(key, kDimColor, kListSize), groupIndex(groupIndex), owner_(owner) {}

void GroupPopup::build() {
    panel = engine::Sprite::create(Localize::getImagePath("stage/popup.png"));
    panel->setPosition(kListSize.width / 2, kListSize.height / 2);
    addChild(panel);
    const engine::Size panelSize = panel->getContentSize();

    // The padding is taken off once per axis, so a centred scroll area leaves half of it on each
    // side: 10 of the 20.
    scrollArea = engine::ScrollView::create(
        engine::Size(panelSize.width - kPanelPadding, panelSize.height - kPanelPadding));
    scrollArea->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    scrollArea->setPosition(panelSize.width / 2, panelSize.height / 2);
    panel->addChild(scrollArea);

    closeButton = engine::Button::create(Localize::getImagePath("stage/btn_close.png"));
    // The button is a child of the popup, not of the panel, so the panel's position is added to
    // reach its top right corner.
    closeButton->setPosition(panel->getPositionX() + panelSize.width / 2 - kCloseInset,
                             panel->getPositionY() + panelSize.height / 2 - kCloseInset);
    onRelease(*closeButton, &GroupPopup::closeSilently);
    addChild(closeButton);
    BackKey::pressOnBack(shared(), closeButton);
    // Comes after the scroll area is made: its width centres the cards and it receives the
    // finished content.
    fillList();
}

void GroupPopup::closeSilently() { closeWith(onClose, CloseSound::Silent); }

void GroupPopup::fillList() {

    auto& stages = Singleton<StageManager>::getInstance();
    const std::vector<StageManager::StageData> group = stages.getStageDataByGroup(groupIndex);
    const float frameHeight = StageCards::imageHeight("stage/frame_open.png");
    // Cards are numbered from 1 within the group, which relies on stage ids running on from group
    // to group: with 10 stages before, id 12 shows as 2.
    const int before = stages.getStageCountBeforeGroup(groupIndex);
    const std::string numberFormat = Localize::getString("stage_file");

    auto content = engine::Layer::create();
    content->setIgnoreAnchorPointForPosition(false);
    content->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    const float width = scrollArea->getContentSize().width;
    // Reserves one open frame plus one gap per stage, while the loop steps by each card's own
    // height, so the lock frame has to be as tall as the open one for the rows to fit.
    const float height = (frameHeight + kCardGap) * float(group.size());
    content->setContentSize(engine::Size(width, height));

    for (size_t i = 0; i < group.size(); ++i) {
        const StageManager::StageData& stage = group[i];
        const int32_t status = stages.getStageStatus(stage.stageId);
        auto card = engine::Sprite::create(StageCards::frameImage(status));
        const float h = card->getContentSize().height;
        // y grows upwards, so rows are counted down from the top. With three cards 170 high the
        // content is 600 high and the centres are 495, 295 and 95, which leaves 20 free above the
        // first card and 10 below the last.
        card->setPosition(width / 2, height - h * float(i) - h / 2 - kCardGap * float(i) - kFirstCardGap);
        card->setTag(stage.stageId);
        StageCards::addNumberAndName(*card, StageCards::fillNumber(numberFormat, stage.stageId - before),
                                     stage.stageName, kNameFontSize, kNameInset, kNameShift);
        StageCards::addStatusIcons(*card, status);
        content->addChild(card);
        cards.push_back(card);
    }

    scrollArea->setInnerContainerSize(content->getContentSize());
    // Read back instead of reusing the content's size, so the cards are centred in whatever size
    // the scroll area really took.
    const engine::Size inner = scrollArea->getInnerContainerSize();
    content->setPosition(inner.width / 2, inner.height / 2);
    scrollArea->addContent(content);
    attachCardPresses(content);
}

std::shared_ptr<engine::Sprite> GroupPopup::cardAt(const engine::Node& content,
                                                       const engine::Vec2& worldPoint) const {
    // Only the panel's scroll area shows cards: one scrolled out of it lies hidden under the
    // dimmed margin or the panel's edge, and a press there must not choose it.
    return StageCards::cardUnderPress(*scrollArea, content, cards, worldPoint);
}

void GroupPopup::attachCardPresses(const std::shared_ptr<engine::Node>& content) {
    // Weak, because the listener hangs on content, which this popup holds: strong captures would
    // tie them in a cycle.
    std::weak_ptr<GroupPopup> weakSelf = std::static_pointer_cast<GroupPopup>(shared());
    std::weak_ptr<engine::Node> weakContent = content;
    StageCards::attachCardPresses(
        content, shared(), press,
        [weakSelf, weakContent](const engine::Vec2& at, bool& locked) -> std::shared_ptr<engine::Node> {
            auto self = weakSelf.lock();
            auto content = weakContent.lock();
            if (!self || !content) {
                return nullptr;
            }
            auto owner = self->owner_.lock();
            // An owner that is gone skips this test, and the cards then stay pressable.
            if (owner && owner->getNumberOfRunningActions() > 0) {
                return nullptr;
            }
            auto card = self->cardAt(*content, at);
            if (card) {
                // The status is looked up at the press, not remembered from when the card was
                // drawn.
                locked = Singleton<StageManager>::getInstance().getStageStatus(card->getTag()) == StageManager::Locked;
            }
            return card;
        },
        [weakSelf](const std::shared_ptr<engine::Node>& card) {
            auto self = weakSelf.lock();
            if (self && self->onStageSelected) {
                self->onStageSelected(card->getTag());
            }
        });
}
