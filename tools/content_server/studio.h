// studio.h — the writers' studio behind --studio: the page (tools/studio/) under /studio/, and
// the calls it makes under /studio/api/: open both editions' documents, lint a draft with the
// real lint, save (refused on errors or when the file changed on disk since it was read), set a
// picture, and ask a game started with --author to play a section. The game polls
// /studio/api/author for that request and for saves.
//
// NOTE: every call that writes carries the per-run secret written into the page; a request
// whose Host is not this loopback address is refused (another site resolving to 127.0.0.1
// gets nothing). Depends on cpp-httplib, RapidJSON, lint_worker.h and studio_files.h.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/content_server/lint_worker.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace studio {

struct StudioFolders {
    std::string documents;  // the served root: documents are written here only
    std::string resources;  // pictures are written to its image folders only
    std::string page;       // the studio page's own files
};

class Studio {
public:
    // The largest body any call accepts (a 1,000-stage document is about 3 MB).
    static constexpr size_t kMaxBodyBytes = 32u << 20;

    // Boots the lint and finds the editions; `secret` is what writes must carry.
    Studio(StudioFolders folders, std::string secret);
    // Adds the /studio/ routes. port: the one listened on, for the Host check.
    void mount(httplib::Server& server, int port);

    // 32 random bytes as hex, from the system's generator.
    static std::string makeSecret();
    // True for the paths the game and the page ask several times a second.
    static bool isPoll(const std::string& path);

private:
    bool allowed(const httplib::Request& request, httplib::Response& response, bool writes) const;
    void page(const httplib::Request& request, httplib::Response& response);
    void open(httplib::Response& response);
    void lintDraft(const httplib::Request& request, httplib::Response& response);
    void save(const httplib::Request& request, httplib::Response& response);
    void picture(const httplib::Request& request, httplib::Response& response);
    void servePicture(const httplib::Request& request, httplib::Response& response);
    void play(const httplib::Request& request, httplib::Response& response);
    void author(const httplib::Request& request, httplib::Response& response);
    void status(httplib::Response& response);

    const Edition* edition(const std::string& language) const;
    // The first error the lint finds in text (an edition's document on disk), or "".
    std::string firstError(const Edition& edition, const std::string& text, const std::string& revision);

    StudioFolders folders_;
    std::string secret_;
    int port_ = 0;
    LintWorker lint_;
    std::vector<Edition> editions_;
    std::mutex saving_;  // one save or picture at a time, so a revision check holds until the write
    const std::string runId_;
    std::atomic<int> changes_{0};
    std::mutex playMutex_;
    int playSerial_ = 0, playStage_ = 0, playSection_ = 0;
    long long playAt_ = 0;  // steady-clock milliseconds of the last play request
    std::atomic<long long> gameSeenAt_{0};  // steady-clock milliseconds of the game's last poll
    std::mutex errorMutex_;
    std::vector<std::pair<std::string, std::string>> errorByRevision_;  // revision, first error
};

}  // namespace studio
