#include "app/author_mode.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <memory>

#include "app/splash_scene.h"
#include "catalogue/launch_document.h"
#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scheduler.h"
#include "engine/events/event_dispatcher.h"
#include "engine/platform/http_client.h"
#include "engine/render/texture.h"
#include "engine/widgets/color_layer.h"
#include "engine/widgets/label.h"
#include "navigation/group_list_layer.h"
#include "navigation/section_list_layer.h"
#include "navigation/stage_cards.h"
#include "navigation/stage_scene.h"
#include "play/play_scene.h"
#include "remote/remote_settings.h"
#include "util/localize.h"
#include "util/singleton.h"
#include "util/util_string.h"
#include "util/utility.h"

namespace {

constexpr const char* kPollKey = "author_poll";
constexpr float kFadeSeconds = 0.3f;
constexpr float kFindingFontSize = 22;
constexpr float kFindingMargin = 12;
// Polls left out after one that found no studio: it is asked again two seconds later.
constexpr int kTicksWithoutStudio = 7;
// How recent a play request a game that has just started still follows.
constexpr int kFreshPlayMs = 30000;

// Where the game is: a section being played, a stage's section list, or the stage list.
struct Place {
    int stageId = -1;   // -1: the stage list
    int sectionId = 0;  // 0: the stage's section list
};

struct State {
    bool reloading = false;
    bool polling = false;
    int ticksToSkip = 0;         // polls left out while no studio answers
    bool answered = false;       // the studio has answered once since author mode came on
    std::string changes;         // the studio's count of changes at its last answer
    std::string play;            // and its play request
    std::string studioFinding;   // the lint's first error, from the studio
    std::string reloadProblem;   // why the last reload showed the saved document
};
State state;

// The running scene as T, or nullptr.
template <typename T>
std::shared_ptr<T> screen() {
    return std::dynamic_pointer_cast<T>(engine::Director::getInstance().getRunningScene());
}

bool splashShowing() {
    return !engine::Director::getInstance().getRunningScene() || screen<SplashScene>() != nullptr;
}

Place currentPlace() {
    if (auto play = screen<PlayScene>()) return {play->getStageRecord().stageId, play->getSectionId()};
    if (auto stages = screen<StageScene>()) {
        // The section view has the stage list slid off to the left.
        if (stages->getGroupList() && stages->getGroupList()->getPositionX() < 0) return {stages->getSectionList()->stageId, 0};
    }
    return {};
}

bool catalogueHas(const Place& place) {
    const StageManager& stages = Singleton<StageManager>::getInstance();
    if (place.sectionId > 0) return stages.hasSection(place.stageId, place.sectionId);  // the tutorial's too
    for (const auto& stage : stages.getStages()) {
        if (stage.stageId == place.stageId) return true;
    }
    return false;
}

void showFinding();

void goTo(const Place& place) {
    if (place.stageId < 0 || !catalogueHas(place)) {
        StageScene::open();
        return;
    }
    engine::Director& director = engine::Director::getInstance();
    auto stages = engine::Scene::make<StageScene>();
    director.replaceAllScenes(stages, 0);
    if (place.stageId > 0) stages->moveView(place.stageId);
    if (place.sectionId > 0) director.pushScene(engine::Scene::make<PlayScene>(place.stageId, place.sectionId), kFadeSeconds);
}

void reloadTo(const Place& place) {
    state.reloading = true;
    engine::logLine("author: reloading the document");
    reloadLaunchDocument(
        Localize::getString("app_category"), Localize::getString("app_name"), [place](bool fetched) {
            state.reloading = false;
            // Pictures replaced on disk are read again by the screens built from here on.
            engine::Director::getInstance().getTextureCache().removeAll();
            StageManager& stages = Singleton<StageManager>::getInstance();
            if (fetched) {
                state.reloadProblem.clear();
                engine::logLine("author: reloaded the document: %zu stages, %d sections", stages.getStages().size(),
                                stages.getAllStageCount());
            } else {
                state.reloadProblem = "The document could not be fetched or is not a catalogue; the one saved last is shown.";
                engine::logLine("author: the document could not be fetched or is no catalogue; the saved one is shown");
            }
            goTo(place);
            showFinding();
        });
}

// The first error (from the studio) or the reload's problem, on a band at the top of the
// running scene.
void showFinding() {
    const auto scene = engine::Director::getInstance().getRunningScene();
    if (!scene) return;
    const std::string text = !state.studioFinding.empty() ? state.studioFinding : state.reloadProblem;
    auto band = scene->getChildByName(AuthorMode::kFindingName);
    auto label = band ? std::dynamic_pointer_cast<engine::Label>(band->getChildByName("text")) : nullptr;
    if (text.empty()) {
        if (band) band->removeFromParent();
        return;
    }
    if (label && label->getString() == text) return;
    if (band) band->removeFromParent();
    const engine::Size design = engine::Director::getInstance().getDesignResolutionSize();
    label = Utility::createCustomLabel(text, kFindingFontSize, design.width - 2 * kFindingMargin, engine::Color4B::WHITE);
    label->setName("text");
    const float height = label->getContentSize().height + 2 * kFindingMargin;
    auto layer = engine::LayerColor::create(engine::Color4B(150, 20, 20, 235), design.width, height);
    layer->setName(AuthorMode::kFindingName);
    layer->setPosition(0, design.height - height);
    layer->setLocalZOrder(10000);
    label->setAnchorPoint(engine::Vec2(0, 0));
    label->setPosition(kFindingMargin, kFindingMargin);
    layer->addChild(label);
    scene->addChild(layer);
}

void takeStudioAnswer(const std::string& body) {
    rapidjson::Document answer;
    if (answer.Parse(body.c_str(), body.size()).HasParseError() || !answer.IsObject()) return;
    auto text = [&answer](const char* key) {
        return answer.HasMember(key) && answer[key].IsString() ? std::string(answer[key].GetString()) : std::string();
    };
    auto number = [&answer](const char* key, int absent = 0) {
        return answer.HasMember(key) && answer[key].IsInt() ? answer[key].GetInt() : absent;
    };
    state.studioFinding = text("error");
    showFinding();
    const std::string changes = text("changes"), play = text("play");
    if (!state.answered) {
        // Changes made before this game was listening are in the document it has just read; a
        // section asked for moments before it started is still opened.
        state.answered = true;
        state.changes = changes;
        const int age = number("playAgeMs", -1);
        state.play = age >= 0 && age < kFreshPlayMs ? std::string() : play;
    }
    if (state.reloading || splashShowing()) return;  // asked again at the next answer
    if (!play.empty() && play != state.play) {
        state.play = play;
        state.changes = changes;
        engine::logLine("author: the studio opens stage %d, section %d", number("stage"), number("section"));
        reloadTo({number("stage"), number("section")});
    } else if (changes != state.changes) {
        state.changes = changes;
        reloadTo(currentPlace());
    }
}

void pollStudio() {
    if (state.polling) return;
    if (state.ticksToSkip > 0) {
        --state.ticksToSkip;
        return;
    }
    std::string host = Singleton<RemoteSettings>::getInstance().configHost;
    while (!host.empty() && host.back() == '/') host.pop_back();
    if (host.empty()) return;
    state.polling = true;
    engine::HttpRequest request;
    request.url = host + AuthorMode::kStudioPath + "?document=" +
                  UtilString::percentEncoded(Localize::getString("app_category") + "/" + Localize::getString("app_name") + ".json", "./");
    request.connectTimeoutSeconds = 1;
    request.timeoutSeconds = 2;
    request.maxBodyBytes = 64 * 1024;
    request.onResponse = [](const engine::HttpResponse& response) {
        state.polling = false;
        // A server without the studio (or none) is asked every two seconds only: R still works.
        if (response.succeed) {
            takeStudioAnswer(response.body);
        } else {
            state.ticksToSkip = kTicksWithoutStudio;
        }
    };
    engine::Director::getInstance().getHttpClient().send(std::move(request));
}

}  // namespace

void AuthorMode::enable() {
    state = State();
    engine::Director& director = engine::Director::getInstance();
    director.getEventDispatcher().addCustomEventListener(engine::EventDispatcher::keyEventName(kReloadKey),
                                                         [] { reload(); });
    director.getEventDispatcher().addCustomEventListener(StageCards::CardPress::kOpenEveryCardEvent, [] {});
    // The band follows the game onto each new scene, the studio answering or not.
    director.getScheduler().schedule(
        [](float) {
            showFinding();
            pollStudio();
        },
        std::weak_ptr<void>(), kPollSeconds, UINT32_MAX, kPollSeconds, kPollKey);
}

void AuthorMode::reload() {
    if (state.reloading || splashShowing()) return;
    reloadTo(currentPlace());
}

void AuthorMode::reloadAndOpen(int stageId, int sectionId) {
    if (state.reloading || splashShowing()) return;
    reloadTo({stageId, sectionId});
}

bool AuthorMode::isReloading() {
    return state.reloading;
}

std::string AuthorMode::shownFinding() {
    const auto scene = engine::Director::getInstance().getRunningScene();
    auto band = scene ? scene->getChildByName(kFindingName) : nullptr;
    auto label = band ? std::dynamic_pointer_cast<engine::Label>(band->getChildByName("text")) : nullptr;
    return label ? label->getString() : std::string();
}
