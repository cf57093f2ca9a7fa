#include "engine/platform/key_value_store.h"

#include <climits>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <thread>
#include <unordered_map>

#include "engine/core/log.h"

namespace engine {

namespace {

// The kind of a stored value; a read of another kind gives the default.
enum ValueType { kBool = 0, kInt = 1, kString = 2 };

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS kv ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL,"
    " value NOT NULL"
    ") WITHOUT ROWID";

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

}  // namespace

struct KeyValueStore::Impl {
    // A key's value (type -1: absent).
    struct Cached {
        int type = -1;
        sqlite3_int64 number = 0;
        std::string text;
    };
    using Changes = std::unordered_map<std::string, Cached>;

    // --- the engine thread's side -------------------------------------------------------
    // What the file holds for a key once every write handed over is committed: the file as
    // read at open, with this run's writes on top. This process is the store's only writer,
    // so the copy stays true; it spares screens that read thousands of statuses a query to
    // SQLite each (absent keys are remembered too).
    Changes cache;
    // True while the cache holds every row of the file (read whole when it was opened), so a
    // key it lacks is absent without asking SQLite.
    bool complete = false;
    // Opened, on a file or in memory: writes are kept.
    bool active = false;
    bool onDisk = false;
    // Only when the file could not be read whole at open: a connection of the engine thread's
    // own that reads the keys not yet cached, so reads never wait for a commit of the writer.
    sqlite3* reader = nullptr;
    sqlite3_stmt* get = nullptr;

    // --- handed over to the writer thread -----------------------------------------------
    // The writer's connection; the engine thread uses it only while no writer runs.
    sqlite3* db = nullptr;
    sqlite3_stmt* putRow = nullptr;
    sqlite3_stmt* del = nullptr;
    // Kinds of failure (SQLite's primary result codes) already logged.
    std::set<int> loggedFailures;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable settled;
    // Writes handed over and not yet taken by the writer, the latest of each key; writes the
    // disk refused come back here under any later ones.
    Changes queued;
    // Commits asked for (by writes and flushes) and the number the writer has finished
    // attempting: the writer is idle when they are equal.
    std::uint64_t requested = 0;
    std::uint64_t attempted = 0;
    bool stopping = false;
    std::thread writer;

    ~Impl() { close(); }

    void close() {
        flush();
        if (writer.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                stopping = true;
            }
            wake.notify_one();
            writer.join();
        }
        sqlite3_finalize(get);
        sqlite3_finalize(putRow);
        sqlite3_finalize(del);
        get = putRow = del = nullptr;
        if (reader) sqlite3_close_v2(reader);
        if (db) sqlite3_close_v2(db);
        reader = db = nullptr;
        active = onDisk = false;
        cache.clear();
        complete = false;
        loggedFailures.clear();
        queued.clear();
        requested = attempted = 0;
        stopping = false;
    }

    bool flush() {
        std::unique_lock<std::mutex> lock(mutex);
        if (requested == attempted && queued.empty()) return onDisk;
        const std::uint64_t target = ++requested;
        wake.notify_one();
        settled.wait(lock, [&] { return attempted >= target; });
        return queued.empty();
    }

    // NOTE: synchronous=FULL, not NORMAL: with WAL, NORMAL may lose the last commits on a power
    // loss, and a flushed write must survive that too.
    bool openFile(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            return false;
        }
        sqlite3_busy_timeout(db, 2000);
        if (sqlite3_db_readonly(db, "main") != 0) return false;
        sqlite3_stmt* mode = nullptr;
        bool wal = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) ==
                       SQLITE_OK &&
                   sqlite3_step(mode) == SQLITE_ROW &&
                   sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)),
                                   "wal") == 0;
        sqlite3_finalize(mode);
        return wal && exec(db, "PRAGMA synchronous=FULL") && exec(db, kSchema) &&
               sqlite3_prepare_v2(db,
                                  "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3)"
                                  " ON CONFLICT(key) DO UPDATE SET type = ?2, value = ?3",
                                  -1, &putRow, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db, "DELETE FROM kv WHERE key = ?1", -1, &del, nullptr) ==
                   SQLITE_OK;
    }

    void openReader(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(reader, 2000);
            sqlite3_prepare_v2(reader, "SELECT type, value FROM kv WHERE key = ?1", -1, &get, nullptr);
        }
    }

    // A row's value from a statement whose columns `first` and `first + 1` are type and value.
    static Cached readRow(sqlite3_stmt* statement, int first) {
        Cached value;
        value.type = sqlite3_column_int(statement, first);
        if (value.type == kString) {
            const void* bytes = sqlite3_column_blob(statement, first + 1);
            const int size = sqlite3_column_bytes(statement, first + 1);
            if (bytes) value.text.assign(static_cast<const char*>(bytes), static_cast<size_t>(size));
        } else {
            value.number = sqlite3_column_int64(statement, first + 1);
        }
        return value;
    }

    // Reads every row into the cache: a settings file holds a few thousand small rows, and a
    // screen that reads the status of every section of a large catalogue then asks SQLite
    // nothing. On failure the cache is left to fill key by key.
    void readAll() {
        sqlite3_stmt* all = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM kv", -1, &all, nullptr) != SQLITE_OK) return;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
            const auto* key = static_cast<const char*>(sqlite3_column_blob(all, 0));
            const int size = sqlite3_column_bytes(all, 0);
            cache[std::string(key ? key : "", static_cast<size_t>(key ? size : 0))] = readRow(all, 1);
        }
        sqlite3_finalize(all);
        complete = rc == SQLITE_DONE;
        if (!complete) cache.clear();
    }

    // The stored value of key (type -1 when absent), read from the file once.
    const Cached& lookup(const std::string& key) {
        static const Cached absent;
        auto found = cache.find(key);
        if (found != cache.end()) return found->second;
        if (complete) return absent;
        Cached value;
        if (get) {
            sqlite3_reset(get);
            sqlite3_bind_text(get, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(get) == SQLITE_ROW) value = readRow(get, 0);
            sqlite3_reset(get);
        }
        return cache.emplace(key, std::move(value)).first->second;
    }

    // Puts the changes into the in-memory view and, on a file, hands them to the writer.
    bool write(Changes changes) {
        if (!active) return false;
        for (const auto& [key, value] : changes) cache.insert_or_assign(key, value);
        if (!onDisk) return false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto& [key, value] : changes) queued.insert_or_assign(key, std::move(value));
            ++requested;
        }
        wake.notify_one();
        if (!writer.joinable()) writer = std::thread([this] { run(); });
        return true;
    }

    bool write(const std::string& key, Cached value) {
        Changes one;
        one.emplace(key, std::move(value));
        return write(std::move(one));
    }

    // The writer thread: commits whatever is queued each time a commit is asked for.
    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || requested > attempted; });
            if (requested == attempted) return;
            const std::uint64_t taking = requested;
            Changes changes;
            changes.swap(queued);
            lock.unlock();
            const bool committed = changes.empty() || commit(changes);
            lock.lock();
            if (!committed) {
                for (auto& [key, value] : changes) queued.try_emplace(key, std::move(value));
            }
            attempted = taking;
            settled.notify_all();
        }
    }

    // Runs one statement with the key (and the value) bound.
    int step(const std::string& key, const Cached& value) {
        sqlite3_stmt* statement = value.type < 0 ? del : putRow;
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (value.type >= 0) {
            sqlite3_bind_int(statement, 2, value.type);
            if (value.type == kString) {
                sqlite3_bind_text(statement, 3, value.text.data(), static_cast<int>(value.text.size()),
                                  SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(statement, 3, value.number);
            }
        }
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return rc;
    }

    // One transaction of every change; on failure nothing of it is on the disk.
    bool commit(const Changes& changes) {
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (auto change = changes.begin(); rc == SQLITE_OK && change != changes.end(); ++change) {
            rc = step(change->first, change->second);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return true;
        if (loggedFailures.insert(rc & 0xff).second) {
            log("settings store: %zu changes not written (%s); they are kept for this run and "
                "tried again with the next write",
                changes.size(), sqlite3_errmsg(db));
        }
        if (!sqlite3_get_autocommit(db)) exec(db, "ROLLBACK");
        return false;
    }
};

KeyValueStore::KeyValueStore() : impl_(std::make_unique<Impl>()) {}
KeyValueStore::~KeyValueStore() = default;

bool KeyValueStore::open(const std::string& fullPath) {
    impl_->close();
    impl_->active = true;
    if (impl_->openFile(fullPath)) {
        impl_->onDisk = true;
        impl_->readAll();
        if (!impl_->complete) impl_->openReader(fullPath);
        return true;
    }
    log("settings store %s cannot be opened (%s); keeping settings in memory for this run",
        fullPath.c_str(), impl_->db ? sqlite3_errmsg(impl_->db) : "out of memory");
    impl_->close();
    impl_->active = true;
    impl_->complete = true;
    return false;
}

void KeyValueStore::close() { impl_->close(); }

bool KeyValueStore::isOpen() const { return impl_->onDisk; }

bool KeyValueStore::flush() { return impl_->flush(); }

bool KeyValueStore::getBool(const std::string& key, bool defaultValue) const {
    const Impl::Cached& stored = impl_->lookup(key);
    return stored.type == kBool ? stored.number != 0 : defaultValue;
}

int KeyValueStore::getInt(const std::string& key, int defaultValue) const {
    const Impl::Cached& stored = impl_->lookup(key);
    if (stored.type != kInt || stored.number < INT_MIN || stored.number > INT_MAX) return defaultValue;
    return static_cast<int>(stored.number);
}

std::string KeyValueStore::getString(const std::string& key,
                                     const std::string& defaultValue) const {
    const Impl::Cached& stored = impl_->lookup(key);
    return stored.type == kString ? stored.text : defaultValue;
}

bool KeyValueStore::setBool(const std::string& key, bool value) {
    Impl::Cached written;
    written.type = kBool;
    written.number = value ? 1 : 0;
    return impl_->write(key, std::move(written));
}

bool KeyValueStore::setInt(const std::string& key, int value) {
    Impl::Cached written;
    written.type = kInt;
    written.number = value;
    return impl_->write(key, std::move(written));
}

bool KeyValueStore::setString(const std::string& key, const std::string& value) {
    Impl::Cached written;
    written.type = kString;
    written.text = value;
    return impl_->write(key, std::move(written));
}

bool KeyValueStore::setInts(const std::vector<std::pair<std::string, int>>& values) {
    if (values.empty()) return true;
    Impl::Changes changes;
    for (const auto& [key, value] : values) {
        Impl::Cached written;
        written.type = kInt;
        written.number = value;
        changes.insert_or_assign(key, std::move(written));
    }
    return impl_->write(std::move(changes));
}

bool KeyValueStore::remove(const std::string& key) { return impl_->write(key, Impl::Cached()); }

bool KeyValueStore::contains(const std::string& key) const { return impl_->lookup(key).type >= 0; }

bool KeyValueStore::forEachInt(const std::string& prefix,
                               const std::function<void(const std::string&, int)>& visit) const {
    // Closed, every read gives its default: nothing is stored.
    if (!impl_->active) return true;
    if (!impl_->complete) return false;
    for (const auto& [key, stored] : impl_->cache) {
        if (stored.type != kInt || stored.number < INT_MIN || stored.number > INT_MAX) continue;
        if (key.compare(0, prefix.size(), prefix) == 0) visit(key, static_cast<int>(stored.number));
    }
    return true;
}

}  // namespace engine
