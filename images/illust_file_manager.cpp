#include "images/illust_file_manager.h"

#include <cctype>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/http_client.h"
#include "engine/platform/image.h"
#include "engine/platform/image_decoder.h"
#include "engine/render/texture.h"
#include "engine/widgets/sprite.h"

namespace {

// A picture download's own limits: a full-screen picture is one or two megabytes, so a body past
// 8 MiB is not one; a slow phone network may need half a minute for it, but a host that does not
// take the connection within 5 s is not going to.
constexpr size_t kMaxPictureBytes = 8u << 20;
constexpr long kPictureConnectTimeoutSeconds = 5;
constexpr long kPictureTimeoutSeconds = 30;

std::string writablePath() {
    return engine::Director::getInstance().getFileUtils().getWritablePath();
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// Hint URLs come from the remote document: anything but the web (file://, a local path) would
// let that document read the device's files.
bool isWebUrl(const std::string& url) {
    return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

// The file lands directly in the writable directory, so the name must not climb out of it.
bool isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

void deliver(const std::optional<engine::Image>& picture, const std::string& url,
             const std::string& fileName, const IllustFileManager::DownloadCallback& callback) {
    // A second download of the same URL in this run reuses the texture already cached for it.
    auto& textures = engine::Director::getInstance().getTextureCache();
    std::shared_ptr<engine::Texture> texture = textures.getTextureForKey(url);
    if (!texture && picture && !picture->empty()) texture = textures.addImage(*picture, url);
    auto sprite = texture ? engine::Sprite::createWithTexture(texture) : engine::Sprite::create();
    if (callback) callback(sprite);

    if (picture && !picture->empty()) engine::writePng(*picture, writablePath() + fileName);
}

}  // namespace

bool IllustFileManager::hasHintFile(int stageId, int sectionId) const {
    return engine::Director::getInstance().getFileUtils().isFileExist(
        getHintFilePath(stageId, sectionId));
}

std::string IllustFileManager::getIllustFilePath(int stageId) const {
    return writablePath() + "daily_illust_" + std::to_string(stageId) + ".png";
}

std::string IllustFileManager::getHintFilePath(int stageId, int sectionId) const {
    return writablePath() + "daily_hint_" + std::to_string(stageId) + "_" +
           std::to_string(sectionId) + ".png";
}

void IllustFileManager::download(const std::string& url, const std::string& fileName,
                                 DownloadCallback callback, FailureCallback onFailure) {
    if (!isWebUrl(url) || !isPlainFileName(fileName)) {
        // Later, as a failed request would be: the caller has finished setting up by then.
        if (onFailure) {
            engine::Director::getInstance().runOnEngineThread(
                [onFailure = std::move(onFailure)] { onFailure("not a web address or not a plain file name"); });
        }
        return;
    }
    engine::HttpRequest request;
    request.url = url;
    request.maxBodyBytes = kMaxPictureBytes;
    request.connectTimeoutSeconds = kPictureConnectTimeoutSeconds;
    request.timeoutSeconds = kPictureTimeoutSeconds;
    request.onResponse = [url, fileName, callback = std::move(callback), onFailure = std::move(onFailure)](
                             const engine::HttpResponse& response) {
        if (!response.succeed) {
            const std::string reason =
                response.error.empty() ? "status " + std::to_string(response.statusCode) : response.error;
            engine::logDetail("image download of %s failed (%s); nothing is shown or saved", url.c_str(),
                              reason.c_str());
            if (onFailure) onFailure(reason);
            return;
        }
        // Decoded on the decoder's worker: no picture, however large or broken, holds a frame.
        engine::Director::getInstance().getImageDecoder().decode(
            response.body, [url, fileName, callback](std::optional<engine::Image> picture) {
                deliver(picture, url, fileName, callback);
            });
    };
    engine::Director::getInstance().getHttpClient().send(std::move(request));
}
