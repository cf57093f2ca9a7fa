// web_main.cpp — the game in a browser tab: the page's host answers the host table, the
// documents come from the page's origin (or what the page says), progress lives in the tab's
// storage (the page mounts it at /enazo before this runs) and the frames are the browser's.
// Depends on the game (AppDelegate), the engine and web/page_host_backend.h.
#include <memory>

#include "app/app_delegate.h"
#include "engine/backend/application.h"
#include "engine/core/log.h"
#include "remote/remote_settings.h"
#include "util/singleton.h"
#include "web/page_host_backend.h"

int main() {
    // They outlive main: the browser keeps running frames after it has handed over.
    static AppDelegate app;
    static engine::AppConfig config;
    config.resourceRoot = "/resources";
    config.writablePath = "/enazo";
    RemoteSettings& info = Singleton<RemoteSettings>::getInstance();
    const std::string configHost = web::pageSetting("configHost");
    const std::string consentHost = web::pageSetting("consentHost");
    if (!configHost.empty()) info.configHost = configHost;
    if (!consentHost.empty()) info.consentHost = consentHost;
    // The browser's console says what the game skips: a host method it lacks, a failed download.
    engine::setDetailLogging(true);
    engine::HostChannel::bindBackend(std::make_shared<web::PageHostBackend>());
    return engine::Application::run(config, [] { return app.applicationDidFinishLaunching(); });
}
