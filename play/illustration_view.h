// illustration_view.h — the stage illustration in its 600 x 800 frame: the player pans it, zooms
// it up to twice its size and taps it. A tap (not a drag, not a pinch) plays the tap flash at
// the tapped point and then hands over to the play scene through onAnswer, which asks
// answerCheck whether the tap lies in the section's answer rectangle.
// Depends on the engine's node, sprite, actions and touch listeners, SwallowingScrollView,
// the catalogue records (StageManager), Localize (image paths) and SoundManager (tap sound).
//
// Spaces: node space is this node's (origin at the frame's bottom-left corner); content space
// is the scroll view's container at zoom 1, where the picture spans 600 units across.
// node point = content offset + content point × zoom.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "catalogue/stage_manager.h"
#include "engine/core/node.h"

namespace engine {
class Sprite;
struct Touch;
class TouchListener;
}  // namespace engine

class SwallowingScrollView;

class IllustrationView : public engine::Node {
public:
    static constexpr float FRAME_WIDTH = 600;
    static constexpr float FRAME_HEIGHT = 800;
    // Where the play scene puts the frame's bottom-left corner on its full-screen background;
    // popups that show a picture over the frame (the image hint) line it up with these.
    static constexpr float FRAME_LEFT = 20;
    static constexpr float FRAME_BOTTOM = 150;
    static constexpr float MAX_ZOOM = 2.0f;
    // A finger that moved more than this many whole units in x or y made a drag, not a tap.
    static constexpr float TAP_SLOP = 20;
    // The flash frames "play/touch_1.png" .. "play/touch_7.png", shown twice.
    static constexpr int FLASH_FRAME_COUNT = 7;
    static constexpr double FLASH_FRAME_SECONDS = 0.1;
    static constexpr unsigned FLASH_LOOPS = 2;

    // The illustration of stage (its `illust` picture) laid out for section's answer.
    static std::shared_ptr<IllustrationView> create(const StageManager::StageData& stage,
                                                const StageManager::SectionData& section);
    // An empty node; create() is the way to build one.
    IllustrationView();

    // Run when a recognised tap's flash has ended. Set by the play scene right after creation.
    std::function<void()> onAnswer;

    // True when the last recognised tap lies inside the answer rectangle, edges included.
    bool answerCheck() const;
    // Builds the frame, the scroll view and the picture; done once by create (later calls do
    // nothing).
    void setIllust();
    // Plays the tap flash at the tap point, then runs onAnswer.
    void showTapFlash();

    // The frame the player pans and zooms.
    std::shared_ptr<SwallowingScrollView> getScrollView() const { return scrollView; }
    // Factor that brings the picture to 600 units wide (1 for a picture that did not load).
    float getImageScale() const { return imageScale; }
    // True from a recognised tap until its flash has ended; taps are not recognised meanwhile.
    bool isFlashing() const { return flashing; }

    // Attaches the tap listener beside the scroll view's own.
    void onEnter() override;

private:
    bool touchBegan(const engine::Touch& touch);
    void touchEnded(const engine::Touch& touch);
    void finishFlash();

    StageManager::SectionData sectionRecord;
    std::shared_ptr<SwallowingScrollView> scrollView;
    std::string illustPath;
    std::shared_ptr<engine::Sprite> illustImage;
    std::shared_ptr<engine::TouchListener> touchListener;
    float imageScale = 1;
    float zoomScale = 1;
    float zoomAtTouchBegan = 1;
    engine::Vec2 touchBeganPoint;
    engine::Vec2 tapPoint;
    engine::Vec2 scaledAnswerCentre;
    // Where the recognised tap fell in content space, fixed when it was recognised so that a
    // pan, pinch or drag inertia during the flash cannot move the judged point.
    engine::Vec2 tapContentPoint;
    bool flashing = false;
};
