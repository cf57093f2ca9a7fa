// Cost of one headless frame (update and draw) of the engine gallery scene, and of building
// the scene and drawing its first frame (every label rendered, every texture made).
#include <benchmark/benchmark.h>

#include "engine/backend/application.h"
#include "engine/core/director.h"
#include "engine/gallery/gallery_scene.h"
#include "engine/render/texture.h"
#include "engine/testing/harness.h"

namespace {

void BM_GalleryFrame(benchmark::State& state) {
    engine::Harness harness;
    engine::Director& director = engine::Director::getInstance();
    director.runWithScene(gallery::createGalleryScene());
    harness.stepFrames(2);
    for (auto _ : state) director.stepFrame(engine::kManualFrameSeconds);
}
BENCHMARK(BM_GalleryFrame)->Unit(benchmark::kMicrosecond);

void BM_GalleryBuildAndFirstFrame(benchmark::State& state) {
    engine::Harness harness;
    engine::Director& director = engine::Director::getInstance();
    for (auto _ : state) {
        director.runWithScene(gallery::createGalleryScene());
        director.stepFrame(engine::kManualFrameSeconds);
        state.PauseTiming();
        director.getTextureCache().removeAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GalleryBuildAndFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
