// illust_file_manager.h — downloaded puzzle images kept as PNG files in the writable directory
// ("daily_illust_<stage>.png", "daily_hint_<stage>_<section>.png"), and the download that fills
// them. Depends on the engine's HTTP client, image codec, texture cache, sprites and file
// utilities.
//
// A download hands the picture to its caller as a sprite first and writes the file after, so
// the caller never waits for the disk. Files are written by atomic replace and never deleted.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "util/singleton.h"

namespace engine {
class Sprite;
}

class IllustFileManager {
public:
    using DownloadCallback = std::function<void(std::shared_ptr<engine::Sprite>)>;
    // Why no picture came: the request failed (offline, an error status, no answer), or the
    // address or file name was refused before any request.
    using FailureCallback = std::function<void(const std::string& reason)>;

    // True when the hint file of that stage and section is in the writable directory.
    bool hasHintFile(int stageId, int sectionId) const;
    // Full path of a stage's illustration file (whether or not it exists).
    std::string getIllustFilePath(int stageId) const;
    // Full path of a section's hint file (whether or not it exists).
    std::string getHintFilePath(int stageId, int sectionId) const;
    // Starts a GET of url and returns at once; a body over 8 MiB, a connection not made in 5 s or
    // a download not done in 30 s fails it. On success the body is decoded off the engine
    // thread; then, on the engine thread, the callback gets a sprite of the picture (a sprite
    // without an image when the body is not a picture), then the picture is written as PNG to
    // the writable directory under fileName.
    // NOTE: a failed request never calls `callback`; it calls onFailure (when given), on the
    // engine thread. So does a url that is not http:// or https:// and a fileName that is not
    // a plain file name (empty, ".", "..", or holding a separator): neither is fetched.
    void download(const std::string& url, const std::string& fileName, DownloadCallback callback,
                  FailureCallback onFailure = nullptr);

private:
    friend class Singleton<IllustFileManager>;
    IllustFileManager() = default;
};
