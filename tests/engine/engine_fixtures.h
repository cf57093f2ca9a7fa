// engine_fixtures.h — small helpers for the engine tests: a filled box node, touch probes that
// log what they receive, a running scene on the harness and pixel reads of screenshots.
// Depends on harness.h, node.h, touch.h, renderer.h and image.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/backend/application.h"
#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/events/event_dispatcher.h"
#include "engine/events/touch.h"
#include "engine/platform/image.h"
#include "engine/render/renderer.h"
#include "engine/testing/harness.h"

namespace engine_test {

using namespace engine;

// A node that fills its content rectangle with one colour (cascaded opacity applied).
class Box : public Node {
public:
    static std::shared_ptr<Box> create(const Rect& area, const Color4B& color) {
        auto box = std::make_shared<Box>();
        box->setPosition(area.origin);
        box->setContentSize(area.size);
        box->color4_ = color;
        return box;
    }
    void draw(Renderer& renderer, const Transform& world, uint8_t opacity) override {
        Color4B c = color4_;
        c.a = uint8_t(unsigned(c.a) * opacity / 255);
        renderer.fillRect(world.apply(Rect(0, 0, getContentSize().width, getContentSize().height)), c);
    }

private:
    Color4B color4_;
};

// Attaches a listener to node that accepts touches inside the node's content rectangle and
// logs "<name>:began", "<name>:moved", "<name>:ended" and "<name>:cancelled".
inline std::shared_ptr<TouchListener> logTouches(const std::shared_ptr<Node>& node, const std::string& name,
                                                 std::vector<std::string>& log, bool swallow = true) {
    auto listener = TouchListener::create();
    listener->setSwallowTouches(swallow);
    std::weak_ptr<Node> weak = node;
    listener->onTouchBegan = [weak, name, &log](const Touch& t) {
        auto n = weak.lock();
        if (!n) return false;
        Vec2 p = n->convertToNodeSpace(t.getLocation());
        Size s = n->getContentSize();
        if (!Rect(0, 0, s.width, s.height).containsPoint(p)) return false;
        log.push_back(name + ":began");
        return true;
    };
    listener->onTouchMoved = [name, &log](const Touch&) { log.push_back(name + ":moved"); };
    listener->onTouchEnded = [name, &log](const Touch&) { log.push_back(name + ":ended"); };
    listener->onTouchCancelled = [name, &log](const Touch&) { log.push_back(name + ":cancelled"); };
    node->addTouchListener(listener);
    return listener;
}

// A node covering area (in its parent's space), added to parent.
inline std::shared_ptr<Node> addArea(const std::shared_ptr<Node>& parent, const Rect& area, int z = 0) {
    auto node = Node::create();
    node->setPosition(area.origin);
    node->setContentSize(area.size);
    parent->addChild(node, z);
    return node;
}

// A fresh scene run by the director (no transition), so nodes added to it are running.
inline std::shared_ptr<Scene> runScene() {
    auto scene = Scene::create();
    Director::getInstance().runWithScene(scene);
    return scene;
}

// The pixel at design point (x, y) of a 640 x 1136 picture (y up, like design space).
inline Color4B pixelAt(const Image& shot, int x, int y) {
    const size_t i = (size_t(shot.height - 1 - y) * size_t(shot.width) + size_t(x)) * 4;
    return Color4B(shot.rgba[i], shot.rgba[i + 1], shot.rgba[i + 2], shot.rgba[i + 3]);
}

// A w x h image of one colour.
inline Image solidImage(int w, int h, const Color4B& c) {
    Image image;
    image.width = w;
    image.height = h;
    image.rgba.resize(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = c.r;
        image.rgba[i + 1] = c.g;
        image.rgba[i + 2] = c.b;
        image.rgba[i + 3] = c.a;
    }
    return image;
}

}  // namespace engine_test
