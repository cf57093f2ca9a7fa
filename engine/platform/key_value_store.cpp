#include "engine/platform/key_value_store.h"

#include <climits>
#include <sqlite3.h>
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

}  // namespace

struct KeyValueStore::Impl {
    // What the file holds for a key, as last read or written. This process is the store's
    // only writer, so the copy stays true; it spares screens that read thousands of statuses
    // a query to SQLite each (absent keys are remembered too).
    struct Cached {
        int type = -1;  // -1: absent
        sqlite3_int64 number = 0;
        std::string text;
    };
    std::unordered_map<std::string, Cached> cache;
    // True while the cache holds every row of the file (read whole when it was opened), so a
    // key it lacks is absent without asking SQLite.
    bool complete = false;

    sqlite3* db = nullptr;
    bool onDisk = false;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* putRow = nullptr;
    sqlite3_stmt* del = nullptr;

    ~Impl() { closeDb(); }

    void closeDb() {
        sqlite3_finalize(get);
        sqlite3_finalize(putRow);
        sqlite3_finalize(del);
        get = putRow = del = nullptr;
        if (db) sqlite3_close_v2(db);
        db = nullptr;
        onDisk = false;
        cache.clear();
        complete = false;
    }

    bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    bool prepare() {
        return exec(kSchema) &&
               sqlite3_prepare_v2(db, "SELECT type, value FROM kv WHERE key = ?1", -1, &get,
                                  nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db,
                                  "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3)"
                                  " ON CONFLICT(key) DO UPDATE SET type = ?2, value = ?3",
                                  -1, &putRow, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db, "DELETE FROM kv WHERE key = ?1", -1, &del, nullptr) ==
                   SQLITE_OK;
    }

    // NOTE: synchronous=FULL, not NORMAL: with WAL, NORMAL may lose the last commits on a power
    // loss, and an acknowledged write must survive that too.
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
        return wal && exec("PRAGMA synchronous=FULL") && prepare();
    }

    bool openMemory() {
        return sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                               nullptr) == SQLITE_OK &&
               prepare();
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

    // Runs the put statement for one row; false (logged) when SQLite refuses it.
    template <typename Bind>
    bool put(const std::string& key, int type, Bind bindValue) {
        sqlite3_reset(putRow);
        sqlite3_bind_text(putRow, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(putRow, 2, type);
        bindValue(putRow, 3);
        const int rc = sqlite3_step(putRow);
        sqlite3_reset(putRow);
        sqlite3_clear_bindings(putRow);
        if (rc != SQLITE_DONE) {
            log("settings store write of %s failed: %s", key.c_str(), sqlite3_errmsg(db));
            return false;
        }
        return true;
    }

    template <typename Bind>
    bool write(const std::string& key, int type, Bind bindValue, Cached written) {
        const bool wasComplete = complete;
        // Whatever happens below, the next read asks the file again unless the write lands.
        cache.erase(key);
        complete = false;
        if (!putRow || !put(key, type, bindValue)) return false;
        written.type = type;
        cache.emplace(key, std::move(written));
        complete = wasComplete;
        return onDisk;
    }

    bool writeInts(const std::vector<std::pair<std::string, int>>& values) {
        const bool wasComplete = complete;
        for (const auto& [key, value] : values) cache.erase(key);
        complete = false;
        if (!putRow || !exec("BEGIN IMMEDIATE")) return false;
        for (const auto& [key, value] : values) {
            const int number = value;
            if (!put(key, kInt, [number](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, i, number); })) {
                exec("ROLLBACK");
                return false;
            }
        }
        if (!exec("COMMIT")) {
            log("settings store batch of %zu values not committed: %s", values.size(), sqlite3_errmsg(db));
            exec("ROLLBACK");
            return false;
        }
        for (const auto& [key, value] : values) {
            Cached written;
            written.type = kInt;
            written.number = value;
            cache.insert_or_assign(key, std::move(written));
        }
        complete = wasComplete;
        return onDisk;
    }
};

KeyValueStore::KeyValueStore() : impl_(std::make_unique<Impl>()) {}
KeyValueStore::~KeyValueStore() = default;

bool KeyValueStore::open(const std::string& fullPath) {
    impl_->closeDb();
    if (impl_->openFile(fullPath)) {
        impl_->onDisk = true;
        impl_->readAll();
        return true;
    }
    log("settings store %s cannot be opened (%s); keeping settings in memory for this run",
        fullPath.c_str(), impl_->db ? sqlite3_errmsg(impl_->db) : "out of memory");
    impl_->closeDb();
    if (impl_->openMemory()) impl_->readAll();
    else impl_->closeDb();
    return false;
}

void KeyValueStore::close() { impl_->closeDb(); }

bool KeyValueStore::isOpen() const { return impl_->onDisk; }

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
    written.number = value ? 1 : 0;
    return impl_->write(
        key, kBool, [value](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, i, value ? 1 : 0); },
        std::move(written));
}

bool KeyValueStore::setInt(const std::string& key, int value) {
    Impl::Cached written;
    written.number = value;
    return impl_->write(
        key, kInt, [value](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, i, value); },
        std::move(written));
}

bool KeyValueStore::setString(const std::string& key, const std::string& value) {
    Impl::Cached written;
    written.text = value;
    return impl_->write(
        key, kString,
        [&value](sqlite3_stmt* s, int i) {
            sqlite3_bind_text(s, i, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        },
        std::move(written));
}

bool KeyValueStore::setInts(const std::vector<std::pair<std::string, int>>& values) {
    return values.empty() || impl_->writeInts(values);
}

bool KeyValueStore::remove(const std::string& key) {
    impl_->cache.erase(key);
    if (!impl_->del) return false;
    sqlite3_reset(impl_->del);
    sqlite3_bind_text(impl_->del, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(impl_->del);
    sqlite3_reset(impl_->del);
    if (rc != SQLITE_DONE) impl_->complete = false;
    return rc == SQLITE_DONE && impl_->onDisk;
}

bool KeyValueStore::contains(const std::string& key) const { return impl_->lookup(key).type >= 0; }

}  // namespace engine
