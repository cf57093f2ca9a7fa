#include "desktop/url_opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "util/util_string.h"

extern char** environ;

namespace desktop {

namespace {

bool startsWithIgnoringCase(const std::string& text, const char* prefix) {
    const size_t length = std::strlen(prefix);
    return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

// An address with a known scheme, something after it, and nothing a program could read as
// a second argument or a line break.
bool hasSchemeAndPlainBody(const std::string& url, const char* scheme) {
    if (!startsWithIgnoringCase(url, scheme) || url.size() == std::strlen(scheme)) {
        return false;
    }
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool isWebAddress(const std::string& url) {
    return hasSchemeAndPlainBody(url, "http://") || hasSchemeAndPlainBody(url, "https://");
}

bool isOpenableAddress(const std::string& url) {
    return isWebAddress(url) || hasSchemeAndPlainBody(url, "mailto:");
}

std::string percentEncode(const std::string& text) { return UtilString::percentEncoded(text, "."); }

std::string twitterShareUrl(const std::string& text) {
    return "https://twitter.com/intent/tweet?text=" + percentEncode(text);
}

bool openAddress(const std::string& opener, const std::string& url,
                 const std::function<void(const std::string& reason)>& unopened) {
    if (!isOpenableAddress(url)) {
        engine::log("desktop host: refused to open \"%s\" (only http, https and mailto addresses)", url.c_str());
        return false;
    }
    // argv straight to the program: no shell ever sees the address.
    std::vector<char*> argv = {const_cast<char*>(opener.c_str()), const_cast<char*>(url.c_str()), nullptr};
    // The opener's own complaints (xdg-open names every browser it fails to find) stay out of
    // the game's output; its exit status says whether it opened the address.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, opener.c_str(), &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (error != 0) {
        const std::string reason = "cannot start " + opener + ": " + std::strerror(error);
        engine::log("desktop host: %s; the address is %s", reason.c_str(), url.c_str());
        unopened(reason);
        return false;
    }
    // Reaped on the side so no zombie is left; the game never waits for the opener.
    std::thread([pid, opener, url, unopened] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        const std::string reason = opener + (WIFEXITED(status) ? " failed with status " + std::to_string(WEXITSTATUS(status))
                                                                : std::string(" was stopped by a signal"));
        engine::log("desktop host: %s; the address is %s", reason.c_str(), url.c_str());
        unopened(reason);
    }).detach();
    engine::log("desktop host: opening %s", url.c_str());
    return true;
}

}  // namespace desktop
