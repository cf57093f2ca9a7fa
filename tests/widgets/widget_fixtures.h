// widget_fixtures.h — small helpers for the widget tests: a running scene on the headless
// harness, generated images, and pixel reads of screenshots.
// Depends on harness.h, director.h and image.h.
#pragma once

#include <memory>
#include <string>

#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/image.h"
#include "engine/testing/harness.h"

namespace widget_test {

// A fresh scene, run by the director and stepped once, so nodes added to it are running.
inline std::shared_ptr<engine::Scene> runScene(engine::Harness& harness) {
    auto scene = engine::Scene::create();
    engine::Director::getInstance().runWithScene(scene);
    harness.stepFrames(1);
    return scene;
}

// A w x h PNG of one colour written into the writable directory; returns its full path.
inline std::string writeImage(const std::string& name, int w, int h,
                              engine::Color4B color = engine::Color4B(200, 40, 40, 255)) {
    engine::Image image;
    image.width = w;
    image.height = h;
    image.rgba.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = color.r;
        image.rgba[i + 1] = color.g;
        image.rgba[i + 2] = color.b;
        image.rgba[i + 3] = color.a;
    }
    const std::string path = engine::Director::getInstance().getFileUtils().getWritablePath() + name;
    engine::writePng(image, path);
    return path;
}

// The pixel at design point (x, y) of a 640 x 1136 screenshot (y up, like design space).
inline engine::Color4B pixelAt(const engine::Image& shot, int x, int y) {
    const size_t i = (size_t(shot.height - 1 - y) * shot.width + x) * 4;
    return engine::Color4B(shot.rgba[i], shot.rgba[i + 1], shot.rgba[i + 2], shot.rgba[i + 3]);
}

}  // namespace widget_test
