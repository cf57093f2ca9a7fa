/*
 * Turns analytics events into JSON lines and appends them to a file. A line is put together in
 * memory first, with its strings escaped and invalid UTF-8 replaced, and then handed to the file
 * in a single append that opens and closes the file each time.
 */
#include "desktop/analytics_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/log.h"

namespace desktop {

namespace {

// Length of the well-formed UTF-8 sequence at text[i], or 0 when it is not one.
size_t utf8SequenceLength(const std::string& text, size_t i) {
    const auto byte = [&text](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    unsigned minimum = 0;
    // 0xc0 and 0xc1 are left out because they could only start overlong two-byte forms; leads
    // above 0xf4 would pass U+10FFFF.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        minimum = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        minimum = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    // The shift keeps the payload bits of the lead. For e2 82 ac the mask is 0x0f, giving 0x2,
    // then 0x82, then 0x20ac.
    unsigned code = lead & (0xff >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i + k) & 0x3f);
    }
    const bool surrogate = code >= 0xd800 && code <= 0xdfff;
    // The minimum rejects overlong forms: e0 80 80 decodes to 0, below 0x800. f4 90 80 80 decodes
    // to 0x110000 and fails the upper bound.
    return code < minimum || code > 0x10ffff || surrogate ? 0 : length;
}

}  // namespace

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const size_t length = utf8SequenceLength(text, i);
            if (length == 0) {
                out += "\\ufffd";
                // Skips one byte only, so a valid character right after a bad byte survives. A
                // text ending in e2 82 yields two replacements.
                i += 1;
            } else {
                out.append(text, i, length);
                i += length;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
        i += 1;
    }
    return out + "\"";
}

std::string analyticsLine(int64_t unixSeconds, const std::string& kind, const std::string& name) {
    return "{\"time\":" + std::to_string(unixSeconds) + ",\"event\":" + jsonString(kind) +
           ",\"name\":" + jsonString(name) + "}\n";
}

bool appendLine(const std::string& path, const std::string& line) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        engine::log("desktop host: cannot open %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // One write with O_APPEND: the line lands whole at the end, never interleaved.
    ssize_t written = 0;
    do {
        // Repeated only when a signal interrupted the call before anything was written, so a retry
        // cannot duplicate the line.
        written = ::write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    // A short count fails the call as an error does; the rest is not written in a second call,
    // which could land after another writer's line.
    const bool ok = written == static_cast<ssize_t>(line.size());
    if (!ok) {
        engine::log("desktop host: cannot append to %s", path.c_str());
    }
    ::close(fd);
    return ok;
}

}  // namespace desktop
