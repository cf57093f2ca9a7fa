// key_value_store.h — the persistent settings store: bool, int and string values under text
// keys. SQLite in WAL mode, one row per key; each write is its own committed transaction (a
// batch of ints is one), so an acknowledged write survives a crash or a power loss. Reads never fail: a missing key,
// a value of another type or a broken store gives the default. Keys and values are bound as
// statement parameters, never pasted into SQL. Depends on SQLite in the .cpp only.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class KeyValueStore {
public:
    KeyValueStore();
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Opens (creating when needed) the store file. Returns false when it cannot be opened;
    // the store then keeps values in memory for this process only and logs once.
    bool open(const std::string& fullPath);
    // Closes the store; until the next open, reads give defaults and writes fail.
    void close();
    // True while a store file is open (not for the in-memory fallback).
    bool isOpen() const;

    // The value under key, or defaultValue when it is absent or of another type.
    bool getBool(const std::string& key, bool defaultValue) const;
    int getInt(const std::string& key, int defaultValue) const;
    std::string getString(const std::string& key, const std::string& defaultValue) const;
    // Each returns false when the write did not reach the disk.
    bool setBool(const std::string& key, bool value);
    bool setInt(const std::string& key, int value);
    bool setString(const std::string& key, const std::string& value);
    // Writes every (key, value) in one transaction, later pairs winning over earlier ones of the
    // same key: the disk gets all of them or none (one durable commit instead of one per key).
    // Returns false when the batch did not reach the disk; an empty batch touches nothing.
    bool setInts(const std::vector<std::pair<std::string, int>>& values);
    // Deletes the key; false when that did not reach the disk.
    bool remove(const std::string& key);
    // True when the key holds a value of any type.
    bool contains(const std::string& key) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
