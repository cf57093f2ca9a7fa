#include "engine/platform/key_value_store.h"

#include <climits>
#include <sqlite3.h>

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
    sqlite3* db = nullptr;
    bool onDisk = false;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;

    ~Impl() { closeDb(); }

    void closeDb() {
        sqlite3_finalize(get);
        sqlite3_finalize(put);
        sqlite3_finalize(del);
        get = put = del = nullptr;
        if (db) sqlite3_close_v2(db);
        db = nullptr;
        onDisk = false;
    }

    bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    bool prepare() {
        return exec(kSchema) &&
               sqlite3_prepare_v2(db, "SELECT type, value FROM kv WHERE key = ?1", -1, &get,
                                  nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db,
                                  "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3)"
                                  " ON CONFLICT(key) DO UPDATE SET type = ?2, value = ?3",
                                  -1, &put, nullptr) == SQLITE_OK &&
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

    // Steps a one-row lookup. Returns the value's type, or -1 when the key is absent.
    int lookup(const std::string& key) {
        if (!get) return -1;
        sqlite3_reset(get);
        sqlite3_bind_text(get, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(get) != SQLITE_ROW) return -1;
        return sqlite3_column_int(get, 0);
    }

    template <typename Bind>
    bool write(const std::string& key, int type, Bind bindValue) {
        if (!put) return false;
        sqlite3_reset(put);
        sqlite3_bind_text(put, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(put, 2, type);
        bindValue(put, 3);
        const int rc = sqlite3_step(put);
        sqlite3_reset(put);
        sqlite3_clear_bindings(put);
        if (rc != SQLITE_DONE) {
            log("settings store write of %s failed: %s", key.c_str(), sqlite3_errmsg(db));
            return false;
        }
        return onDisk;
    }
};

KeyValueStore::KeyValueStore() : impl_(std::make_unique<Impl>()) {}
KeyValueStore::~KeyValueStore() = default;

bool KeyValueStore::open(const std::string& fullPath) {
    impl_->closeDb();
    if (impl_->openFile(fullPath)) {
        impl_->onDisk = true;
        return true;
    }
    log("settings store %s cannot be opened (%s); keeping settings in memory for this run",
        fullPath.c_str(), impl_->db ? sqlite3_errmsg(impl_->db) : "out of memory");
    impl_->closeDb();
    if (!impl_->openMemory()) impl_->closeDb();
    return false;
}

void KeyValueStore::close() { impl_->closeDb(); }

bool KeyValueStore::isOpen() const { return impl_->onDisk; }

bool KeyValueStore::getBool(const std::string& key, bool defaultValue) const {
    bool value = defaultValue;
    if (impl_->lookup(key) == kBool) value = sqlite3_column_int64(impl_->get, 1) != 0;
    sqlite3_reset(impl_->get);
    return value;
}

int KeyValueStore::getInt(const std::string& key, int defaultValue) const {
    int value = defaultValue;
    if (impl_->lookup(key) == kInt) {
        const sqlite3_int64 stored = sqlite3_column_int64(impl_->get, 1);
        if (stored >= INT_MIN && stored <= INT_MAX) value = static_cast<int>(stored);
    }
    sqlite3_reset(impl_->get);
    return value;
}

std::string KeyValueStore::getString(const std::string& key,
                                     const std::string& defaultValue) const {
    std::string value = defaultValue;
    if (impl_->lookup(key) == kString) {
        const void* bytes = sqlite3_column_blob(impl_->get, 1);
        const int size = sqlite3_column_bytes(impl_->get, 1);
        value = bytes ? std::string(static_cast<const char*>(bytes), static_cast<size_t>(size))
                      : std::string();
    }
    sqlite3_reset(impl_->get);
    return value;
}

bool KeyValueStore::setBool(const std::string& key, bool value) {
    return impl_->write(key, kBool,
                        [value](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, i, value ? 1 : 0); });
}

bool KeyValueStore::setInt(const std::string& key, int value) {
    return impl_->write(key, kInt, [value](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, i, value); });
}

bool KeyValueStore::setString(const std::string& key, const std::string& value) {
    return impl_->write(key, kString, [&value](sqlite3_stmt* s, int i) {
        sqlite3_bind_text(s, i, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    });
}

bool KeyValueStore::remove(const std::string& key) {
    if (!impl_->del) return false;
    sqlite3_reset(impl_->del);
    sqlite3_bind_text(impl_->del, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(impl_->del);
    sqlite3_reset(impl_->del);
    return rc == SQLITE_DONE && impl_->onDisk;
}

bool KeyValueStore::contains(const std::string& key) const {
    const bool found = impl_->lookup(key) >= 0;
    sqlite3_reset(impl_->get);
    return found;
}

}  // namespace engine
