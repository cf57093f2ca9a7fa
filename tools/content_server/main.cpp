// enazo-content-server — serves a folder (the remote documents a puzzle author is working on)
// on 127.0.0.1 over HTTPS, or plain HTTP with --http, and logs one line per request.
// Depends on cpp-httplib (with OpenSSL).
//
// Documents name their files by absolute address (a hint image is "https://127.0.0.1:8443/hint/
// ..."). In every .json file it serves, the server writes its own address where a document
// names --origin, so the sample's addresses reach this server on whatever port it listens.
//
// With --studio it also serves the writers' studio under /studio/ (studio.h).
//
// NOTE: only the loopback address is bound; the development certificate in dev-tls/ is for
// 127.0.0.1 and is signed by dev-tls/ca.pem, which the game is given as an extra CA.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <httplib.h>

#include "document_watch.h"
#include "tools/content_server/studio.h"
#include "web_edition.h"

namespace {

struct Options {
    std::string root = CONTENT_SERVER_ROOT;
    int port = 8443;
    bool http = false;
    std::string cert = CONTENT_SERVER_CERT;
    std::string key = CONTENT_SERVER_KEY;
    std::string origin = "https://127.0.0.1:8443";
    bool watch = false;
    bool studio = false;
    std::string resources = CONTENT_SERVER_RESOURCES;
};

void printUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: enazo-content-server [--root DIR] [--port N] [--http] "
                 "[--cert FILE --key FILE] [--origin URL] [--watch]\n"
                 "                            [--studio [--resources DIR]]\n"
                 "  --root DIR   folder to serve (default %s)\n"
                 "  --port N     port on 127.0.0.1, 0 for any free one (default 8443)\n"
                 "  --http       plain HTTP instead of HTTPS\n"
                 "  --cert FILE  server certificate, PEM (default: the development one)\n"
                 "  --key FILE   its private key, PEM\n"
                 "  --origin URL the address documents name this server by; in served .json\n"
                 "               files it becomes the address served (default "
                 "https://127.0.0.1:8443)\n"
                 "  --watch      lint every .json document now and at each save (enazo-lint),\n"
                 "               printing the findings here\n"
                 "  --studio     also serve the writers' studio at /studio/: edit the documents of\n"
                 "               --root and the pictures of --resources in the browser\n"
                 "  --resources DIR  the game's resources folder the studio writes pictures into\n"
                 "               (default %s)\n",
                 CONTENT_SERVER_ROOT, CONTENT_SERVER_RESOURCES);
}

bool parsePort(const std::string& text, int& port) {
    if (text.empty() || text.size() > 5) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    port = std::atoi(text.c_str());
    return port <= 65535;
}

// Returns 0 to go on, else the exit code (help or a usage error).
int parseArguments(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return -1;
        }
        if (arg == "--http") {
            options.http = true;
            continue;
        }
        if (arg == "--watch") {
            options.watch = true;
            continue;
        }
        if (arg == "--studio") {
            options.studio = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "enazo-content-server: %s needs a value\n", arg.c_str());
            return 2;
        }
        const std::string value = argv[++i];
        if (arg == "--root") {
            options.root = value;
        } else if (arg == "--port") {
            if (!parsePort(value, options.port)) {
                std::fprintf(stderr, "enazo-content-server: bad port %s\n", value.c_str());
                return 2;
            }
        } else if (arg == "--cert") {
            options.cert = value;
        } else if (arg == "--key") {
            options.key = value;
        } else if (arg == "--origin") {
            options.origin = value;
        } else if (arg == "--resources") {
            options.resources = value;
        } else {
            std::fprintf(stderr, "enazo-content-server: unknown option %s\n", arg.c_str());
            printUsage(stderr);
            return 2;
        }
    }
    return 0;
}

// Request paths are decoded outside input: control bytes are escaped so one request stays one
// log line.
std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// `text` with every `from` followed by a slash replaced by `to` (the slash kept), so
// "https://127.0.0.1:8443/x" changes and "https://127.0.0.1:84430/x" does not.
std::string replaceOrigin(const std::string& text, const std::string& from, const std::string& to) {
    if (from.empty() || from == to) return text;
    const std::string needle = from + "/";
    std::string out;
    size_t start = 0;
    for (size_t at; (at = text.find(needle, start)) != std::string::npos; start = at + needle.size()) {
        out.append(text, start, at - start).append(to).append("/");
    }
    return out.append(text, start, std::string::npos);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (int code = parseArguments(argc, argv, options)) return code < 0 ? 0 : code;

    std::unique_ptr<httplib::Server> server;
    if (options.http) {
        server = std::make_unique<httplib::Server>();
    } else {
        server = std::make_unique<httplib::SSLServer>(options.cert.c_str(), options.key.c_str());
    }
    if (!server->is_valid()) {
        std::fprintf(stderr, "enazo-content-server: cannot load certificate %s or key %s\n",
                     options.cert.c_str(), options.key.c_str());
        return 1;
    }
    // The mount point refuses paths that climb out of the root ("..", also percent-encoded).
    if (!server->set_mount_point("/", options.root)) {
        std::fprintf(stderr, "enazo-content-server: %s is not a folder\n", options.root.c_str());
        return 1;
    }
    server->set_file_extension_and_mimetype_mapping("json", "application/json");
    serveWebEdition(*server, CONTENT_SERVER_WEB_EDITION);
    // NOTE: without it a TLS 1.3 client's first answer waits 40 ms: the reply is held back
    // until the session tickets sent after the handshake are acknowledged, and that
    // acknowledgement is delayed. Over plain HTTP every studio answer waited so for the page's
    // acknowledgement of the last bytes. Set before binding: accepted sockets inherit it.
    server->set_tcp_nodelay(true);
    server->set_logger([](const httplib::Request& request, const httplib::Response& response) {
        if (studio::Studio::isPoll(request.path)) return;  // asked several times a second
        std::printf("%s %s %d %zu\n", printable(request.method).c_str(),
                    printable(request.path).c_str(), response.status, response.body.size());
        std::fflush(stdout);
    });

    const char* host = "127.0.0.1";
    int port = options.port;
    if (port == 0) {
        port = server->bind_to_any_port(host);
    } else if (!server->bind_to_port(host, port)) {
        port = -1;
    }
    if (port <= 0) {
        std::fprintf(stderr, "enazo-content-server: cannot listen on %s:%d\n", host, options.port);
        return 1;
    }
    const std::string own = std::string(options.http ? "http" : "https") + "://" + host + ":" + std::to_string(port);
    std::string origin = options.origin;
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    server->set_file_request_handler([origin, own](const httplib::Request& request, httplib::Response& response) {
        if (endsWith(request.path, ".json")) {
            response.set_content(replaceOrigin(response.body, origin, own), "application/json");
        }
    });
    // Routes besides the served folder, one line each.
    std::unique_ptr<studio::Studio> writersStudio;
    if (options.studio) {
        writersStudio = std::make_unique<studio::Studio>(
            studio::StudioFolders{options.root, options.resources, CONTENT_SERVER_STUDIO_PAGE}, studio::Studio::makeSecret());
        writersStudio->mount(*server, port);
    }
    std::printf("serving %s at %s/\n", options.root.c_str(), own.c_str());
    if (writersStudio) std::printf("studio at %s/studio/\n", own.c_str());
    std::fflush(stdout);
    std::unique_ptr<DocumentWatch> watch;
    if (options.watch) {
        watch = std::make_unique<DocumentWatch>(options.root, DocumentWatch::lintBesideThisProgram());
        watch->start();
    }
    return server->listen_after_bind() ? 0 : 1;
}
