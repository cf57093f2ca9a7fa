/*
 * Checks names and pictures before they reach the disk, and writes files. pathInside turns a
 * relative name into a full path, and checkPng walks a picture's chunks before handing it to the
 * decoder; both explain a refusal in why. saveKeepingPrevious uses its path as given, so a name
 * from a request has to pass pathInside first. The only state kept between calls is the checksum
 * table.
 */
#include "tools/content_server/studio_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include <openssl/sha.h>

#include "engine/platform/file_utils.h"
#include "engine/platform/image.h"

namespace studio {

namespace {

// CRC-32 as PNG uses it, low bit first, so the register shifts right. Each table entry holds the
// effect of one byte value, which lets the loop below take a whole byte per step.
uint32_t crc32Of(const unsigned char* data, size_t size) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

uint32_t bigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

}  // namespace

std::string pathInside(const std::string& folder, const std::string& relative, std::string& why) {
    if (relative.empty()) {
        why = "no file name";
        return {};
    }
    if (relative[0] == '/') {
        why = "an absolute path is not allowed: " + relative;
        return {};
    }
    for (unsigned char c : relative) {
        if (c < 0x20 || c == 0x7F || c == '\\') {
            why = "the file name holds a character not allowed in it";
            return {};
        }
    }
    std::string path = folder;
    size_t start = 0;
    // The test is <= so that a trailing slash is refused: for "a/" the second pass starts at 2,
    // the size, and finds an empty part.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            why = "the path leaves the folder or has an empty part: " + relative;
            return {};
        }
        path += "/" + part;
        struct stat info;
        // lstat looks at the link itself, where stat would follow it. A part that does not exist
        // yet passes, so a new file can be named.
        if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            why = "the path goes through a symbolic link: " + relative;
            return {};
        }
        start = end + 1;
    }
    return path;
}

bool isPictureName(const std::string& name) {
    // Five characters is the shortest name possible, one before ".png". As '/' is not in the
    // allowed set, a name is always a single path part.
    if (name.size() < 5 || name.size() > 128 || name.compare(name.size() - 4, 4, ".png") != 0) return false;
    if (name[0] == '.') return false;
    for (unsigned char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

bool checkPng(const std::string& bytes, int width, int height, std::string& why) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 8 || !std::equal(signature, signature + 8, data)) {
        why = "the file is not a PNG picture";
        return false;
    }
    size_t at = 8;
    bool first = true, ended = false;
    while (!ended) {
        // A chunk takes at least 12 bytes: length, type and CRC, 4 each. at never passes the end,
        // so the unsigned subtraction cannot wrap.
        if (bytes.size() - at < 12) {
            why = "the PNG file is cut short";
            return false;
        }
        const uint32_t length = bigEndian32(data + at);
        // Comparing with what is left, rather than adding length to at, keeps a huge length from
        // overflowing.
        if (length > bytes.size() - at - 12) {
            why = "the PNG file is cut short";
            return false;
        }
        const std::string type(bytes, at + 4, 4);
        // The CRC covers the type and the data but not the length field, hence length + 4 bytes
        // from at + 4.
        if (crc32Of(data + at + 4, length + 4) != bigEndian32(data + at + 8 + length)) {
            why = "the PNG file is damaged (a part of it fails its check)";
            return false;
        }
        if (first && (type != "IHDR" || length != 13)) {
            why = "the PNG file does not start with its header";
            return false;
        }
        if (first) {
            const int w = static_cast<int>(bigEndian32(data + at + 8));
            const int h = static_cast<int>(bigEndian32(data + at + 12));
            // Tested before decoding, so a picture of the wrong size is refused with both sizes
            // named.
            if (w != width || h != height) {
                why = "the picture is " + std::to_string(w) + " x " + std::to_string(h) + " pixels; it must be " +
                      std::to_string(width) + " x " + std::to_string(height);
                return false;
            }
        }
        ended = type == "IEND";
        first = false;
        at += 12 + length;
    }
    if (at != bytes.size()) {
        why = "the PNG file has bytes after its end";
        return false;
    }
    // Right CRCs do not prove that the compressed pixels unpack, so the decoder has the last word.
    const auto image = engine::decodeImage(bytes);
    if (!image || image->width != width || image->height != height) {
        why = "the PNG file's pixels do not decode";
        return false;
    }
    return true;
}

bool saveKeepingPrevious(const std::string& path, const std::string& data, std::string& why) {
    std::string old;
    // The old bytes are stored first, so a failure here leaves path untouched. Only one earlier
    // version is kept: the next save replaces it.
    if (engine::readFileBytes(path, old) && !engine::replaceFileAtomically(path + ".previous", old)) {
        why = "cannot keep the previous version as " + path + ".previous";
        return false;
    }
    if (!engine::replaceFileAtomically(path, data)) {
        why = "cannot write " + path;
        return false;
    }
    return true;
}

// Depends on the bytes alone, so equal contents give the same 64 characters whatever the file's
// time.
std::string revisionOf(const std::string& data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    return hexOf(digest, sizeof digest);
}

std::string hexOf(const unsigned char* bytes, size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        // High half first: 0x1A becomes "1a".
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

}  // namespace studio
