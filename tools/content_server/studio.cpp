/*
 * Answers the studio page's requests and the running game's polls over HTTP. mount() ties each
 * path to a method and puts allowed() in front of it, except for the bare redirect. Documents and
 * pictures are read from disk at each request, and a document's revision, computed from its text,
 * is what save() compares to notice a change made elsewhere. Lint work goes through lint_ and is
 * waited for. Handlers may run at the same time, so saving_ orders the writes, playMutex_ guards
 * the last play request and errorMutex_ the remembered lint errors.
 */
#include "tools/content_server/studio.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>


#include <httplib.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/platform/file_utils.h"
#include "tools/content_server/studio_files.h"

namespace studio {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

constexpr const char* kSecretHeader = "X-Studio-Secret";
// page() puts the secret in this text's place in index.html, and allowed() expects the same secret
// back in the header above on each write.
constexpr const char* kSecretPlaceholder = "__STUDIO_SECRET__";

// The folder name has two uses: it is the "kind" a picture upload names and the folder under the
// edition's image folder where the file goes.
struct PictureKind {
    const char* folder;
    int width, height;
};
// The sizes the game draws them at: the play scene's illustration and the answer screen's picture.
constexpr PictureKind kPictureKinds[] = {{"illust", 600, 800}, {"answer", 400, 220}};

// Steady time, so an age such as gameSeenMsAgo does not jump when the wall clock is set. The
// values are only good for differences within this process.
long long nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// NOTE: with a charset named, cpp-httplib leaves the answer uncompressed: on the loopback, brotli
// would cost a 1,000-stage document's opening some 300 ms and save nothing.
void sendJson(httplib::Response& response, int status, const rapidjson::StringBuffer& body) {
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(body.GetString(), body.GetSize(), "application/json; charset=utf-8");
}

void sendError(httplib::Response& response, int status, const std::string& message) {
    rapidjson::StringBuffer buffer;
    Writer json(buffer);
    json.StartObject();
    json.Key("message");
    json.String(message.c_str(), static_cast<rapidjson::SizeType>(message.size()));
    json.EndObject();
    sendJson(response, status, buffer);
}

void writeString(Writer& json, const std::string& text) {
    json.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
}

// UTF-16 units before byte offset `end` of UTF-8 text: where the page's string has that byte.
size_t utf16Offset(const std::string& text, size_t end) {
    // Continuation bytes (10xxxxxx) add nothing; a lead byte from 0xF0 up starts a four-byte
    // character, which takes two UTF-16 units. For "aé😀b" and end 7, the bytes 1 + 2 + 4 give 1 +
    // 1 + 2 = 4, the index of "b" in the page's string.
    size_t units = 0;
    for (size_t i = 0; i < end && i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;
        units += (c >= 0xF0) ? 2 : 1;
    }
    return units;
}

const char* severityName(lint::Finding::Severity severity) {
    switch (severity) {
        case lint::Finding::Severity::Error: return "error";
        case lint::Finding::Severity::Warning: return "warning";
        case lint::Finding::Severity::Note: return "note";
    }
    return "error";
}

void writeReport(Writer& json, const lint::Report& report, const std::string& text) {
    json.StartObject();
    json.Key("stages");
    json.Int(report.stageCount);
    json.Key("sections");
    json.Int(report.sectionCount);
    json.Key("errors");
    json.Int(report.count(lint::Finding::Severity::Error));
    json.Key("findings");
    json.StartArray();
    for (const lint::Finding& finding : report.findings) {
        json.StartObject();
        json.Key("severity");
        json.String(severityName(finding.severity));
        json.Key("line");
        json.Int(finding.position.line);
        json.Key("column");
        json.Int(finding.position.column);
        json.Key("at");
        // The finding's offset counts bytes, so text has to be the very string that was linted;
        // another one would put the mark in the wrong place.
        json.Uint64(utf16Offset(text, finding.offset));
        json.Key("message");
        writeString(json, finding.message);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

std::string fileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// lint_ is built from folders_, so folders_ has to be declared before it in the class. The
// editions are asked for once, which waits until the worker has booted the engine; a string table
// added later is not seen until a restart. runId_ is the start time, which sets this run's change
// and play numbers apart from those of an earlier run, whose counts began again too.
Studio::Studio(StudioFolders folders, std::string secret)
    : folders_(std::move(folders)),
      secret_(std::move(secret)),
      lint_(folders_.resources),
      runId_(std::to_string(std::chrono::system_clock::now().time_since_epoch().count())) {
    editions_ = lint_.editions();
}

std::string Studio::makeSecret() {
    unsigned char bytes[32];
    // Without random bytes the secret stays empty, and allowed() then refuses every write while
    // reading still works.
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    return hexOf(bytes, sizeof bytes);
}

bool Studio::isPoll(const std::string& path) {
    return path == "/studio/api/author" || path == "/studio/api/status";
}

void Studio::mount(httplib::Server& server, int port) {
    // allowed() builds the expected Host from this, so it must be the port really bound: with
    // --port 0 that is known only after binding.
    port_ = port;
    // This limit belongs to the server as a whole, not just to the studio's paths.
    server.set_payload_max_length(kMaxBodyBytes);
    // Wraps a method so that it runs only once allowed() has passed the request; otherwise
    // allowed() has already written the 403. With writes true, the Origin and the secret are
    // checked as well as the Host.
    auto route = [this](void (Studio::*call)(const httplib::Request&, httplib::Response&), bool writes) {
        return [this, call, writes](const httplib::Request& request, httplib::Response& response) {
            if (allowed(request, response, writes)) (this->*call)(request, response);
        };
    };
    auto plain = [this](void (Studio::*call)(httplib::Response&)) {
        return [this, call](const httplib::Request& request, httplib::Response& response) {
            if (allowed(request, response, false)) (this->*call)(response);
        };
    };
    server.Get("/studio", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/studio/");
    });
    server.Get("/studio/", route(&Studio::page, false));
    // The name is a single run of lower-case letters and underscores plus .js or .css. page()
    // joins it to its folder without pathInside(), so a wider pattern must still keep out slashes
    // and "..".
    server.Get(R"(/studio/([a-z_]+\.(js|css)))", route(&Studio::page, false));
    server.Get(R"(/studio/pictures/(.+))", route(&Studio::servePicture, false));
    server.Get("/studio/api/open", plain(&Studio::open));
    server.Get("/studio/api/status", plain(&Studio::status));
    server.Get("/studio/api/author", route(&Studio::author, false));
    server.Post("/studio/api/lint", route(&Studio::lintDraft, true));
    server.Post("/studio/api/save", route(&Studio::save, true));
    server.Put("/studio/api/picture", route(&Studio::picture, true));
    server.Post("/studio/api/play", route(&Studio::play, true));
}

bool Studio::allowed(const httplib::Request& request, httplib::Response& response, bool writes) const {
    const std::string port = ":" + std::to_string(port_);
    const std::string host = request.get_header_value("Host");
    if (host != "127.0.0.1" + port && host != "localhost" + port) {
        sendError(response, 403, "the studio answers only at 127.0.0.1" + port);
        return false;
    }
    if (!writes) return true;
    const std::string origin = request.get_header_value("Origin");
    if (!origin.empty() && origin != "http://" + host && origin != "https://" + host) {
        sendError(response, 403, "writes come only from the studio's own page");
        return false;
    }
    const std::string secret = request.get_header_value(kSecretHeader);
    // The sizes are compared first because CRYPTO_memcmp reads that many bytes from both sides;
    // its time does not depend on where they differ. The test for an empty secret_ matters because
    // a missing header also reads as empty and would match it.
    if (secret_.empty() || secret.size() != secret_.size() ||
        CRYPTO_memcmp(secret.data(), secret_.data(), secret.size()) != 0) {
        sendError(response, 403, "this write does not carry the studio's secret: reload the studio page");
        return false;
    }
    return true;
}

void Studio::page(const httplib::Request& request, httplib::Response& response) {
    const std::string name = request.matches.size() > 1 ? request.matches[1].str() : "index.html";
    std::string body;
    if (!engine::readFileBytes(folders_.page + "/" + name, body)) {
        sendError(response, 404, "no studio file " + name);
        return;
    }
    const bool html = name == "index.html";
    if (html) {
        // Only the first occurrence is replaced, and only in index.html; scripts and styles go out
        // as they are on disk.
        const size_t at = body.find(kSecretPlaceholder);
        if (at != std::string::npos) body.replace(at, std::string(kSecretPlaceholder).size(), secret_);
    }
    const char* type = html ? "text/html; charset=utf-8"
                       : name.size() > 3 && name.compare(name.size() - 3, 3, ".js") == 0
                           ? "text/javascript; charset=utf-8"
                           : "text/css; charset=utf-8";
    response.set_header("Cache-Control", "no-store");
    response.set_content(body, type);
}

// Null for a language without an edition, so callers must check. The pointer leads into editions_
// and holds only as long as that vector is not changed.
const Edition* Studio::edition(const std::string& language) const {
    for (const Edition& e : editions_) {
        if (e.language == language) return &e;
    }
    return nullptr;
}

void Studio::open(httplib::Response& response) {
    rapidjson::StringBuffer buffer;
    Writer json(buffer);
    json.StartObject();
    json.Key("editions");
    json.StartArray();
    for (const Edition& e : editions_) {
        std::string text;
        const bool present = engine::readFileBytes(folders_.documents + "/" + e.document, text);
        json.StartObject();
        json.Key("language");
        writeString(json, e.language);
        json.Key("document");
        writeString(json, e.document);
        json.Key("imageFolder");
        writeString(json, e.imageFolder);
        json.Key("present");
        json.Bool(present);
        json.Key("text");
        writeString(json, text);
        json.Key("revision");
        // A missing document is not an error: it goes out with present false and an empty
        // revision. save() gives a missing file the same empty revision, so a draft based on it
        // can create the document.
        writeString(json, present ? revisionOf(text) : "");
        json.EndObject();
    }
    json.EndArray();
    json.Key("pictures");
    json.StartObject();
    for (const PictureKind& kind : kPictureKinds) {
        json.Key(kind.folder);
        json.StartArray();
        json.Int(kind.width);
        json.Int(kind.height);
        json.EndArray();
    }
    json.EndObject();
    json.EndObject();
    sendJson(response, 200, buffer);
}

void Studio::status(httplib::Response& response) {
    rapidjson::StringBuffer buffer;
    Writer json(buffer);
    json.StartObject();
    json.Key("revisions");
    json.StartObject();
    for (const Edition& e : editions_) {
        std::string text;
        json.Key(e.language.c_str());
        writeString(json, engine::readFileBytes(folders_.documents + "/" + e.document, text) ? revisionOf(text) : "");
    }
    json.EndObject();
    const long long seen = gameSeenAt_.load();
    json.Key("gameSeenMsAgo");
    // Zero stands for no poll yet and becomes -1, so the page can tell "never" from "just now".
    // author() sets the time.
    json.Int64(seen == 0 ? -1 : nowMilliseconds() - seen);
    json.EndObject();
    sendJson(response, 200, buffer);
}

void Studio::lintDraft(const httplib::Request& request, httplib::Response& response) {
    const Edition* e = edition(request.get_param_value("language"));
    if (!e) {
        sendError(response, 400, "no edition " + request.get_param_value("language"));
        return;
    }
    const lint::Report report = lint_.lint(request.body, e->language);
    rapidjson::StringBuffer buffer;
    Writer json(buffer);
    writeReport(json, report, request.body);
    sendJson(response, 200, buffer);
}

// Works in stages: read and check all drafts, compare revisions, lint, and only then write. A
// conflict or a lint error in any one edition therefore stops the save before the first file is
// touched.
void Studio::save(const httplib::Request& request, httplib::Response& response) {
    rapidjson::Document body;
    if (body.Parse(request.body.c_str(), request.body.size()).HasParseError() || !body.IsObject() ||
        !body.HasMember("editions") || !body["editions"].IsArray()) {
        sendError(response, 400, "a save names its editions");
        return;
    }
    struct Draft {
        const Edition* edition;
        std::string base, text, path;
        lint::Report report;
    };
    std::vector<Draft> drafts;
    for (const auto& item : body["editions"].GetArray()) {
        if (!item.IsObject() || !item.HasMember("language") || !item["language"].IsString() ||
            !item.HasMember("base") || !item["base"].IsString() || !item.HasMember("text") || !item["text"].IsString()) {
            sendError(response, 400, "each edition of a save has a language, a base revision and a text");
            return;
        }
        const Edition* e = edition(item["language"].GetString());
        if (!e) {
            sendError(response, 400, std::string("no edition ") + item["language"].GetString());
            return;
        }
        std::string why;
        std::string path = pathInside(folders_.documents, e->document, why);
        if (path.empty()) {
            sendError(response, 403, why);
            return;
        }
        drafts.push_back({e, item["base"].GetString(),
                          std::string(item["text"].GetString(), item["text"].GetStringLength()), path, {}});
    }

    // Held from the revision check to the last write. Otherwise two saves based on the same
    // revision could both pass the check, and the second would overwrite the first.
    std::lock_guard<std::mutex> lock(saving_);
    rapidjson::StringBuffer buffer;
    Writer json(buffer);
    json.StartObject();
    std::string conflicts;
    for (const Draft& d : drafts) {
        std::string onDisk;
        const std::string revision = engine::readFileBytes(d.path, onDisk) ? revisionOf(onDisk) : "";
        if (revision != d.base) conflicts += (conflicts.empty() ? "" : ", ") + d.edition->document;
    }
    if (!conflicts.empty()) {
        sendError(response, 409,
                  conflicts + " changed on disk since the studio read it; nothing was saved.");
        return;
    }
    int errors = 0;
    json.Key("reports");
    json.StartObject();
    for (Draft& d : drafts) {
        // The drafts are linted here whatever lintDraft() reported before, and all of them even
        // after one has failed, so the page gets a report for each edition.
        d.report = lint_.lint(d.text, d.edition->language);
        errors += d.report.count(lint::Finding::Severity::Error);
        json.Key(d.edition->language.c_str());
        writeReport(json, d.report, d.text);
    }
    json.EndObject();
    // Only errors block a save; warnings and notes travel in the reports. The 422 answer has the
    // reports and a message but no revisions.
    if (errors > 0) {
        json.Key("message");
        writeString(json, "not saved: " + std::to_string(errors) + (errors == 1 ? " error" : " errors") +
                              " to put right first");
        json.EndObject();
        sendJson(response, 422, buffer);
        return;
    }
    json.Key("revisions");
    json.StartObject();
    for (const Draft& d : drafts) {
        std::string why;
        if (!saveKeepingPrevious(d.path, d.text, why)) {
            sendError(response, 500, why);
            return;
        }
        json.Key(d.edition->language.c_str());
        // This is the revision the page needs as its base for the next save; with the old one,
        // that save would be answered as a conflict.
        writeString(json, revisionOf(d.text));
    }
    json.EndObject();
    json.EndObject();
    ++changes_;
    sendJson(response, 200, buffer);
}

void Studio::picture(const httplib::Request& request, httplib::Response& response) {
    const Edition* e = edition(request.get_param_value("language"));
    const std::string kindName = request.get_param_value("kind");
    const std::string name = request.get_param_value("name");
    const PictureKind* kind = nullptr;
    for (const PictureKind& k : kPictureKinds) {
        if (kindName == k.folder) kind = &k;
    }
    if (!e || !kind) {
        sendError(response, 400, "a picture names its edition and its kind (illust or answer)");
        return;
    }
    // The name comes from the request and becomes part of a path, so its form is checked before
    // pathInside() sees the joined result, such as "image_en/illust/a.png".
    if (!isPictureName(name)) {
        sendError(response, 400,
                  "a picture's name is letters, digits, '_', '-' and '.', ending in .png: not \"" + name + "\"");
        return;
    }
    std::string why;
    const std::string path = pathInside(folders_.resources, e->imageFolder + "/" + kind->folder + "/" + name, why);
    if (path.empty()) {
        sendError(response, 403, why);
        return;
    }
    // Checked against the size of the chosen kind, 600 by 800 for illust, before the lock is taken
    // and before anything on disk changes.
    if (!checkPng(request.body, kind->width, kind->height, why)) {
        sendError(response, 415, why);
        return;
    }
    std::lock_guard<std::mutex> lock(saving_);
    if (!saveKeepingPrevious(path, request.body, why)) {
        sendError(response, 500, why);
        return;
    }
    // Comes after the write: if the pictures were forgotten first, a lint running in between could
    // read the old file and keep it.
    lint_.forgetPictures();
    ++changes_;
    rapidjson::StringBuffer buffer;
    Writer json(buffer);
    json.StartObject();
    json.Key("path");
    writeString(json, e->imageFolder + "/" + kind->folder + "/" + name);
    json.EndObject();
    sendJson(response, 200, buffer);
}

void Studio::servePicture(const httplib::Request& request, httplib::Response& response) {
    std::string why;
    const std::string path = pathInside(folders_.resources, request.matches[1].str(), why);
    std::string bytes;
    // The path comes from the address and may name any folder under the resources, so the file's
    // own name must also pass as a picture's. An unreadable file gets the same 404.
    if (path.empty() || !isPictureName(fileName(path)) || !engine::readFileBytes(path, bytes)) {
        sendError(response, 404, path.empty() ? why : "no picture " + request.matches[1].str());
        return;
    }
    response.set_header("Cache-Control", "no-store");
    response.set_content(bytes, "image/png");
}

void Studio::play(const httplib::Request& request, httplib::Response& response) {
    rapidjson::Document body;
    if (body.Parse(request.body.c_str(), request.body.size()).HasParseError() || !body.IsObject() ||
        !body.HasMember("stage") || !body["stage"].IsInt() || !body.HasMember("section") ||
        !body["section"].IsInt()) {
        sendError(response, 400, "a play request names a stage and a section");
        return;
    }
    {
        // The four values change under one lock, so author() cannot pair a new serial with an old
        // stage. The serial also tells apart two requests for the same section.
        std::lock_guard<std::mutex> lock(playMutex_);
        ++playSerial_;
        playStage_ = body["stage"].GetInt();
        playSection_ = body["section"].GetInt();
        playAt_ = nowMilliseconds();
    }
    // The answer is the usual status, whose gameSeenMsAgo shows whether a game is polling to pick
    // the request up.
    status(response);
}

// The game polls several times a second, so the result is remembered by revision and a document is
// linted again only when its text is new or has dropped out of the list. A document without errors
// is remembered too, as an empty string. The lint runs with errorMutex_ released, so other polls
// can look up their results meanwhile.
std::string Studio::firstError(const Edition& e, const std::string& text, const std::string& revision) {
    {
        std::lock_guard<std::mutex> lock(errorMutex_);
        for (const auto& known : errorByRevision_) {
            if (known.first == revision) return known.second;
        }
    }
    std::string first;
    for (const lint::Finding& finding : lint_.lint(text, e.language).findings) {
        if (finding.severity == lint::Finding::Severity::Error) {
            first = lint::formatFinding(fileName(e.document), finding);
            break;
        }
    }
    std::lock_guard<std::mutex> lock(errorMutex_);
    // At most eight results are kept; the one added first goes first, however recently it was
    // used.
    if (errorByRevision_.size() >= 8) errorByRevision_.erase(errorByRevision_.begin());
    errorByRevision_.emplace_back(revision, first);
    return first;
}

void Studio::author(const httplib::Request& request, httplib::Response& response) {
    // Any poll counts as a sign of the game, even one naming a document that no edition has.
    gameSeenAt_ = nowMilliseconds();
    const Edition* e = nullptr;
    for (const Edition& candidate : editions_) {
        if (candidate.document == request.get_param_value("document")) e = &candidate;
    }
    std::string text, revision;
    // The revision stays empty when the document is unknown or cannot be read. A revision that is
    // not empty thus proves e is set, which the call to firstError(*e, ...) below relies on.
    if (e && engine::readFileBytes(folders_.documents + "/" + e->document, text)) revision = revisionOf(text);
    rapidjson::StringBuffer buffer;
    Writer json(buffer);
    json.StartObject();
    // A save from anywhere (the studio, an editor, the generator) changes the document's revision;
    // the count adds the pictures the studio set.
    json.Key("changes");
    // After three changes this reads as runId_, "-3-" and the first 16 characters of the revision.
    // The game need only compare it with the previous answer: a difference in any part means
    // something changed.
    writeString(json, runId_ + "-" + std::to_string(changes_.load()) + "-" + revision.substr(0, 16));
    {
        std::lock_guard<std::mutex> lock(playMutex_);
        json.Key("play");
        // Empty until the first play request; the second one gives runId_ followed by "-2". Stage
        // and section mean something only when this is not empty.
        writeString(json, playSerial_ == 0 ? "" : runId_ + "-" + std::to_string(playSerial_));
        json.Key("stage");
        json.Int(playStage_);
        json.Key("section");
        json.Int(playSection_);
        // A game started just after the request still opens the section.
        json.Key("playAgeMs");
        json.Int64(playSerial_ == 0 ? -1 : nowMilliseconds() - playAt_);
    }
    json.Key("error");
    writeString(json, revision.empty() ? "" : firstError(*e, text, revision));
    json.EndObject();
    sendJson(response, 200, buffer);
}

}  // namespace studio
