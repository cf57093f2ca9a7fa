// js_host.h — the JavaScript of the browser page's host, written from the game's host table:
// a base class with one method per host method (its comment, class and JNI signature; a body
// that says the page lacks it), the dispatch the game's calls come through, and one function
// per native callback that hands the call to the game. The page's own host (web/page/) extends
// the class. Depends on the host table and on java_skeleton's reading of JNI signatures.
#pragma once

#include <string>

namespace js_host {

// The script's text, or "" with `error` naming the row whose signature is unusable.
std::string hostScript(std::string& error);

}  // namespace js_host
