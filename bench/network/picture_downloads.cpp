// picture_downloads.cpp — downloads pictures through the engine's HTTP client as the game does,
// and prints how long they took. Only the client's public interface is used, so the same file
// builds against any version of it (pictures.py runs two builds against each other).
//
// usage: bench_picture_downloads CA_FILE at-once|one-by-one URL...
// Every URL is fetched once; at-once sends them all together (a screen of pictures), one-by-one
// each after the last has answered (hints opened in turn). Prints "<ms> ms, <failed> failed".
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/scheduler.h"
#include "engine/platform/http_client.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s CA_FILE at-once|one-by-one URL...\n", argv[0]);
        return 2;
    }
    const bool atOnce = std::string(argv[2]) == "at-once";
    engine::EngineQueue queue;
    engine::HttpClient client(queue);
    client.setExtraCaFile(argv[1]);
    int failed = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto drain = [&] {
        while (client.inFlight() > 0) {
            queue.drain();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };
    for (int i = 3; i < argc; ++i) {
        engine::HttpRequest request;
        request.url = argv[i];
        request.onResponse = [&failed](const engine::HttpResponse& r) {
            if (!r.succeed || r.body.empty()) ++failed;
        };
        client.send(std::move(request));
        if (!atOnce) drain();
    }
    drain();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.1f ms, %d failed\n", ms, failed);
    return failed == 0 ? 0 : 1;
}
