#include "remote/remote_settings.h"

#include <memory>

#include <rapidjson/document.h>

#include "engine/core/director.h"
#include "engine/platform/http_client.h"
#include "engine/platform/key_value_store.h"
#include "host/native_manager.h"
#include "remote/config_document.h"
#include "remote/saved_document.h"
#include "util/util_string.h"

namespace {

using config_document::readFlag;
using config_document::readInt;
using config_document::readNumber;
using config_document::readText;

// A document is some tens of kilobytes; a body past this is refused as soon as it passes it,
// so a host streaming without end cannot fill memory.
constexpr size_t kMaxDocumentBytes = 4 * 1024 * 1024;
// The validators of the saved "data.json", from the answer that brought it.
constexpr char kSavedETagKey[] = "ConfigDocumentETag";
constexpr char kSavedLastModifiedKey[] = "ConfigDocumentLastModified";
constexpr long kNotModified = 304;
// The delay when no step of the trap timing table applies.
constexpr float kDefaultTrapDelay = 0.3f;
// The host's ad views are prepared with this many slots after each configuration.
constexpr int kRectangleSlots = 5;

// The two names come from string tables: encoded, they stay one path segment each. Only
// letters, digits, '-', '_' and '~' pass; '.' is encoded too, so "." and ".." cannot climb.
std::string encodePathSegment(const std::string& text) { return UtilString::percentEncoded(text, ""); }

// A host given as "https://host/" must not make the path start with "//".
std::string withoutTrailingSlash(const std::string& host) {
    std::string out = host;
    while (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

engine::KeyValueStore& store() {
    return engine::Director::getInstance().getKeyValueStore();
}

// A validator goes back to the server in a header: one holding a control character (which no
// honest server sends) is not used.
bool isHeaderSafe(const std::string& value) {
    for (unsigned char c : value) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    return !value.empty();
}

// The conditional headers for the saved document; none when no document is saved.
std::vector<std::string> conditionalHeaders() {
    std::vector<std::string> headers;
    if (!SavedDocument::inWritableDirectory().exists()) return headers;
    const std::string etag = store().getString(kSavedETagKey, "");
    const std::string lastModified = store().getString(kSavedLastModifiedKey, "");
    if (isHeaderSafe(etag)) headers.push_back("If-None-Match: " + etag);
    if (isHeaderSafe(lastModified)) headers.push_back("If-Modified-Since: " + lastModified);
    return headers;
}

void send(const RemoteSettings& settings, const std::string& url,
          std::function<void(const engine::HttpResponse&)> handler,
          std::vector<std::string> headers = {}) {
    engine::HttpRequest request;
    request.headers = std::move(headers);
    request.url = url;
    request.connectTimeoutSeconds = settings.connectTimeoutSeconds;
    request.timeoutSeconds = settings.requestTimeoutSeconds;
    request.maxBodyBytes = kMaxDocumentBytes;
    request.onResponse = std::move(handler);
    engine::Director::getInstance().getHttpClient().send(std::move(request));
}

// Fills the settings from a configuration document.
void readDocumentSettings(RemoteSettings& info, const rapidjson::Value& doc) {
    // A document without "status_android" reads like one whose settings are all absent.
    static const rapidjson::Value kNoSettings(rapidjson::kObjectType);
    const rapidjson::Value* found = config_document::findObject(doc, "status_android");
    const rapidjson::Value& status = found ? *found : kNoSettings;

    info.isReview = readFlag(status, "isReview");
    info.review_mode = readInt(status, "review_mode");
    info.version = readText(status, "version", "1.0.0");
    info.share_link = readText(status, "share_link");
    info.trap_count = readInt(status, "trap_count");
    info.review_count = readInt(status, "review_count");
    info.cpe_stage_id = readInt(status, "cpe_stage_id");
    info.trap_on = readFlag(status, "trap_on");
    info.use_other_rectangle_id = readFlag(status, "use_other_rectangle_id");
    info.adg_ratio = readInt(status, "adg_ratio");
    info.trap_adg_ratio = readInt(status, "trap_adg_ratio");
    info.answer_key = readText(status, "answer_key");
    info.use_line_at = readFlag(status, "use_line_at");

    // A document replaces the whole table (an author's reload reads a second document).
    info.trapTimings.clear();
    if (const rapidjson::Value* steps = config_document::findArray(doc, "trap_android")) {
        for (const rapidjson::Value& step : steps->GetArray()) {
            // An element that is not an object is no step at all; reading it as (0, 0) would
            // put a zero delay in front of every real step.
            if (!step.IsObject()) continue;
            info.trapTimings.emplace_back(readNumber(step, "avarage"), readNumber(step, "appear"));
        }
    }
    info.documentRead = true;
}

// Fills the consent message and appends the partners of a consent document.
void readConsent(RemoteSettings& info, const rapidjson::Value& doc) {
    info.consentMessage = readText(doc, "m");
    const rapidjson::Value* partners = config_document::findArray(doc, "tc");
    if (!partners) return;
    for (const rapidjson::Value& partner : partners->GetArray()) {
        if (!partner.IsObject()) continue;
        info.consentPartners.push_back(RemoteSettings::ConsentPartner{
            readText(partner, "s"), readText(partner, "p"), readText(partner, "t", "nothing")});
    }
}

}  // namespace

RemoteSettings::RemoteSettings()
    : configHost(ENAZO_CONFIG_HOST),
      consentHost(ENAZO_CONSENT_HOST),
      connectTimeoutSeconds(ENAZO_CONNECT_TIMEOUT_SECONDS),
      requestTimeoutSeconds(ENAZO_REQUEST_TIMEOUT_SECONDS) {}

void RemoteSettings::reset() {
    *this = RemoteSettings();
}

void RemoteSettings::fetchLaunchDocuments(const std::string& category, const std::string& appName,
                                          bool withConsentTexts, std::function<void(LaunchAnswers)> done) {
    // Both requests are in flight together; whichever ends last hands the two answers on.
    struct Waiting {
        LaunchAnswers answers;
        int pending = 0;
        std::function<void(LaunchAnswers)> done;
    };
    auto waiting = std::make_shared<Waiting>();
    waiting->done = std::move(done);
    waiting->pending = withConsentTexts ? 2 : 1;
    const auto ended = [waiting] {
        if (--waiting->pending == 0 && waiting->done) waiting->done(std::move(waiting->answers));
    };
    fetchDocument(category, appName, [waiting, ended](ConfigAnswer answer) {
        waiting->answers.document = std::move(answer);
        ended();
    });
    if (!withConsentTexts) return;
    send(*this, withoutTrailingSlash(consentHost) + "/txt/gdpr_v1", [waiting, ended](const engine::HttpResponse& response) {
        if (response.succeed) waiting->answers.consentBody = response.body;
        ended();
    });
}

void RemoteSettings::fetchDocument(const std::string& category, const std::string& appName,
                                   std::function<void(ConfigAnswer)> done) {
    const std::string url = withoutTrailingSlash(configHost) + "/" +
                            encodePathSegment(category) + "/" + encodePathSegment(appName) +
                            ".json";
    auto handle = [done = std::move(done)](const engine::HttpResponse& response) {
        ConfigAnswer answer;
        if (response.statusCode == kNotModified) {
            answer.kind = ConfigAnswer::Kind::NotModified;
        } else if (response.succeed) {
            answer.kind = ConfigAnswer::Kind::Fetched;
            answer.body = response.body;
            answer.etag = response.header("etag");
            answer.lastModified = response.header("last-modified");
        }
        if (done) done(std::move(answer));
    };
    send(*this, url, std::move(handle), conditionalHeaders());
}

void RemoteSettings::takeSettings(const rapidjson::Value& settings) {
    readSettings(settings);
    NativeManager::setupRectangle(kRectangleSlots, {needSetupAdg(), use_other_rectangle_id});
}

// Kept after the file is written: a crash in between leaves the new file with the old
// validators, which only costs a full download next time.
void RemoteSettings::keepValidators(const ConfigAnswer& answer) {
    for (const auto& [key, value] : {std::make_pair(kSavedETagKey, &answer.etag),
                                     std::make_pair(kSavedLastModifiedKey, &answer.lastModified)}) {
        if (isHeaderSafe(*value)) {
            store().setString(key, *value);
        } else {
            store().remove(key);
        }
    }
}

bool RemoteSettings::applyConsentDocument(const std::string& body) {
    rapidjson::Document doc;
    if (!config_document::parseObject(body, doc)) return false;
    readConsent(*this, doc);
    return true;
}

void RemoteSettings::readSettings(const rapidjson::Value& doc) {
    readDocumentSettings(*this, doc);
}

float RemoteSettings::getTrapTiming(float averageSeconds) const {
    for (const auto& [threshold, delay] : trapTimings) {
        if (threshold <= averageSeconds) return delay;
    }
    return kDefaultTrapDelay;
}

bool RemoteSettings::isReviewVersion() const {
    return version == ENAZO_APP_VERSION;
}

bool RemoteSettings::needSetupAdg() const {
    return adg_ratio > 0 || trap_adg_ratio > 0;
}

std::optional<int32_t> RemoteSettings::reviewInterval() const {
    if (!documentRead) return std::nullopt;
    return review_count;
}
