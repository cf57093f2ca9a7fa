// remote_settings.h — the settings of the remote configuration document, each named by the JSON key
// that fills it, plus the consent texts. Filled once per launch when the document arrives.
// Depends on the engine's HTTP client and file utilities, RapidJSON (config_document.h),
// PlayerFlags (consent) and NativeManager (ad views).
//
// NOTE: a failed request, an error status, a body that is no JSON object or an object without
// a "data" array changes nothing: neither the settings nor the saved "data.json". The
// continuation runs all the same.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/fwd.h>

#include "util/singleton.h"

class RemoteSettings {
public:
    struct ConsentPartner {
        std::string name;        // "s"
        std::string privacyUrl;  // "p"
        std::string termsUrl;    // "t", or "nothing"
    };

    // Fetches "/<category>/<appName>.json" from the configuration host and returns at once;
    // `continuation` runs exactly once, on the engine thread, after the attempt has ended.
    // A document that parses as an object with a "data" array replaces "data.json" and fills
    // the settings; the consent texts are fetched first when consent is not given. The two
    // names are percent-encoded, so each stays one path segment whatever it holds.
    // The request is conditional when a document is saved (If-None-Match, If-Modified-Since
    // from the answer that brought it): a 304 keeps the saved file and reads the settings
    // from it.
    void initialize(const std::string& category, const std::string& appName,
                    std::function<void()> continuation);
    // The document part of initialize, without the consent step: `done` runs exactly once, on
    // the engine thread, with true when a document was taken (saved and read into the
    // settings), false when the attempt left everything as it was.
    void fetchDocument(const std::string& category, const std::string& appName,
                       std::function<void(bool)> done);
    // Takes the body of a configuration document as a fetched one: when it parses as an object
    // with a "data" array it replaces "data.json" and fills the settings (returns true);
    // anything else changes nothing (false).
    bool applyConfigurationDocument(const std::string& body);
    // Takes the body of a consent document as a fetched one: when it parses as an object, the
    // message is set and the partners appended (returns true); else nothing changes.
    bool applyConsentDocument(const std::string& body);
    // Fetches the consent texts ("/txt/gdpr_v1" on the consent host) and appends the
    // partners; `completion` runs exactly once when the request has ended, however it ended.
    void fetchConsentTexts(std::function<void()> completion);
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
    // Reads a configuration document's settings when it is one, writing it as "data.json"
    // first when `save`; false (nothing changed) when it is not.
    bool takeDocument(const std::string& body, bool save);

    friend class Singleton<RemoteSettings>;
    RemoteSettings();
};
