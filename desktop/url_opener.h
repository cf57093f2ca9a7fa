// url_opener.h — opening addresses with the desktop's opener (xdg-open), safely: only http,
// https and mailto addresses, handed over as one argument to a program started without a
// shell. Depends on POSIX (posix_spawnp).
#pragma once

#include <functional>
#include <string>

namespace desktop {

// True for an http:// or https:// address with something after the scheme and no space or
// control character.
bool isWebAddress(const std::string& url);
// True for a web address or a mailto: address under the same rules.
bool isOpenableAddress(const std::string& url);
// Percent-encodes everything but the unreserved characters (A-Z a-z 0-9 - . _ ~), byte by byte.
std::string percentEncode(const std::string& text);
// The web share address of a text: https://twitter.com/intent/tweet?text=<percent-encoded>.
std::string twitterShareUrl(const std::string& text);
// Starts `opener url` without a shell and without waiting for it. Returns false (and logs) when
// the address is not openable or the program cannot be started; in that last case, and when the
// opener later exits unsuccessfully (xdg-open finding no browser), unopened(reason) is called,
// the second time from the thread that waited for the opener.
bool openAddress(const std::string& opener, const std::string& url,
                 const std::function<void(const std::string& reason)>& unopened);

}  // namespace desktop
