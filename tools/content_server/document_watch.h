// document_watch.h — the content server's --watch: every configuration document (*.json) under
// the served folder is linted when the server starts and again each time it is saved, and the
// findings are printed in the server's terminal. The server itself reads each file at every
// request, so a saved document is what the next request gets.
// Depends on the standard library and POSIX (stat, posix_spawn).
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <thread>

class DocumentWatch {
public:
    // Watches root, linting with the program at lintProgram (run without a shell).
    DocumentWatch(std::string root, std::string lintProgram);
    ~DocumentWatch();  // stops the watching thread
    DocumentWatch(const DocumentWatch&) = delete;
    DocumentWatch& operator=(const DocumentWatch&) = delete;

    // Lints every document once, then starts looking for saves every few tenths of a second.
    void start();

    // enazo-lint beside the running program, or the empty string when it is not there.
    static std::string lintBesideThisProgram();

private:
    struct Stamp {
        long long modified = 0;  // nanoseconds
        long long size = -1;
        bool operator!=(const Stamp& other) const { return modified != other.modified || size != other.size; }
    };
    std::map<std::string, Stamp> scan() const;
    void lint(const std::string& path) const;
    void run();

    std::string root_;
    std::string lintProgram_;
    std::map<std::string, Stamp> known_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
