#include "remote/saved_document.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/core/director.h"
#include "engine/platform/file_utils.h"

namespace {

constexpr char kSavedDocumentName[] = "data.json";

}  // namespace

SavedDocument SavedDocument::inWritableDirectory() {
    return SavedDocument(engine::Director::getInstance().getFileUtils().getWritablePath() + kSavedDocumentName);
}

bool SavedDocument::exists() const {
    std::error_code error;
    return std::filesystem::is_regular_file(path_, error);
}

size_t SavedDocument::size() const {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path_, error);
    return error ? 0 : static_cast<size_t>(bytes);
}

std::string SavedDocument::read() const {
    // With room after the bytes for a parser that reads a little past the end (simdjson's 64
    // bytes), which would otherwise copy the whole text to make it.
    constexpr size_t kRoomForParser = 64;
    std::string bytes;
    bytes.reserve(size() + kRoomForParser);
    engine::readFileBytes(path_, bytes);
    return bytes;
}

bool SavedDocument::replace(const std::string& bytes) const {
    return engine::replaceFileAtomically(path_, bytes);
}
