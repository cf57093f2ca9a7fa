// web_edition.h — the browser edition (make web's build-web/) served at /play/ beside the
// documents: each file with its type and the two headers that isolate the page (the game's
// threads share memory, which a browser allows only to a cross-origin isolated page).
// Depends on cpp-httplib.
#pragma once

#include <string>

namespace httplib {
class Server;
}

// Mounts `folder` at /play/ (and sends /play there). Returns false, having mounted nothing,
// when the folder does not exist (the edition is not built); the server goes on without it.
bool serveWebEdition(httplib::Server& server, const std::string& folder);
