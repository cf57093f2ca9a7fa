// input_script.h — scripted input in design coordinates, for headless runs, tools and tests.
// Depends on geometry.h and application.h (the frame length).
//
// One command per line; blank lines and '#' comments (to the end of the line) are skipped:
//   tap X Y                       down, one frame, up, one frame
//   press NAME                    a tap at the centre of the node named NAME in the running
//                                 scene, looked up when the tap is due (skipped, with a log
//                                 line, when there is none)
//   drag X1 Y1 X2 Y2 SECONDS      touch 0 from the first point to the second, a move per frame
//   pinch X Y SCALE SECONDS       touches 1 and 2 on either side of (X, Y), 100 units apart at
//                                 the start and 100 * SCALE at the end
//   wait SECONDS                  frames without input
//   back                          one back press (Escape on a desktop, a phone's back key),
//                                 then one frame
//   screenshot FILE               a PNG of the current frame (the rest of the line is the path)
// A command expands into steps: touch events, frames and screenshots, run in order. A drag or
// pinch lasts at most 60 seconds (a step per frame); a wait is one step however long.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {

class EventDispatcher;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct ScriptCommand {
    enum class Kind { Tap, Press, Drag, Pinch, Wait, Back, Screenshot };
    Kind kind = Kind::Wait;
    Vec2 from, to;        // tap: from; drag: from -> to; pinch: from is the centre
    float scale = 1;      // pinch
    double seconds = 0;   // drag, pinch, wait
    std::string path;     // screenshot
    std::string target;   // press: the node's name
    int line = 0;
};

struct InputStep {
    enum class Kind { Touch, Frames, Back, Screenshot };
    Kind kind = Kind::Frames;
    TouchPhase phase = TouchPhase::Began;
    int id = 0;
    Vec2 location;
    std::string target;   // Touch: when set, the location is the centre of the node so named
    unsigned frames = 0;  // Frames: how many
    std::string path;     // Screenshot
};

// Parses a script. Returns nullopt and sets error ("line N: ...") at the first bad line.
std::optional<std::vector<ScriptCommand>> parseInputScript(const std::string& text, std::string& error);
// Reads and parses a script file. Returns nullopt with the reason in error.
std::optional<std::vector<ScriptCommand>> loadInputScript(const std::string& path, std::string& error);
// The steps of one command, with frames of kManualFrameSeconds.
std::vector<InputStep> expandCommand(const ScriptCommand& command);
// The centre of the node named target in the running scene, in design coordinates; nullopt
// when there is none.
std::optional<Vec2> namedNodeCentre(const std::string& target);
// Hands one touch event to the dispatcher.
void deliverTouch(EventDispatcher& dispatcher, TouchPhase phase, int id, const Vec2& location);
// Hands one back press to the running director's dispatcher.
void deliverBack();

// Walks the steps of a script, one frame at a time.
class ScriptPlayer {
public:
    ScriptPlayer() = default;
    explicit ScriptPlayer(const std::vector<ScriptCommand>& commands);
    // The player of the script file at path (an empty one when path is empty). Returns false,
    // with the reason logged, when the file cannot be read or has a bad line.
    static bool load(const std::string& path, ScriptPlayer& player);
    // Runs the touch and screenshot steps due before the next frame (through the two
    // callbacks) and reports whether a frame follows. false: the script is over.
    template <class OnTouch, class OnScreenshot>
    bool beforeFrame(OnTouch&& onTouch, OnScreenshot&& onScreenshot);
    bool finished() const { return next_ >= steps_.size(); }

private:
    // Where a press lands; logs the press that finds no node (once, on its touch-down).
    static std::optional<Vec2> resolveTarget(const InputStep& step);

    std::vector<InputStep> steps_;
    size_t next_ = 0;
    unsigned framesLeft_ = 0;  // of the current Frames step
};

template <class OnTouch, class OnScreenshot>
bool ScriptPlayer::beforeFrame(OnTouch&& onTouch, OnScreenshot&& onScreenshot) {
    if (framesLeft_ > 0) {
        --framesLeft_;
        if (framesLeft_ == 0) ++next_;
        return true;
    }
    while (next_ < steps_.size()) {
        const InputStep& s = steps_[next_];
        if (s.kind == InputStep::Kind::Frames) {
            if (s.frames == 0) {
                ++next_;
                continue;
            }
            framesLeft_ = s.frames - 1;
            if (framesLeft_ == 0) ++next_;
            return true;
        }
        ++next_;
        if (s.kind == InputStep::Kind::Screenshot) {
            onScreenshot(s.path);
        } else if (s.kind == InputStep::Kind::Back) {
            deliverBack();
        } else if (s.target.empty()) {
            onTouch(s);
        } else if (const auto centre = resolveTarget(s)) {
            InputStep at = s;
            at.location = *centre;
            onTouch(at);
        }
    }
    return false;
}

}  // namespace engine
