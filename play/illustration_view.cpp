#include "play/illustration_view.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/action.h"
#include "engine/core/log.h"
#include "engine/events/touch.h"
#include "engine/widgets/sprite.h"
#include "host/sound_manager.h"
#include "play/swallowing_scroll_view.h"
#include "util/localize.h"
#include "util/singleton.h"

namespace {

// Whole units of a difference, truncated toward zero: a zoom change below 1.0 and a finger
// movement below 21 units both count as none.
float wholeUnits(float difference) { return std::trunc(difference); }

}  // namespace

std::shared_ptr<IllustrationView> IllustrationView::create(const StageManager::StageData& stage,
                                                   const StageManager::SectionData& section) {
    auto view = std::make_shared<IllustrationView>();
    view->sectionRecord = section;
    view->illustPath = Localize::getImagePath("illust/" + stage.illust);
    view->illustImage = engine::Sprite::create(view->illustPath);
    view->setIllust();
    return view;
}

IllustrationView::IllustrationView() = default;

void IllustrationView::setIllust() {
    if (scrollView) {
        return;
    }
    if (!illustImage) {
        illustImage = engine::Sprite::create();
    }
    scrollView = SwallowingScrollView::create(engine::Size(FRAME_WIDTH, FRAME_HEIGHT));

    engine::Size picture = illustImage->getContentSize();
    if (picture.width <= 0 || picture.height <= 0) {
        // A picture that did not load is laid out as a blank frame, so the section stays
        // playable and nothing divides by a zero width.
        engine::logLine("illustration not loaded: \"%s\"", illustPath.c_str());
        picture = engine::Size(FRAME_WIDTH, FRAME_HEIGHT);
    }
    imageScale = FRAME_WIDTH / picture.width;
    const engine::Size content(picture.width * imageScale, picture.height * imageScale);
    scrollView->setContainerSize(content);

    scrollView->setDirection(engine::ZoomScrollView::Direction::Both);
    scrollView->setBounceable(false);
    scrollView->setMaxScale(MAX_ZOOM);
    scrollView->setMinScale(FRAME_WIDTH / content.width);
    scrollView->setZoomScale(scrollView->getMinScale());
    scrollView->setSwallowsTouches(false);
    // The minimum offset puts the picture's top edge at the top of the frame.
    scrollView->setContentOffset(scrollView->minContainerOffset(), false);
    addChild(scrollView);

    illustImage->setScale(imageScale);
    illustImage->setPosition(content.width / 2, content.height / 2);
    scrollView->getContainer()->addChild(illustImage);

    zoomScale = 1;
    scaledAnswerCentre = sectionRecord.answerCentre * imageScale;
    tapContentPoint = (tapPoint - scrollView->getContentOffset()) / zoomScale;

    touchListener = engine::TouchListener::create();
    touchListener->setSwallowTouches(false);
    std::weak_ptr<IllustrationView> self = std::static_pointer_cast<IllustrationView>(shared());
    touchListener->onTouchBegan = [self](const engine::Touch& touch) {
        auto view = self.lock();
        return view && view->touchBegan(touch);
    };
    touchListener->onTouchEnded = [self](const engine::Touch& touch) {
        if (auto view = self.lock()) {
            view->touchEnded(touch);
        }
    };
    // A cancelled touch (the desktop wheel's pinch, a scene change) is never a tap, but the
    // zoom it made must still be recorded, or the next tap would look like a zoom change.
    touchListener->onTouchCancelled = [self](const engine::Touch&) {
        if (auto view = self.lock()) {
            view->zoomScale = view->scrollView->getZoomScale();
        }
    };
}

void IllustrationView::onEnter() {
    engine::Node::onEnter();
    // Leaving the scene drops a node's listeners, so it is attached on every entry. It is
    // ordered with the scroll view and does not swallow: both follow the same touches.
    if (scrollView && touchListener) {
        scrollView->addTouchListener(touchListener);
    }
}

bool IllustrationView::touchBegan(const engine::Touch& touch) {
    const engine::Vec2 location = convertToNodeSpace(touch.getLocation());
    if (!scrollView->getBoundingBox().containsPoint(location)) {
        return false;
    }
    zoomAtTouchBegan = zoomScale;
    touchBeganPoint = location;
    return true;
}

void IllustrationView::touchEnded(const engine::Touch& touch) {
    Singleton<SoundManager>::getInstance().playSe(SoundManager::SeType::PlayTap);
    zoomScale = scrollView->getZoomScale();
    if (wholeUnits(zoomAtTouchBegan - zoomScale) != 0) {
        return;
    }
    // NOTE: one tap is judged at a time; while its flash runs, the tap point stays as it was.
    if (flashing) {
        return;
    }
    const engine::Vec2 location = convertToNodeSpace(touch.getLocation());
    if (std::fabs(wholeUnits(touchBeganPoint.x - location.x)) > TAP_SLOP ||
        std::fabs(wholeUnits(touchBeganPoint.y - location.y)) > TAP_SLOP) {
        return;
    }
    tapPoint = location;
    tapContentPoint = (tapPoint - scrollView->getContentOffset()) / zoomScale;
    showTapFlash();
}

void IllustrationView::showTapFlash() {
    flashing = true;
    auto flash = engine::Sprite::create(Localize::getImagePath("play/touch_1.png"));
    flash->setName("tap_flash");
    flash->setPosition(tapPoint);
    addChild(flash);

    std::vector<std::string> frames;
    for (int i = 1; i <= FLASH_FRAME_COUNT; ++i) {
        frames.push_back(Localize::getImagePath("play/touch_" + std::to_string(i) + ".png"));
    }
    const auto animation =
        engine::Animation::fromFiles(frames, FLASH_FRAME_SECONDS, FLASH_LOOPS, false);
    std::weak_ptr<IllustrationView> self = std::static_pointer_cast<IllustrationView>(shared());
    flash->runAction(engine::sequence({engine::animate(animation), engine::removeSelf(),
                                       engine::callFunc([self] {
                                           if (auto view = self.lock()) {
                                               view->finishFlash();
                                           }
                                       })}));
}

void IllustrationView::finishFlash() {
    flashing = false;
    // The callback may replace this node; keep it and the callable alive until it returns.
    const auto keepAlive = shared();
    const auto callback = onAnswer;
    if (callback) {
        callback();
    }
}

bool IllustrationView::answerCheck() const {
    const float w = sectionRecord.answerSize.width * imageScale;
    const float h = sectionRecord.answerSize.height * imageScale;
    const engine::Rect answer(scaledAnswerCentre.x - w / 2, scaledAnswerCentre.y - h / 2, w, h);
    return answer.containsPoint(tapContentPoint);
}
