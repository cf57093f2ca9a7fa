// launch_document.h — the configuration document from the network to the stage list, once per
// launch. Depends on RemoteSettings (the requests, the settings, the consent texts),
// SavedDocument ("data.json"), the catalogue reader, StageManager and PlayerFlags.
//
// The way, top-down:
//   1. RemoteSettings sends the configuration request and, without consent, the consent request
//      at the same time; both answers come back together.
//   2. The document is read once (readLaunchDocument), on a thread of its own when it is large
//      (a small one takes the engine thread less than a millisecond): the settings and the
//      catalogue come from that one reading; a document with something to play replaces
//      "data.json", any other keeps the saved one (or, before any is saved, the built-in one).
//   3. Back on the engine thread, in this order: the settings are taken, the consent texts,
//      then the catalogue is installed, and the continuation runs (after a large catalogue, in
//      the next frame).
#pragma once

#include <functional>
#include <string>

#include <rapidjson/document.h>

#include "catalogue/stage_manager.h"
#include "remote/remote_settings.h"
#include "remote/saved_document.h"

struct CatalogueContents;

// One reading of the launch's document: what the engine thread takes from it.
struct LaunchDocument {
    // The document's own settings are to be taken: a fetched document that replaced the saved
    // one, or the saved one a 304 confirmed.
    bool settingsTaken = false;
    rapidjson::Document settings;
    // The fetched bytes are now "data.json".
    bool saved = false;
    StageManager::Catalogue catalogue;
};

// Reads the document an answer stands for, on any thread: the fetched one when it has something
// to play (saving it), else the saved one, else the built-in one of `appName`'s edition. Without
// settings of its own, the catalogue is the one `reviewMode` names.
LaunchDocument readLaunchDocument(ConfigAnswer answer, bool reviewMode, const SavedDocument& saved,
                                  const std::string& appName);

// Reads the saved document, or the built-in one while none is saved, as the catalogue
// `reviewMode` names.
void readSavedCatalogue(const SavedDocument& saved, bool reviewMode, const std::string& appName,
                        CatalogueContents& contents);

// Steps 1 to 3 above; `continuation` runs exactly once, on the engine thread, after the attempt
// has ended in any way.
void loadLaunchDocument(const std::string& category, const std::string& appName, std::function<void()> continuation);

// The configuration document alone, its catalogue replacing the one loaded (an author's reload);
// `done` runs exactly once, with true when a fetched document was taken.
void reloadLaunchDocument(const std::string& category, const std::string& appName, std::function<void(bool)> done);
