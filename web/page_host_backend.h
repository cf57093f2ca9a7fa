// page_host_backend.h — the game's host calls answered by the page's JavaScript: the channel's
// backend hands each call (method name, signature, arguments) to Module.enazoHost.call, the
// page's host (web/page/page_host.js over the generated host_table.js), and its answer back.
// The .cpp also holds what the page calls in the game: the native callbacks (handed to the
// engine thread) and the back key. Depends on the engine's host channel and Emscripten.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/platform/host_channel.h"

namespace web {

class PageHostBackend : public engine::HostBackend {
public:
    // The page's answer; nullopt when the page's host lacks the method or it threw (logged).
    std::optional<engine::HostValue> call(const std::string& className, const std::string& method,
                                          const std::string& signature,
                                          const std::vector<engine::HostArg>& args) override;
};

// The arguments as a JSON array (strings, numbers, booleans), as the page receives them.
std::string argumentsJson(const std::vector<engine::HostArg>& args);

// A setting the page gives the game at start-up (Module.enazoSettings[name]); "" when it has none.
std::string pageSetting(const std::string& name);

}  // namespace web
