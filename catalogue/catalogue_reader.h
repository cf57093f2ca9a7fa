// catalogue_reader.h — the catalogue of a configuration document ("data", or "data_review" in
// review mode) read straight into stage records in one pass over the text, with no document
// tree in between. Depends on stage_manager.h (the records) and config_document.h (the rules
// every document is parsed by).
//
// The rules are those of a reader that looks members up by name: the first member of a name
// is the one that counts, a member of another JSON type reads as absent, a catalogue member
// that is no array is no catalogue, and elements that are no objects are passed over.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/stage_manager.h"

// The records' texts borrow `document`: whoever keeps the records keeps it too.
struct CatalogueContents {
    std::shared_ptr<const CatalogueDocument> document;
    std::vector<StageManager::StageData> stages;  // the numbered stages, in file order
    bool hasTutorial = false;
    StageManager::StageData tutorial;  // the last stage whose "stageId" is 0
    int32_t groupCount = 0;            // runs of equal "group" values among `stages`
};

// Reads the catalogue under `member` of the document whose text `read` gives. False, after the
// log line "parse error!!", when the text is no JSON object; a document without that catalogue
// reads as an empty one. `read` is called a second time for text nested deeper than a fast
// parse may go.
bool readCatalogue(const std::function<std::string()>& read, std::string_view member,
                   CatalogueContents& contents);
