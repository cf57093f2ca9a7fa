// key_value_store.h — the persistent settings store: bool, int and string values under text
// keys. SQLite in WAL mode with synchronous=FULL, one row per key. Reads never fail: a missing
// key, a value of another type or a broken store gives the default. Keys and values are bound
// as statement parameters, never pasted into SQL. Depends on SQLite in the .cpp only.
//
// Writes cost the caller no disk time: each one changes the in-memory view at once (the next
// read sees it) and is handed to the store's writer thread, which commits what has been handed
// over in order, several writes in one transaction when they pile up (a later write of a key
// winning). Whatever the file holds after a crash is therefore every write up to some point,
// never a later one without an earlier one, and a batch of ints whole or not at all. flush()
// waits until everything handed over is on the disk. Reads never wait for the writer.
// A write the disk refuses is logged (once for each kind of failure), keeps its value in memory
// and is tried again with the next write or flush.
// The store belongs to one thread (the engine thread); the writer thread is its own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class KeyValueStore {
public:
    KeyValueStore();
    // Flushes, as close() does.
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Opens (creating when needed) the store file, closing an open one first. Returns false
    // when it cannot be opened; the store then keeps values in memory for this process only
    // and logs once.
    bool open(const std::string& fullPath);
    // Flushes, then closes the store; until the next open, reads give defaults and writes fail.
    void close();
    // True while a store file is open (not for the in-memory fallback).
    bool isOpen() const;
    // Returns once every write handed over so far has been committed to the disk or refused
    // by it: true when all of them are on the disk, false when some are not (they stay in
    // memory) or no store file is open.
    bool flush();

    // The value under key, or defaultValue when it is absent or of another type.
    bool getBool(const std::string& key, bool defaultValue) const;
    int getInt(const std::string& key, int defaultValue) const;
    std::string getString(const std::string& key, const std::string& defaultValue) const;
    // Each returns true when the write was handed over to go to the store file, false when no
    // file can take it: with the in-memory fallback the value is kept for this run only, with
    // no store open it is dropped. Whether it reached the disk is flush()'s answer.
    bool setBool(const std::string& key, bool value);
    bool setInt(const std::string& key, int value);
    bool setString(const std::string& key, const std::string& value);
    // Writes every (key, value) together, later pairs winning over earlier ones of the same
    // key: the disk gets all of them or none. Returns as the single writes do; an empty batch
    // touches nothing and returns true.
    bool setInts(const std::vector<std::pair<std::string, int>>& values);
    // Deletes the key; returns as the writes do.
    bool remove(const std::string& key);
    // True when the key holds a value of any type.
    bool contains(const std::string& key) const;
    // Calls visit(key, value) for every key starting with prefix whose value getInt reads (an
    // int), in no particular order, without touching SQLite. Returns false, visiting nothing,
    // when the store could not be read whole at open and so cannot list its keys.
    bool forEachInt(const std::string& prefix, const std::function<void(const std::string&, int)>& visit) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
