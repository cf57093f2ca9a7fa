// remote_settings.h — the settings of the remote configuration document, each named by the JSON key
// that fills it, plus the consent texts, and the two requests that bring them at launch. The
// document itself is read by the catalogue (catalogue/launch_document.h), which reads it once
// for both and hands the settings down here. Depends on the engine's HTTP client, RapidJSON
// (config_document.h), SavedDocument (validators) and NativeManager (ad views).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/fwd.h>

#include "util/singleton.h"

// What the configuration request brought.
struct ConfigAnswer {
    enum class Kind {
        Failed,       // no answer, an error status, a body past the cap: nothing to read
        Fetched,      // a document: `body`, to be read
        NotModified,  // 304: the saved document is the current one
    };
    Kind kind = Kind::Failed;
    std::string body;
    // The validators of a fetched answer, kept with the document when it is saved.
    std::string etag;
    std::string lastModified;
};

// What the two launch requests brought, for the game to take in this order.
struct LaunchAnswers {
    ConfigAnswer document;
    // The body of the consent document, when it was asked for and came.
    std::optional<std::string> consentBody;
};

class RemoteSettings {
public:
    struct ConsentPartner {
        std::string name;        // "s"
        std::string privacyUrl;  // "p"
        std::string termsUrl;    // "t", or "nothing"
    };

    // Asks the configuration host for "/<category>/<appName>.json" and, when
    // `withConsentTexts`, the consent host for its texts ("/txt/gdpr_v1") at the same time, so a host that
    // stalls costs one time-out, not two. Returns at once; `done` runs exactly once, on the
    // engine thread, when both requests have ended, however they ended. The two names are
    // percent-encoded, so each stays one path segment whatever it holds. The request is
    // conditional when a document is saved (If-None-Match, If-Modified-Since from the answer
    // that brought it).
    void fetchLaunchDocuments(const std::string& category, const std::string& appName, bool withConsentTexts,
                              std::function<void(LaunchAnswers)> done);
    // The configuration request alone; `done` runs exactly once, on the engine thread.
    void fetchDocument(const std::string& category, const std::string& appName,
                       std::function<void(ConfigAnswer)> done);
    // Takes a configuration document's settings (read by the catalogue reader: an object with
    // its "status_android" and "trap_android") and prepares the host's ad views for them.
    void takeSettings(const rapidjson::Value& settings);
    // Keeps the validators of the answer that brought the document just saved, for the next
    // launch's conditional request.
    static void keepValidators(const ConfigAnswer& answer);
    // Takes the body of a consent document as a fetched one: when it parses as an object, the
    // message is set and the partners appended (returns true); else nothing changes.
    bool applyConsentDocument(const std::string& body);
    // Fills the settings and the trap timing table from a configuration document, as a
    // fetched document does.
    void readSettings(const rapidjson::Value& doc);
    // Delay before the trap popup for an average answer time (0.3 when no step applies).
    float getTrapTiming(float averageSeconds) const;
    // True when the app's own version equals `version` (the version under store review).
    bool isReviewVersion() const;
    // True when the Ad Generation network must be set up.
    bool needSetupAdg() const;
    // The sections between two review requests: review_count once a configuration document
    // has been read in this launch, none before (offline, the field's 0 is no interval).
    std::optional<int32_t> reviewInterval() const;
    // Back to the values before any document, hosts and time-out included (tests, tools).
    void reset();

    bool isReview = false;
    int32_t review_mode = 0;
    std::string version = "1.0.0";
    std::string share_link;
    int32_t trap_count = 0;
    int32_t review_count = 0;
    int32_t cpe_stage_id = 0;
    bool trap_on = false;
    std::string answer_key;
    bool use_line_at = false;
    bool use_other_rectangle_id = false;
    std::string consentMessage;               // "m" of the consent document
    std::vector<ConsentPartner> consentPartners;    // "tc", in document order
    std::vector<std::pair<float, float>> trapTimings;  // ("avarage", "appear") pairs
    int32_t adg_ratio = 0;
    int32_t trap_adg_ratio = 0;
    // A configuration document's settings have been read in this launch (fetched, or the saved
    // one kept by a 304); until then every field above holds its initial value.
    bool documentRead = false;

    // Hosts the two documents come from (build settings; the desktop host may override).
    std::string configHost;
    std::string consentHost;
    // Time-outs of the two requests, for connecting and for the whole transfer (build settings;
    // the desktop host may override). The splash waits for them, so they are a few seconds:
    // a stalled or trickling host must not keep the player from the saved catalogue.
    long connectTimeoutSeconds;
    long requestTimeoutSeconds;

private:
    friend class Singleton<RemoteSettings>;
    RemoteSettings();
};
