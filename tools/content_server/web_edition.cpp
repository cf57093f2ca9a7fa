/*
 * Serves a folder of static files under /play/, giving them shared headers and setting the content
 * types of three extensions.
 */
#include "web_edition.h"

#include <httplib.h>

bool serveWebEdition(httplib::Server& server, const std::string& folder) {
    const httplib::Headers headers = {
        {"Cross-Origin-Opener-Policy", "same-origin"},
        {"Cross-Origin-Embedder-Policy", "require-corp"},
        // A rebuilt edition is picked up at the next load.
        {"Cache-Control", "no-cache"},
    };
    // Mounting comes first, so a refused folder leaves the server's type mappings and routes
    // unchanged.
    if (!server.set_mount_point("/play", folder, headers)) return false;
    // Browsers compile WebAssembly while it streams only under this type.
    server.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
    server.set_file_extension_and_mimetype_mapping("js", "text/javascript");
    server.set_file_extension_and_mimetype_mapping("data", "application/octet-stream");
    server.Get("/play", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/play/");
    });
    return true;
}
