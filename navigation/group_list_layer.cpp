#include "navigation/group_list_layer.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/events/touch.h"
#include "engine/platform/file_utils.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "navigation/group_popup.h"
#include "util/localize.h"
#include "util/singleton.h"
#include "util/utility.h"

namespace {

const engine::Size kListSize(640, 870);
// Slots reserved in a block, not cards made: the layout counts three even for a group with fewer
// stages.
constexpr int kPreviewCount = 3;
constexpr float kGap = 20;
// Space below the open button, before the next block's title; kGap separates the parts inside a
// block.
constexpr float kBlockGap = 50;
constexpr float kCountFontSize = 32;
constexpr float kCountShift = 180;
constexpr int kOutlineWidth = 5;
constexpr float kNameFontSize = 32;
constexpr float kNameInset = 120;
constexpr float kNameShift = 150;

std::string titleName(int groupIndex) {
    return "stage/title_" + std::to_string(groupIndex) + ".png";
}

// A group's title picture as a sprite. A group without one gets an empty sprite (no height),
// and its missing picture is named in the log once a run, however often the list is built.
std::shared_ptr<engine::Sprite> makeTitle(int groupIndex) {
    const std::string path = Localize::getImagePath(titleName(groupIndex));
    if (engine::Director::getInstance().getFileUtils().isFileExist(path)) {
        return engine::Sprite::create(path);
    }
    static std::set<std::string> reported;
    if (reported.insert(path).second) {
        engine::log("image not found: %s", path.c_str());
    }
    return engine::Sprite::create();
}

// Where a block's parts go, from its top (distance from the content's top edge): the centre
// heights of its first preview card and of its open button, and the distance at which the
// next block starts.
float firstCardY(float contentHeight, float top, float titleHeight, float frameHeight) {
    // Heights grow upwards while top is measured downwards, hence the subtraction. With content
    // 9100 high, top 910, a title of 100 and frames of 200, the title's centre is at 8140 and the
    // first card's at 8140 - 50 - 100 - 20 = 7970.
    const float titleY = contentHeight - top - titleHeight / 2;
    return titleY - titleHeight / 2 - frameHeight / 2 - kGap;
}

float openButtonY(float firstY, float frameHeight, float buttonHeight) {
    // Three slots are two steps apart from first to last. From 7970 with frames of 200, the last
    // slot is at 7970 - 220 * 2 = 7530, and a button 80 high is centred at 7530 - 100 - 40 - 20 =
    // 7370.
    const float lastY = firstY - (frameHeight + kGap) * float(kPreviewCount - 1);
    return lastY - frameHeight / 2 - buttonHeight / 2 - kGap;
}

float blockBottom(float contentHeight, float top, float titleHeight, float frameHeight, float buttonHeight) {
    // Goes through the same helpers that place the widgets, so layout and drawing can't drift
    // apart. Continuing the numbers above: 9100 - (7370 - 40 - 50) = 1820, which is 910 below the
    // block's top. contentHeight cancels out of the result.
    const float openY = openButtonY(firstCardY(contentHeight, top, titleHeight, frameHeight), frameHeight, buttonHeight);
    return contentHeight - (openY - buttonHeight / 2 - kBlockGap);
}

}  // namespace

std::shared_ptr<GroupListLayer> GroupListLayer::create() {
    auto layer = std::make_shared<GroupListLayer>();
    layer->build();
    return layer;
}

void GroupListLayer::build() {
    scrollArea = StageCards::buildListFrame(*this, kListSize);
}

bool GroupListLayer::isSliding() const { return getNumberOfRunningActions() > 0; }

void GroupListLayer::onEnter() {
    engine::Layer::onEnter();
    // A scroll brings blocks near the view; they are made before the frame draws them.
    std::weak_ptr<GroupListLayer> weakSelf = std::static_pointer_cast<GroupListLayer>(shared());
    // The scheduled function holds the layer weakly, so it doesn't keep the layer alive and does
    // nothing once the layer is gone. It may also run before the first resetScroll:
    // makeBlocksNearView returns at once while there is no content.
    schedule(
        [weakSelf](float) {
            if (auto self = weakSelf.lock()) {
                self->makeBlocksNearView();
            }
        },
        0, "make_blocks");
}

void GroupListLayer::resetScroll() {
    scrollArea->removeAllContent();
    titleSprites.clear();
    previewCards.clear();
    openButtons.clear();
    titlePress.forget();
    blocks_.clear();
    laidOut_ = 0;

    auto& stages = Singleton<StageManager>::getInstance();
    const int groups = stages.getGroupCount();
    const float titleHeight = StageCards::imageHeight("stage/title_0.png");
    frameHeight_ = StageCards::imageHeight("stage/frame_open.png");
    buttonHeight_ = StageCards::imageHeight("stage/btn_open.png");
    const float blockHeight =
        titleHeight + kGap + (frameHeight_ + kGap) * kPreviewCount + buttonHeight_ + kBlockGap;

    const float contentHeight = blockHeight * float(groups);
    // Every group can be started: its first stage's first section is never left locked, made
    // or not.
    int stagesBefore = 0;
    std::vector<StageManager::StatusChange> toOpen;
    blocks_.resize(size_t(groups));
    for (int g = 0; g < groups; ++g) {
        blocks_[size_t(g)].stagesBefore = stagesBefore;
        const int inGroup = stages.getGroupStageCount(g);
        if (inGroup > 0 && stages.getSectionStatus(stagesBefore + 1, 1) == StageManager::Locked) {
            toOpen.push_back({stagesBefore + 1, 1, StageManager::Open});
        }
        stagesBefore += inGroup;
    }
    // One durable write for them all: the first visit opens a hundred sections.
    stages.setSectionStatuses(toOpen);

    auto content = engine::Layer::create();
    content->setIgnoreAnchorPointForPosition(false);
    content->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    content->setContentSize(engine::Size(kListSize.width, contentHeight));

    scrollArea->setInnerContainerSize(content->getContentSize());
    const engine::Size inner = scrollArea->getInnerContainerSize();
    content->setPosition(inner.width / 2, inner.height / 2);
    scrollArea->addContent(content);
    attachTitlePresses(content);
    content_ = content;
    makeBlocksNearView();
}

void GroupListLayer::layOutThrough(float distance, float contentHeight) {
    // A block's height follows its own title picture, so a block's top is known once every
    // block above it has had its title measured: only as many are measured as the view has
    // reached, not a picture for every group of a long catalogue.
    while (laidOut_ < blocks_.size() && (laidOut_ == 0 || blocks_[laidOut_ - 1].bottom <= distance)) {
        Block& block = blocks_[laidOut_];
        block.top = laidOut_ == 0 ? 0 : blocks_[laidOut_ - 1].bottom;
        block.title = makeTitle(int(laidOut_));
        block.bottom =
            blockBottom(contentHeight, block.top, block.title->getContentSize().height, frameHeight_, buttonHeight_);
        ++laidOut_;
    }
}

void GroupListLayer::makeBlocksNearView() {
    auto content = content_.lock();
    if (!content) {
        return;
    }
    // The content fills the inner container, so the view shows content heights from
    // -containerY to -containerY + the view's height.
    const float viewHeight = scrollArea->getContentSize().height;
    const float shownBottom = -scrollArea->getInnerContainer()->getPositionY();
    const float contentHeight = content->getContentSize().height;
    // Distances from the content's top edge of the band to make.
    const float nearTop = contentHeight - (shownBottom + viewHeight * 2);
    const float nearBottom = contentHeight - (shownBottom - viewHeight);
    layOutThrough(nearBottom, contentHeight);
    bool madeAny = false;
    for (size_t g = 0; g < laidOut_; ++g) {
        const Block& block = blocks_[g];
        if (!block.made && block.bottom >= nearTop && block.top <= nearBottom) {
            addGroupBlock(*content, int(g), block.top);
            madeAny = true;
        }
    }
    if (!madeAny) {
        return;
    }
    titleSprites.clear();
    previewCards.clear();
    openButtons.clear();
    for (const Block& block : blocks_) {
        if (!block.made) {
            continue;
        }
        titleSprites.push_back(block.title);
        previewCards.insert(previewCards.end(), block.cards.begin(), block.cards.end());
        openButtons.push_back(block.open);
    }
}

void GroupListLayer::addGroupBlock(engine::Node& content, int groupIndex, float top) {
    auto& stages = Singleton<StageManager>::getInstance();
    const float contentHeight = content.getContentSize().height;
    Block& block = blocks_[size_t(groupIndex)];
    block.made = true;

    const auto& title = block.title;
    const engine::Size titleSize = title->getContentSize();
    title->setPosition(kListSize.width / 2, contentHeight - top - titleSize.height / 2);
    title->setTag(groupIndex);
    content.addChild(title);

    auto count = Utility::createCustomLabel(std::to_string(stages.getGroupClearedSectionCount(groupIndex)) + "/" +
                                                std::to_string(stages.getGroupSectionCount(groupIndex)),
                                            kCountFontSize, titleSize.width, StageCards::kTextColor);
    count->enableOutline(engine::Color4B::WHITE, kOutlineWidth);
    count->setHorizontalAlignment(engine::TextHAlignment::Center);
    count->setPosition(titleSize.width / 2 + kCountShift, titleSize.height / 2);
    title->addChild(count);

    // Slots keep their place whatever the group holds, so every block has the same height; a
    // group of fewer than three stages leaves its later slots empty rather than showing the
    // next group's stages.
    const int shown = std::min(kPreviewCount, stages.getGroupStageCount(groupIndex));
    const float frameHeight = frameHeight_;
    const float firstY = firstCardY(contentHeight, top, titleSize.height, frameHeight);
    for (int k = 0; k < shown; ++k) {
        block.cards.push_back(
            addPreviewCard(content, block.stagesBefore + 1 + k, k + 1, firstY - (frameHeight + kGap) * float(k)));
    }

    auto open = engine::Button::create(Localize::getImagePath("stage/btn_open.png"));
    open->setPosition(kListSize.width / 2, openButtonY(firstY, frameHeight, open->getContentSize().height));
    std::weak_ptr<GroupListLayer> weakSelf = std::static_pointer_cast<GroupListLayer>(shared());
    open->setOnTouchEnded([weakSelf, groupIndex] {
        auto self = weakSelf.lock();
        if (self && !self->isSliding()) {
            self->openGroup(groupIndex);
        }
    });
    content.addChild(open);
    block.open = open;
}

// stageId is the catalogue-wide id, used for data, tag and callback; positionInGroup is only the
// number printed on the card. The frame and icons show the status at the moment the card is made
// and are not updated afterwards.
std::shared_ptr<engine::Button> GroupListLayer::addPreviewCard(engine::Node& content, int stageId, int positionInGroup, float y) {
    auto& stages = Singleton<StageManager>::getInstance();
    const StageManager::StageData stage = stages.getStageData(stageId);
    const int32_t status = stages.getStageStatus(stageId);

    auto card = engine::Button::create(StageCards::frameImage(status));
    card->setPosition(kListSize.width / 2, y);
    card->setTag(stageId);
    StageCards::addNumberAndName(*card, StageCards::fillNumber(Localize::getString("section_file"), positionInGroup),
                                 stage.stageName, kNameFontSize, kNameInset, kNameShift);
    StageCards::addStatusIcons(*card, status);
    // A preview chooses its stage whatever its status, locked included.
    std::weak_ptr<GroupListLayer> weakSelf = std::static_pointer_cast<GroupListLayer>(shared());
    card->setOnTouchEnded([weakSelf, stageId] {
        auto self = weakSelf.lock();
        // onStageSelected is looked up at press time, so it can be set after the list is built,
        // and an unset one is ignored.
        if (self && !self->isSliding() && self->onStageSelected) {
            self->onStageSelected(stageId);
        }
    });
    content.addChild(card);
    return card;
}

std::shared_ptr<GroupPopup> GroupListLayer::openGroup(int groupIndex) {
    auto popup = ModalPopup::open<GroupPopup>(*this, groupIndex, shared());
    std::weak_ptr<GroupListLayer> weakSelf = std::static_pointer_cast<GroupListLayer>(shared());
    std::weak_ptr<GroupPopup> weakPopup = popup;
    popup->onStageSelected = [weakSelf, weakPopup](int stageId) {
        if (auto self = weakSelf.lock()) {
            if (self->onStageSelected) {
                self->onStageSelected(stageId);
            }
        }
        if (auto shown = weakPopup.lock()) {
            shown->removeFromParent();
        }
    };
    return popup;
}

void GroupListLayer::attachTitlePresses(const std::shared_ptr<engine::Node>& content) {
    std::weak_ptr<GroupListLayer> weakSelf = std::static_pointer_cast<GroupListLayer>(shared());
    std::weak_ptr<engine::Node> weakContent = content;
    StageCards::attachCardPresses(
        content, shared(), titlePress,
        [weakSelf, weakContent](const engine::Vec2& at, bool&) -> std::shared_ptr<engine::Node> {
            auto self = weakSelf.lock();
            auto content = weakContent.lock();
            // A title scrolled out of view still has its place in the content, so a press outside
            // the layer's area is refused before titles are compared.
            if (!self || !content || self->isSliding() || !StageCards::containsPress(*self, at)) {
                return nullptr;
            }
            // The titles are direct children of the content, so their bounding boxes are in its
            // coordinates and the press has to be converted to them first.
            const engine::Vec2 local = content->convertToNodeSpace(at);
            for (const auto& title : self->titleSprites) {
                if (title->getBoundingBox().containsPoint(local)) {
                    return title;
                }
            }
            return nullptr;
        },
        [weakSelf](const std::shared_ptr<engine::Node>& title) {
            if (auto self = weakSelf.lock()) {
                // The tag is the group index given in addGroupBlock.
                self->openGroup(title->getTag());
            }
        });
}
