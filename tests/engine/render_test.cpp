// Drawing: the headless screenshot, the show-all letterbox at other target sizes, clipping,
// semi-transparent fills against SDL's own, textures that outlive a renderer, the fade through
// black, and the texture cache (pictures decoded off the engine thread included).
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>

#include "engine/platform/file_utils.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/texture.h"
#include "engine/widgets/color_layer.h"
#include "engine/widgets/sprite.h"
#include "engine_fixtures.h"

using namespace engine;
using namespace engine_test;

namespace {

Image shoot(Harness& h, const std::string& name) {
    std::string path = h.writablePath() + name;
    EXPECT_TRUE(h.screenshot(path));
    auto image = loadImageFile(path);
    return image ? *image : Image();
}

// A fresh folder of "shipped" pictures, searched by the file utilities (the cache decodes those
// on its threads). Removed by the caller.
std::string shippedFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "enazo-render-test-XXXXXX").string();
    EXPECT_TRUE(mkdtemp(pattern.data()));
    Director::getInstance().getFileUtils().addSearchPath(pattern + "/");
    return pattern + "/";
}

// Pixel (x, y) of an image, y down.
Color4B rawPixel(const Image& image, int x, int y) {
    const size_t i = (size_t(y) * size_t(image.width) + size_t(x)) * 4;
    return Color4B(image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]);
}

TEST(Render, AHeadlessScreenshotShowsARectangleWhereItIs) {
    Harness h;
    auto scene = runScene();
    scene->addChild(Box::create(Rect(100, 200, 300, 400), Color4B(250, 20, 20, 255)));
    Image shot = shoot(h, "rect.png");
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 1136);
    const Color4B red(250, 20, 20, 255);
    EXPECT_EQ(pixelAt(shot, 101, 201), red);   // inside, near the bottom-left corner (y up)
    EXPECT_EQ(pixelAt(shot, 398, 598), red);   // inside, near the top-right corner
    EXPECT_EQ(pixelAt(shot, 99, 300), Color4B::BLACK);
    EXPECT_EQ(pixelAt(shot, 200, 601), Color4B::BLACK);
    EXPECT_EQ(pixelAt(shot, 200, 199), Color4B::BLACK);
}

TEST(Render, ShowAllKeepsTheWholeDesignWithBlackBars) {
    struct Case {
        int w, h;
        float scale;
        int barX, barY;  // bar width on each side, in pixels
    };
    const Case cases[] = {
        {1280, 1136, 1, 320, 0},  // wider: bars left and right
        {640, 2272, 1, 0, 568},   // taller: bars above and below
        {320, 568, 0.5f, 0, 0},   // same aspect, smaller
    };
    Harness h;
    auto scene = runScene();
    scene->addChild(Box::create(Rect(0, 0, 640, 1136), Color4B::WHITE));
    scene->addChild(Box::create(Rect(0, 0, 20, 20), Color4B(0, 200, 0, 255)));  // design origin
    for (const auto& c : cases) {
        auto target = SdlRenderer::createOffscreen(c.w, c.h);
        ASSERT_TRUE(target);
        Director::getInstance().setRenderer(target.get());
        Director::getInstance().drawScene();
        auto frame = target->lastFrame();
        ASSERT_TRUE(frame);
        std::string where = std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_FLOAT_EQ(target->pixelsPerUnit(), c.scale) << where;
        if (c.barX) {
            EXPECT_EQ(rawPixel(*frame, c.barX - 1, c.h / 2), Color4B::BLACK) << where;
        }
        if (c.barY) {
            EXPECT_EQ(rawPixel(*frame, c.w / 2, c.barY - 1), Color4B::BLACK) << where;
        }
        EXPECT_EQ(rawPixel(*frame, c.barX + 30, c.barY + 2), Color4B::WHITE) << where;
        // Design (0, 0) is the bottom-left corner of the picture, above the lower bar.
        EXPECT_EQ(rawPixel(*frame, c.barX + 1, c.h - c.barY - 2), Color4B(0, 200, 0, 255)) << where;
        Vec2 p = target->pixelToDesign(Vec2(float(c.barX), float(c.h - c.barY)));
        EXPECT_NEAR(p.x, 0, 1e-3) << where;
        EXPECT_NEAR(p.y, 0, 1e-3) << where;
        Director::getInstance().setRenderer(nullptr);
    }
}

TEST(Render, ClipsNestAndAnEmptyClipDrawsNothing) {
    Harness h;
    auto target = SdlRenderer::createOffscreen(640, 1136);
    target->beginFrame();
    target->pushClip(Rect(0, 0, 200, 200));
    target->pushClip(Rect(100, 100, 300, 300));  // the overlap is (100, 100)-(200, 200)
    target->fillRect(Rect(0, 0, 640, 1136), Color4B::WHITE);
    target->pushClip(Rect(500, 500, 10, 10));    // outside: nothing at all
    target->fillRect(Rect(0, 0, 640, 1136), Color4B(255, 0, 0, 255));
    target->popClip();
    target->popClip();
    target->popClip();
    target->popClip();  // one too many: logged, harmless
    target->endFrame();
    auto frame = target->lastFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(pixelAt(*frame, 150, 150), Color4B::WHITE);
    EXPECT_EQ(pixelAt(*frame, 50, 50), Color4B::BLACK);
    EXPECT_EQ(pixelAt(*frame, 250, 250), Color4B::BLACK);
    EXPECT_EQ(pixelAt(*frame, 505, 505), Color4B::BLACK);
}

// The off-screen renderer blends semi-transparent fills itself; every pixel must come out as
// SDL's software renderer makes it, over any background, inside the clip and at its edges.
TEST(Render, ASemiTransparentFillGivesSdlsOwnPixels) {
    struct Fill {
        Rect design;  // y up; the target is 640 x 1136 pixels, one per design unit
        Color4B color;
    };
    const Fill fills[] = {
        {Rect(0, 0, 640, 1136), Color4B(0, 0, 0, 200)},         // a dimmer over everything
        {Rect(0, 1100, 300, 36), Color4B(255, 255, 255, 1)},
        {Rect(10, 1110, 200, 20), Color4B(13, 200, 99, 128)},
        {Rect(250, 1090, 100, 40), Color4B(250, 20, 0, 254)},  // half outside the clip
        {Rect(-5, 1120.5f, 80.25f, 7.5f), Color4B(40, 60, 80, 77)},  // not on whole pixels
    };
    const Rect clip(0, 1080, 300, 56);
    // Background: 256 columns of opaque colours, then the fills; the same on both renderers.
    const auto column = [](int x) { return Color4B(uint8_t(x), uint8_t(255 - x), uint8_t(x * 7), 255); };

    Harness h;
    auto ours = SdlRenderer::createOffscreen(640, 1136);
    ASSERT_TRUE(ours);
    ours->beginFrame();
    for (int x = 0; x < 256; ++x) ours->fillRect(Rect(float(x), 1080, 1, 56), column(x));
    ours->pushClip(clip);
    for (const Fill& f : fills) ours->fillRect(f.design, f.color);
    ours->popClip();
    ours->endFrame();
    const auto frame = ours->lastFrame();
    ASSERT_TRUE(frame);

    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 1136, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_TRUE(surface);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_TRUE(sdl);
    const auto sdlFill = [sdl](const Rect& r, const Color4B& c) {
        const SDL_FRect pixels{r.getMinX(), 1136 - r.getMaxY(), r.size.width, r.size.height};
        SDL_SetRenderDrawBlendMode(sdl, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(sdl, &pixels);
    };
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    for (int x = 0; x < 256; ++x) sdlFill(Rect(float(x), 1080, 1, 56), column(x));
    const SDL_Rect clipPixels{0, 0, 300, 56};
    SDL_RenderSetClipRect(sdl, &clipPixels);
    for (const Fill& f : fills) sdlFill(f.design, f.color);
    std::vector<uint8_t> expected(size_t(640) * 1136 * 4);
    ASSERT_EQ(SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGBA32, expected.data(), 640 * 4), 0);
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);

    int differing = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 400; ++x) {
            const size_t i = (size_t(y) * 640 + size_t(x)) * 4;
            for (size_t c = 0; c < 3; ++c) differing += frame->rgba[i + c] != expected[i + c] ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
    // Column 100 is (100, 155, 188); under the dimmer alone a channel keeps 55/255 of itself.
    EXPECT_EQ(rawPixel(*frame, 100, 40), Color4B(21, 33, 40, 255)) << "the fills were drawn";
}

// The GL_RENDERER strings of drivers that draw on the CPU, against some that do not.
TEST(Render, CpuRasterizersAreToldFromGpus) {
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 Software Rasterizer", true},
        {"GDI Generic", true},
        {"Apple Software Renderer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"D3D12 (NVIDIA GeForce GTX 1050)", false},
        {"", false},
    };
    for (const auto& [name, cpu] : cases) EXPECT_EQ(SdlRenderer::isCpuRasterizer(name), cpu) << name;
    EXPECT_FALSE(SdlRenderer::isCpuRasterizer(nullptr));
}

// One texture holds its pixels; the other, the cache's of a file, lets them go once a renderer
// has its copy and reads the file again for the next one, and draws nothing once the file holds
// another picture.
TEST(Render, ATextureKeptAcrossResetsDrawsWithEachNewRenderer) {
    const std::string file = ::testing::TempDir() + "enazo_texture_source.png";
    ASSERT_TRUE(writePng(solidImage(8, 8, Color4B(250, 0, 0, 255)), file));
    auto held = std::make_shared<Texture>(solidImage(8, 8, Color4B(0, 0, 250, 255)));
    std::shared_ptr<Texture> fromFile;
    for (int round = 0; round < 3; ++round) {
        if (round == 2) {
            ASSERT_TRUE(writePng(solidImage(4, 4, Color4B::WHITE), file));
        }
        Harness h;
        if (!fromFile) fromFile = Director::getInstance().getTextureCache().addImage(file);
        ASSERT_TRUE(fromFile);
        auto scene = runScene();
        for (const auto& [texture, x] : {std::pair{held, 160}, std::pair{fromFile, 480}}) {
            auto sprite = Sprite::createWithTexture(texture);
            sprite->setPosition(float(x), 568);
            sprite->setScale(10);
            scene->addChild(sprite);
        }
        Image shot = shoot(h, "texture.png");
        EXPECT_EQ(pixelAt(shot, 160, 568), Color4B(0, 0, 250, 255)) << "round " << round;
        EXPECT_EQ(pixelAt(shot, 480, 568), round < 2 ? Color4B(250, 0, 0, 255) : Color4B::BLACK) << "round " << round;
    }
    std::remove(file.c_str());
}

TEST(Render, TheFadeGoesThroughBlack) {
    Harness h;
    auto& d = Director::getInstance();
    auto a = runScene();
    a->addChild(Box::create(Rect(0, 0, 640, 1136), Color4B::WHITE));
    auto b = Scene::create();
    b->addChild(Box::create(Rect(0, 0, 640, 1136), Color4B::WHITE));
    d.replaceScene(b, 1.0f);
    h.stepFrames(15);  // a quarter: half-way to black
    EXPECT_NEAR(pixelAt(shoot(h, "quarter.png"), 320, 568).r, 128, 3);
    h.stepFrames(15);  // the middle: black
    EXPECT_EQ(pixelAt(shoot(h, "middle.png"), 320, 568), Color4B::BLACK);
    h.stepFrames(30);
    EXPECT_EQ(pixelAt(shoot(h, "end.png"), 320, 568), Color4B::WHITE);
}

TEST(Render, TheTextureCacheSharesFilesAndAnswersMissingOnesWithNull) {
    Harness h;
    auto& cache = Director::getInstance().getTextureCache();
    std::string path = h.writablePath() + "tile.png";
    ASSERT_TRUE(writePng(solidImage(3, 2, Color4B::WHITE), path));
    auto first = cache.addImage(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getContentSize(), Size(3, 2));
    EXPECT_EQ(cache.addImage(path), first);
    EXPECT_EQ(cache.getTextureForKey(path), first);
    EXPECT_EQ(cache.addImage("no/such/image.png"), nullptr);
    std::string notImage = h.writablePath() + "not_an_image.png";
    ASSERT_TRUE(Director::getInstance().getFileUtils().writeStringToFile("text", notImage));
    EXPECT_EQ(cache.addImage(notImage), nullptr);

    auto keyed = cache.addImage(solidImage(1, 1, Color4B::BLACK), "downloaded:1");
    EXPECT_EQ(cache.getTextureForKey("downloaded:1"), keyed);
    cache.removeTextureForKey("downloaded:1");
    EXPECT_EQ(cache.getTextureForKey("downloaded:1"), nullptr);
}

// Shipped pictures decode on the cache's threads: the sprite has its size at once and draws the
// picture; one broken past its header keeps that size, draws nothing and logs. The same broken
// file in the writable directory (a download) is refused at once, so its caller can fetch it
// again.
TEST(Render, ShippedPicturesDecodeOffTheEngineThreadAndABrokenOneDrawsNothing) {
    Harness h;
    const std::string shipped = shippedFolder();
    auto& files = Director::getInstance().getFileUtils();
    std::string png = encodePng(solidImage(40, 30, Color4B(250, 20, 20, 255)));
    ASSERT_TRUE(files.writeStringToFile(png, shipped + "good.png"));
    const size_t data = png.find("IDAT");
    ASSERT_NE(data, std::string::npos);
    png[data + 6] = char(png[data + 6] ^ 0x5A);  // its compressed pixels no longer inflate
    ASSERT_TRUE(files.writeStringToFile(png, shipped + "broken.png"));
    ASSERT_TRUE(files.writeStringToFile(png, h.writablePath() + "broken_download.png"));

    auto scene = runScene();
    auto good = Sprite::create("good.png");
    auto broken = Sprite::create("broken.png");
    EXPECT_EQ(good->getContentSize(), Size(40, 30));
    EXPECT_EQ(broken->getContentSize(), Size(40, 30));
    good->setPosition(100, 100);
    broken->setPosition(300, 100);
    scene->addChild(good);
    scene->addChild(broken);
    const Image shot = shoot(h, "decoded.png");
    EXPECT_EQ(pixelAt(shot, 100, 100), Color4B(250, 20, 20, 255));
    EXPECT_EQ(pixelAt(shot, 300, 100), Color4B::BLACK);
    EXPECT_TRUE(broken->getTexture()->getImage().empty());
    EXPECT_EQ(Director::getInstance().getTextureCache().addImage(h.writablePath() + "broken_download.png"), nullptr);
    std::filesystem::remove_all(shipped);
}

// Leaving a screen lets go of the pictures nothing holds any more, except small ones (kept for
// the way back) and those asked for since the next screen was; a picture let go decodes and
// draws again when a screen asks for it.
TEST(Render, LeavingAScreenLetsGoOfItsBigPicturesOnly) {
    Harness h;
    const std::string shipped = shippedFolder();
    auto& files = Director::getInstance().getFileUtils();
    for (const auto& [name, w, h] : {std::tuple{"big.png", 800, 800}, std::tuple{"held.png", 800, 800},
                                     std::tuple{"small.png", 4, 4}, std::tuple{"next.png", 800, 800}}) {
        ASSERT_TRUE(files.writeStringToFile(encodePng(solidImage(w, h, Color4B(250, 20, 20, 255))), shipped + name));
    }
    auto& cache = Director::getInstance().getTextureCache();
    auto first = runScene();
    for (const char* name : {"big.png", "held.png", "small.png"}) first->addChild(Sprite::create(name));
    const auto held = cache.addImage("held.png");
    const std::weak_ptr<Texture> big = cache.getTextureForKey("big.png");
    h.stepFrames(2);

    auto second = Scene::create();
    Director::getInstance().replaceScene(second, 0.5f);
    cache.addImage("next.png");  // made ready for the next screen, held by nothing yet
    first.reset();
    h.step(0.3);  // past the middle of the fade, where the first screen goes
    EXPECT_TRUE(big.expired());
    EXPECT_EQ(cache.getTextureForKey("big.png"), nullptr);
    EXPECT_EQ(cache.getTextureForKey("held.png"), held);
    EXPECT_NE(cache.getTextureForKey("small.png"), nullptr);
    EXPECT_NE(cache.getTextureForKey("next.png"), nullptr);

    auto again = Sprite::create("big.png");
    again->setPosition(320, 568);
    second->addChild(again);
    h.step(0.3);
    EXPECT_EQ(pixelAt(shoot(h, "again.png"), 320, 568), Color4B(250, 20, 20, 255));
    std::filesystem::remove_all(shipped);
}

// What the renderer is handed: the pictures of a screen fading in over one it replaces only once
// that screen and its pictures are gone, so the renderer never holds both screens' pictures; a
// screen pushed over another (which stays) has its pictures prepared behind the fade.
TEST(Render, AScreenFadingInHasItsPicturesPreparedOnceTheOneItReplacesIsGone) {
    // Records which textures the director hands over and whether the old screen's is still alive.
    struct Recorder : Renderer {
        std::weak_ptr<Texture> outgoing;
        std::vector<bool> outgoingAliveAtPrepare;
        void drawTexture(const Texture&, const Rect&, const Rect&, uint8_t, const Color3B&) override {}
        void fillRect(const Rect&, const Color4B&) override {}
        void pushClip(const Rect&) override {}
        void popClip() override {}
        bool isClippedOut(const Rect&) const override { return false; }
        void prepareTexture(const Texture&) override { outgoingAliveAtPrepare.push_back(!outgoing.expired()); }
        float pixelsPerUnit() const override { return 1; }
        void beginFrame() override {}
        void endFrame() override {}
    };
    for (const auto change : {Director::StackChange::Replace, Director::StackChange::Push}) {
        SCOPED_TRACE(change == Director::StackChange::Push ? "pushed" : "replacing");
        Harness h;
        const std::string shipped = shippedFolder();
        auto& files = Director::getInstance().getFileUtils();
        // The old screen's picture is too big to be kept for the way back.
        for (const auto& [name, side] : {std::pair{"old.png", 800}, std::pair{"new.png", 8}}) {
            ASSERT_TRUE(files.writeStringToFile(encodePng(solidImage(side, side, Color4B::WHITE)), shipped + name));
        }
        Recorder recorder;
        Director::getInstance().setRenderer(&recorder);
        auto first = runScene();
        auto old = Sprite::create("old.png");
        first->addChild(old);
        old->getTexture()->getImage();  // decoded (frames here take no time at all)
        recorder.outgoing = old->getTexture();
        old.reset();
        first.reset();
        h.stepFrames(5);
        recorder.outgoingAliveAtPrepare.clear();

        auto second = Scene::create();
        auto incoming = Sprite::create("new.png");
        second->addChild(incoming);
        incoming->getTexture()->getImage();
        incoming.reset();
        if (change == Director::StackChange::Push) {
            Director::getInstance().pushScene(second, 0.5f);
        } else {
            Director::getInstance().replaceScene(second, 0.5f);
        }
        h.stepFrames(10);  // before the middle of the fade
        EXPECT_EQ(recorder.outgoingAliveAtPrepare.size(), change == Director::StackChange::Push ? 1u : 0u);
        h.step(0.5);
        EXPECT_EQ(recorder.outgoingAliveAtPrepare,
                  std::vector<bool>{change == Director::StackChange::Push});
        Director::getInstance().setRenderer(nullptr);
        std::filesystem::remove_all(shipped);
    }
}

// A screen fading in over one it replaces, built in a frame's work or between frames (as the
// window runs a response that came while it slept), has its pictures decoded only once that
// one and its pictures are gone, so the two screens' pictures are never held at once; they
// show as the fade uncovers them.
TEST(Render, AReplacingScreensPicturesDecodeOnlyOnceTheOutgoingOnesAreGone) {
    for (const bool inAFrame : {true, false}) {
        SCOPED_TRACE(inAFrame ? "built in a frame" : "built between frames");
        Harness h;
        const std::string shipped = shippedFolder();
        auto& files = Director::getInstance().getFileUtils();
        const Color4B green(20, 250, 20, 255);
        ASSERT_TRUE(files.writeStringToFile(encodePng(solidImage(800, 800, Color4B(250, 20, 20, 255))), shipped + "old.png"));
        ASSERT_TRUE(files.writeStringToFile(encodePng(solidImage(640, 1136, green)), shipped + "new.png"));
        auto first = runScene();
        auto old = Sprite::create("old.png");
        first->addChild(old);
        const std::weak_ptr<Texture> outgoing = old->getTexture();
        old.reset();
        first.reset();
        h.stepFrames(2);

        std::shared_ptr<Texture> incoming;
        const auto buildNext = [&incoming] {
            auto second = Scene::create();
            auto picture = Sprite::create("new.png");
            picture->setPosition(320, 568);
            second->addChild(picture);
            incoming = picture->getTexture();
            Director::getInstance().replaceScene(second, 0.5f);
        };
        if (inAFrame) {
            Director::getInstance().runOnEngineThread(buildNext);
        } else {
            buildNext();
        }
        h.stepFrames(5);  // before the middle of the fade
        ASSERT_TRUE(incoming);
        EXPECT_EQ(incoming->getContentSize(), Size(640, 1136));
        EXPECT_TRUE(incoming->isWaitingToDecode());
        EXPECT_FALSE(outgoing.expired());
        h.step(0.25);  // past the middle
        EXPECT_TRUE(outgoing.expired());
        EXPECT_FALSE(incoming->isWaitingToDecode());
        h.step(0.25);
        EXPECT_EQ(pixelAt(shoot(h, "uncovered.png"), 320, 568), green);
        std::filesystem::remove_all(shipped);
    }
}

// A PNG of w x h pixels of one colour, written without an alpha channel (RGB), or as a palette
// of 256 colours whose transparency entries are all opaque but that of the colour used when
// `clearEntry` (so that the picture is transparent).
std::string opaqueKindOfPng(int w, int h, const Color4B& c, bool palette, bool clearEntry) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = palette ? PNG_FORMAT_RGBA_COLORMAP : PNG_FORMAT_RGB;
    image.colormap_entries = palette ? 256 : 0;
    std::vector<uint8_t> colours(256 * 4, 255);
    colours[0] = c.r;
    colours[1] = c.g;
    colours[2] = c.b;
    colours[3] = clearEntry ? 0 : 255;
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * (palette ? 1 : 3));
    for (size_t i = 0; !palette && i < pixels.size(); i += 3) {
        pixels[i] = c.r;
        pixels[i + 1] = c.g;
        pixels[i + 2] = c.b;
    }
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, palette ? colours.data() : nullptr)) {
        return "";
    }
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, palette ? colours.data() : nullptr)) {
        return "";
    }
    return bytes;
}

// Pictures without transparency (RGB, a full palette of opaque colours) draw as they are at
// full opacity and still blend at half opacity; a palette with a clear colour stays see-through.
TEST(Render, OpaquePicturesDrawAsTheyAreAndStillFadeWhileTransparentOnesShowWhatIsBehind) {
    Harness h;
    const std::string shipped = shippedFolder();
    auto& files = Director::getInstance().getFileUtils();
    const Color4B red(250, 20, 20, 255), blue(20, 20, 250, 255);
    struct Case {
        const char* name;
        bool palette, clearEntry;
        uint8_t opacity;
        bool showsBehind;  // the blue behind shows through, mixed or alone
    };
    const Case cases[] = {{"rgb.png", false, false, 255, false},
                          {"rgb_half.png", false, false, 128, true},
                          {"palette.png", true, false, 255, false},
                          {"palette_half.png", true, false, 128, true},
                          {"clear.png", true, true, 255, true}};
    auto scene = runScene();
    scene->addChild(LayerColor::create(blue));
    float x = 40;
    for (const Case& c : cases) {
        const std::string png = opaqueKindOfPng(40, 40, red, c.palette, c.clearEntry);
        ASSERT_FALSE(png.empty());
        ASSERT_TRUE(files.writeStringToFile(png, shipped + c.name));
        auto picture = Sprite::create(c.name);
        picture->setPosition(x, 100);
        picture->setOpacity(c.opacity);
        EXPECT_EQ(picture->getTexture()->isOpaque(), !c.clearEntry) << c.name;
        scene->addChild(picture);
        x += 100;
    }
    const Image shot = shoot(h, "opaque.png");
    x = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Color4B seen = pixelAt(shot, int(x), 100);
        if (c.showsBehind) {
            EXPECT_GT(seen.b, 100);
        } else {
            EXPECT_EQ(seen, red);
        }
        if (c.opacity == 128) {
            EXPECT_GT(seen.r, 100);
        }
        x += 100;
    }
    std::filesystem::remove_all(shipped);
}

}  // namespace
