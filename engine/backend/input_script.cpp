/*
 * Turns script text into a flat list of touches, frame counts, back presses and screenshots. Each
 * line is parsed into a ScriptCommand, which expandCommand unrolls into InputSteps; ScriptPlayer
 * joins those once, at construction, and beforeFrame later walks them. Since beforeFrame runs
 * steps until it meets a Frames step, the frames placed between touches are what spreads a gesture
 * over time. Node names stay unresolved until their step is due, so a press can target a node that
 * appears during the run.
 */
#include "engine/backend/input_script.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/backend/application.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/events/event_dispatcher.h"

namespace engine {

namespace {

// Half the distance between the two fingers of a pinch at scale 1.
constexpr float kPinchHalfSpread = 50;
// A drag or pinch becomes a touch and a frame per 1/60 s: a minute is 3600 of each, and a
// longer one would only fill memory with steps.
constexpr double kMaxGestureSeconds = 60;

// The whole token must be a number: "12px" stops strtod at the p and fails. "1e999" fails through
// errno, while "inf" and "nan" parse without an error and are caught by isfinite. out is written
// only on success.
bool parseNumber(const std::string& token, double& out) {
    if (token.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(token.c_str(), &end);
    if (errno != 0 || end != token.c_str() + token.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// A '#' opens a comment only at the start of the line or after white space, so "screenshot
// shot#1.png" keeps its full file name.
std::string stripComment(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) return line.substr(0, i);
    return line;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Frames of a gesture, at least one, never past the longest gesture a script may hold.
unsigned framesFor(double seconds) {
    // Rounding absorbs the floating-point error of dividing by 1/60: 0.5 seconds gives 30 frames.
    // A duration of 0 still yields one frame, so callers can divide by the result.
    const double n = std::round(std::min(seconds, kMaxGestureSeconds) / kManualFrameSeconds);
    return n < 1 ? 1 : unsigned(n);
}

InputStep touch(TouchPhase phase, int id, const Vec2& p) {
    InputStep s;
    s.kind = InputStep::Kind::Touch;
    s.phase = phase;
    s.id = id;
    s.location = p;
    return s;
}

InputStep frames(unsigned n) {
    InputStep s;
    s.kind = InputStep::Kind::Frames;
    s.frames = n;
    return s;
}

// Parses one line's command (words after the name are in `args`); returns an error or "".
std::string parseCommand(const std::string& name, const std::vector<std::string>& args, const std::string& rest,
                         ScriptCommand& c) {
    struct Shape {
        const char* name;
        ScriptCommand::Kind kind;
        size_t count;
        const char* usage;
    };
    // Commands whose values are all numbers. The count is checked against this table before the
    // values are indexed, which is what makes v[4] valid for a drag.
    static const Shape shapes[] = {
        {"tap", ScriptCommand::Kind::Tap, 2, "tap X Y"},
        {"drag", ScriptCommand::Kind::Drag, 5, "drag X1 Y1 X2 Y2 SECONDS"},
        {"pinch", ScriptCommand::Kind::Pinch, 4, "pinch X Y SCALE SECONDS"},
        {"wait", ScriptCommand::Kind::Wait, 1, "wait SECONDS"},
    };
    // screenshot and press use the raw rest of the line instead of the split words, so a path or
    // node name may contain spaces. trim removes the gap left after the command name.
    if (name == "screenshot") {
        c.kind = ScriptCommand::Kind::Screenshot;
        c.path = trim(rest);
        return c.path.empty() ? "screenshot needs a FILE" : "";
    }
    if (name == "back") {
        c.kind = ScriptCommand::Kind::Back;
        return args.empty() ? "" : "back takes no values";
    }
    if (name == "press") {
        c.kind = ScriptCommand::Kind::Press;
        c.target = trim(rest);
        return c.target.empty() ? "press needs a NAME" : "";
    }
    for (const auto& shape : shapes) {
        if (name != shape.name) continue;
        if (args.size() != shape.count)
            return std::string("expected '") + shape.usage + "' (" + std::to_string(args.size()) + " values given)";
        std::vector<double> v(args.size());
        for (size_t i = 0; i < args.size(); ++i)
            if (!parseNumber(args[i], v[i])) return "'" + args[i] + "' is not a number";
        c.kind = shape.kind;
        switch (shape.kind) {
            case ScriptCommand::Kind::Tap:
                c.from = Vec2(float(v[0]), float(v[1]));
                break;
            case ScriptCommand::Kind::Drag:
                c.from = Vec2(float(v[0]), float(v[1]));
                c.to = Vec2(float(v[2]), float(v[3]));
                c.seconds = v[4];
                break;
            case ScriptCommand::Kind::Pinch:
                c.from = Vec2(float(v[0]), float(v[1]));
                c.scale = float(v[2]);
                c.seconds = v[3];
                // Tested after narrowing to float, so a value too small for a float, which becomes
                // 0, is refused too.
                if (!(c.scale > 0)) return "SCALE must be greater than 0";
                break;
            case ScriptCommand::Kind::Wait:
                c.seconds = v[0];
                break;
            case ScriptCommand::Kind::Press:
            case ScriptCommand::Kind::Back:
            case ScriptCommand::Kind::Screenshot:
                break;
        }
        // A tap leaves seconds at its default of 0 and passes. A wait has no upper limit here;
        // expandCommand caps its frame count instead.
        if (c.seconds < 0) return "SECONDS must not be negative";
        const bool gesture = shape.kind == ScriptCommand::Kind::Drag || shape.kind == ScriptCommand::Kind::Pinch;
        if (gesture && c.seconds > kMaxGestureSeconds) return "a drag or pinch lasts at most 60 SECONDS";
        return "";
    }
    return "unknown command '" + name + "'";
}

}  // namespace

std::optional<std::vector<ScriptCommand>> parseInputScript(const std::string& text, std::string& error) {
    std::vector<ScriptCommand> commands;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // The comment goes first, then trim removes the space before it along with the '\r' of a
        // Windows line ending. Skipped lines still count in lineNo, so errors match the file.
        std::string line = trim(stripComment(raw));
        if (line.empty()) continue;
        std::istringstream words(line);
        std::string name;
        words >> name;
        std::string rest;
        std::getline(words, rest);
        std::istringstream restWords(rest);
        std::vector<std::string> args;
        for (std::string w; restWords >> w;) args.push_back(w);
        ScriptCommand c;
        c.line = lineNo;
        std::string problem = parseCommand(name, args, rest, c);
        if (!problem.empty()) {
            error = "line " + std::to_string(lineNo) + ": " + problem;
            return std::nullopt;
        }
        commands.push_back(c);
    }
    // A text without commands gives an empty list, which is a success and distinct from nullopt.
    return commands;
}

std::optional<std::vector<ScriptCommand>> loadInputScript(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the script " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto commands = parseInputScript(text.str(), error);
    if (!commands) error = path + ": " + error;
    return commands;
}

std::vector<InputStep> expandCommand(const ScriptCommand& c) {
    std::vector<InputStep> steps;
    switch (c.kind) {
        case ScriptCommand::Kind::Tap:
            // The frame between down and up keeps both from being delivered in the same
            // beforeFrame call.
            steps = {touch(TouchPhase::Began, 0, c.from), frames(1), touch(TouchPhase::Ended, 0, c.from), frames(1)};
            break;
        case ScriptCommand::Kind::Press: {
            // The empty location is a placeholder that beforeFrame replaces with the node's
            // centre. Down and up are looked up separately, so the up follows a node that moved in
            // between.
            InputStep down = touch(TouchPhase::Began, 0, Vec2());
            down.target = c.target;
            InputStep up = down;
            up.phase = TouchPhase::Ended;
            steps = {down, frames(1), up, frames(1)};
            break;
        }
        case ScriptCommand::Kind::Drag: {
            unsigned n = framesFor(c.seconds);
            steps.push_back(touch(TouchPhase::Began, 0, c.from));
            steps.push_back(frames(1));
            for (unsigned i = 1; i <= n; ++i) {
                // Moves run from i = 1 to n, since the down already covers the start. From x = 100
                // to 200 in 0.05 seconds, n is 3 and the moves land near 133, 167 and 200, so the
                // up at c.to adds no motion.
                steps.push_back(touch(TouchPhase::Moved, 0, c.from + (c.to - c.from) * (float(i) / float(n))));
                steps.push_back(frames(1));
            }
            steps.push_back(touch(TouchPhase::Ended, 0, c.to));
            steps.push_back(frames(1));
            break;
        }
        case ScriptCommand::Kind::Pinch: {
            unsigned n = framesFor(c.seconds);
            // Both touches change before the single frame, so the fingers move together. Ids 1 and
            // 2 stay apart from touch 0 of taps and drags.
            auto fingers = [&](TouchPhase phase, float spread) {
                steps.push_back(touch(phase, 1, c.from - Vec2(spread, 0)));
                steps.push_back(touch(phase, 2, c.from + Vec2(spread, 0)));
                steps.push_back(frames(1));
            };
            fingers(TouchPhase::Began, kPinchHalfSpread);
            // The spread grows linearly: with SCALE 2 and n = 3 it is about 67, 83 and then 100,
            // double the starting 50.
            for (unsigned i = 1; i <= n; ++i)
                fingers(TouchPhase::Moved, kPinchHalfSpread * (1 + (c.scale - 1) * float(i) / float(n)));
            fingers(TouchPhase::Ended, kPinchHalfSpread * c.scale);
            break;
        }
        case ScriptCommand::Kind::Wait: {
            double n = std::round(c.seconds / kManualFrameSeconds);
            // A wait under half a frame, such as 0.005 seconds, adds no step. The cap comes before
            // the cast because converting a double beyond unsigned's range is undefined.
            if (n >= 1) steps.push_back(frames(n > 1e9 ? 1000000000u : unsigned(n)));
            break;
        }
        case ScriptCommand::Kind::Back: {
            InputStep s;
            s.kind = InputStep::Kind::Back;
            steps = {s, frames(1)};
            break;
        }
        // No frame follows, so a screenshot takes no script time and the next command's steps run
        // in the same beforeFrame call.
        case ScriptCommand::Kind::Screenshot: {
            InputStep s;
            s.kind = InputStep::Kind::Screenshot;
            s.path = c.path;
            steps.push_back(s);
            break;
        }
    }
    return steps;
}

void deliverTouch(EventDispatcher& dispatcher, TouchPhase phase, int id, const Vec2& location) {
    switch (phase) {
        case TouchPhase::Began: dispatcher.touchBegan(id, location); break;
        case TouchPhase::Moved: dispatcher.touchMoved(id, location); break;
        case TouchPhase::Ended: dispatcher.touchEnded(id, location); break;
        case TouchPhase::Cancelled: dispatcher.touchCancelled(id, location); break;
    }
}

void deliverBack() { Director::getInstance().getEventDispatcher().dispatchBack(); }

std::optional<Vec2> namedNodeCentre(const std::string& target) {
    const auto scene = Director::getInstance().getRunningScene();
    const auto node = scene ? scene->findDescendantByName(target) : nullptr;
    if (!node) return std::nullopt;
    const Size& size = node->getContentSize();
    // Half the content size is the centre in the node's own space; the conversion carries it into
    // the coordinates touches use.
    return node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

std::optional<Vec2> ScriptPlayer::resolveTarget(const InputStep& step) {
    const auto centre = namedNodeCentre(step.target);
    // Down and up both come through here, so logging only on Began gives one line per missing
    // node. beforeFrame drops a step that gets nullopt.
    if (!centre && step.phase == TouchPhase::Began) log("input script: no node named '%s' to press", step.target.c_str());
    return centre;
}

// Everything is expanded up front: a 60-second drag alone becomes 7204 steps, while a long wait
// stays one.
ScriptPlayer::ScriptPlayer(const std::vector<ScriptCommand>& commands) {
    for (const auto& c : commands) {
        auto steps = expandCommand(c);
        steps_.insert(steps_.end(), steps.begin(), steps.end());
    }
}

// Assigning a new player also resets its position to the first step. On failure the caller's
// player is left as it was.
bool ScriptPlayer::load(const std::string& path, ScriptPlayer& player) {
    if (path.empty()) {
        player = ScriptPlayer();
        return true;
    }
    std::string error;
    auto commands = loadInputScript(path, error);
    if (!commands) {
        log("input script: %s", error.c_str());
        return false;
    }
    player = ScriptPlayer(*commands);
    return true;
}

}  // namespace engine
