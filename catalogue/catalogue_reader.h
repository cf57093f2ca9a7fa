// catalogue_reader.h — one reading of a configuration document: its settings members and its
// catalogue ("data", or "data_review" in review mode) read into stage records from a single
// parse. Depends on stage_manager.h (the records), config_document.h (the rules every document
// is read by), simdjson and RapidJSON.
//
// The parse is simdjson's, which validates the whole text (UTF-8 included) several times faster
// than any other parser here. A small document is parsed into simdjson's tree, whose string
// buffer becomes the store the records' texts borrow. A large one is read by simdjson's
// On-Demand parse, which writes no tree: the walk reads every value once, where it stands, and
// checks whole the ones it passes over; the records' texts are then stretches of the document's
// own bytes (the few with escapes are unescaped beside them), so only the records are paged in.
// A text simdjson refuses but strict RapidJSON takes (bytes that are not UTF-8, an integer past
// 64 bits, nesting past a thousand levels) is parsed again by RapidJSON, iteratively and in
// place (from a copy), so what a document yields never depends on which parser read it.
//
// The rules are those of a reader that looks members up by name: the first member of a name
// is the one that counts, a member of another JSON type reads as absent, a catalogue member
// that is no array is no catalogue, and elements that are no objects are passed over.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "catalogue/stage_manager.h"

// The records' texts borrow `document`: whoever keeps the records keeps it too.
struct CatalogueContents {
    std::shared_ptr<const CatalogueDocument> document;
    std::vector<StageManager::StageData> stages;  // the numbered stages, in file order
    bool hasTutorial = false;
    StageManager::StageData tutorial;  // the last stage whose "stageId" is 0
    int32_t groupCount = 0;            // runs of equal "group" values among `stages`
};

struct DocumentContents {
    // An object holding the document's "status_android" and "trap_android" (the first member
    // of each name, when it has one), with the values the settings read: their scalar members.
    rapidjson::Document settings;
    CatalogueContents catalogue;
    // "data" has something to play (isPlayable), whichever catalogue was read.
    bool dataPlayable = false;
    // The document's bytes as they were: kept with the catalogue where its records point into
    // them (a large document's On-Demand reading), else here, let go with the contents.
    std::string unborrowedText;
    const std::string& text() const;
};

// Which parser reads a document: the quickest for its size, or one named (tests compare them;
// the simdjson ones leave to RapidJSON what they refuse).
enum class DocumentParser { Fastest, SimdjsonTree, SimdjsonOnDemand, RapidJson };

// Reads the document `text`, whose bytes as they were `contents.text()` then gives. The
// catalogue is "data_review" when `reviewMode` is on, or, without one, when the document's own
// "isReview" setting is. False, after the log line "parse error!!", when the text is no JSON
// object; a document without that catalogue reads as an empty one.
bool readDocument(std::string text, std::optional<bool> reviewMode, DocumentContents& contents,
                  DocumentParser parser = DocumentParser::Fastest);

// True when a catalogue has something to play: a numbered stage with a section.
bool isPlayable(const CatalogueContents& catalogue);
