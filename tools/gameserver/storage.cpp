/*
 * Keeps JSON records as text in one SQLite table. Opening follows a fixed order: the connection,
 * the lock and log settings for a file, the missing schema steps, then the prepared statements,
 * which need the table to exist. After that the record calls go through transaction(), which takes
 * the mutex and begins a database transaction or joins the one already running on that thread. A
 * database step that fails sets a shared flag instead of throwing, and the outermost transaction
 * reads it to choose between COMMIT and ROLLBACK.
 */
#include "gameserver/storage.h"

#include "platform/json.h"

#include <array>
#include <mutex>
#include <sqlite3.h>

namespace gameserver {

namespace {

// Each step takes the schema from the version before it to its own (its place in the list, from 1). A step
// once shipped never changes: databases that took it must not be taken again.
constexpr std::array<std::string_view, 1> kMigrations{
    "CREATE TABLE records (kind TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL,"
    " PRIMARY KEY (kind, key))",
};

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// The message belongs to the latest call on the connection, so it has to be read before another
// one replaces it. SQLite leaves the handle null when it had no memory for it.
std::string messageOf(sqlite3* db) {
    return db ? sqlite3_errmsg(db) : "out of memory";
}

bool execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// First column of the first row. None means that the statement failed or gave no row; an SQL NULL
// becomes an empty string.
std::optional<std::string> textOf(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return std::nullopt;
    Statement s(raw);
    if (sqlite3_step(s.get()) != SQLITE_ROW) return std::nullopt;
    const auto* text = sqlite3_column_text(s.get(), 0);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(Database db) : db_(std::move(db)) {}

    // The statements are made once; every value goes in through a bound parameter.
    std::string prepare() {
        // put_ updates a conflicting row in place, so the row keeps its rowid, which all_ and
        // oldest_ sort by. Deleting and inserting it again would move it to the end.
        const std::pair<Statement*, const char*> statements[] = {
            {&begin_, "BEGIN IMMEDIATE"},
            {&commit_, "COMMIT"},
            {&rollback_, "ROLLBACK"},
            {&get_, "SELECT value FROM records WHERE kind = ?1 AND key = ?2"},
            {&put_, "INSERT INTO records (kind, key, value) VALUES (?1, ?2, ?3)"
                    " ON CONFLICT (kind, key) DO UPDATE SET value = excluded.value"},
            {&erase_, "DELETE FROM records WHERE kind = ?1 AND key = ?2"},
            {&all_, "SELECT key, value FROM records WHERE kind = ?1 ORDER BY rowid"},
            {&count_, "SELECT count(*) FROM records WHERE kind = ?1"},
            {&oldest_, "SELECT key FROM records WHERE kind = ?1 ORDER BY rowid LIMIT 1"},
        };
        for (const auto& [statement, sql] : statements) {
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK)
                return messageOf(db_.get());
            statement->reset(raw);
        }
        return {};
    }

    // Only the outermost call talks to the database; an inner one just counts its depth. True from
    // an inner call means no failure so far, since the records are kept only by the outer COMMIT.
    bool transaction(const std::function<void()>& work) override {
        std::lock_guard lock(mutex_);
        if (depth_ > 0) {
            ++depth_;
            try {
                work();
            } catch (...) {
                --depth_;
                // Stays set even if the outer work catches the exception, so the whole transaction
                // is still rolled back.
                failed_ = true;
                throw;
            }
            --depth_;
            return !failed_;
        }
        // IMMEDIATE takes the write lock up front. If that fails, the work is not run at all.
        if (!step(begin_.get())) return false;
        failed_ = false;
        ++depth_;
        try {
            work();
        } catch (...) {
            --depth_;
            step(rollback_.get());
            throw;
        }
        --depth_;
        if (!failed_ && step(commit_.get())) return true;
        // A failed COMMIT can leave the transaction open.
        if (!sqlite3_get_autocommit(db_.get())) step(rollback_.get());
        return false;
    }

    // None stands for a missing record, a value that does not parse and a failed read alike; only
    // the failed read also spoils the transaction.
    std::optional<nlohmann::json> get(std::string_view kind, std::string_view key) override {
        std::optional<nlohmann::json> out;
        transaction([&] {
            sqlite3_stmt* s = bound(get_.get(), kind, key);
            const int rc = sqlite3_step(s);
            if (rc == SQLITE_ROW) {
                out = valueOf(s, 0);
            } else if (rc != SQLITE_DONE) {
                failed_ = true;
            }
            // A statement that has been stepped takes no new bindings until it is reset.
            sqlite3_reset(s);
        });
        return out;
    }

    void put(std::string_view kind, std::string_view key, const nlohmann::json& value) override {
        transaction([&] {
            const std::string text = platform::writeJson(value);
            sqlite3_stmt* s = bound(put_.get(), kind, key);
            // SQLite takes its own copy here, because the binding outlasts the local text.
            sqlite3_bind_text(s, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            finish(s);
        });
    }

    void erase(std::string_view kind, std::string_view key) override {
        transaction([&] { finish(bound(erase_.get(), kind, key)); });
    }

    std::vector<Record> all(std::string_view kind) override {
        std::vector<Record> out;
        transaction([&] {
            sqlite3_stmt* s = bound(all_.get(), kind, {});
            int rc;
            // Values that do not parse are left out, though count() still counts their rows.
            while ((rc = sqlite3_step(s)) == SQLITE_ROW)
                if (auto value = valueOf(s, 1)) out.emplace_back(textColumn(s, 0), std::move(*value));
            if (rc != SQLITE_DONE) failed_ = true;
            sqlite3_reset(s);
        });
        return out;
    }

    std::size_t count(std::string_view kind) override {
        std::size_t n = 0;
        transaction([&] {
            sqlite3_stmt* s = bound(count_.get(), kind, {});
            if (sqlite3_step(s) == SQLITE_ROW)
                n = static_cast<std::size_t>(sqlite3_column_int64(s, 0));
            else
                failed_ = true;
            sqlite3_reset(s);
        });
        return n;
    }

    std::optional<std::string> oldestKey(std::string_view kind) override {
        std::optional<std::string> out;
        transaction([&] {
            sqlite3_stmt* s = bound(oldest_.get(), kind, {});
            const int rc = sqlite3_step(s);
            if (rc == SQLITE_ROW) out = textColumn(s, 0);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) failed_ = true;
            sqlite3_reset(s);
        });
        return out;
    }

private:
    // For statements that return no rows: anything but DONE is a failure. Erasing a key that is
    // not there also ends in DONE.
    bool step(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    }
    void finish(sqlite3_stmt* s) {
        if (!step(s)) failed_ = true;
    }
    // The statement with its kind (and key) bound; the texts must outlive its step.
    static sqlite3_stmt* bound(sqlite3_stmt* s, std::string_view kind, std::string_view key) {
        sqlite3_clear_bindings(s);
        // An empty view may carry no address, which would bind NULL.
        sqlite3_bind_text(s, 1, kind.empty() ? "" : kind.data(), static_cast<int>(kind.size()),
                          SQLITE_STATIC);
        // The statements by kind alone have one parameter, and their empty key is not bound.
        if (sqlite3_bind_parameter_count(s) >= 2)
            sqlite3_bind_text(s, 2, key.empty() ? "" : key.data(), static_cast<int>(key.size()),
                              SQLITE_STATIC);
        return s;
    }
    static std::string textColumn(sqlite3_stmt* s, int column) {
        // The text is fetched before its byte count, so that the count is of the UTF-8 form. It is
        // copied at once, as the next step or reset invalidates the pointer.
        const auto* text = sqlite3_column_text(s, column);
        return text ? std::string(reinterpret_cast<const char*>(text),
                                  static_cast<std::size_t>(sqlite3_column_bytes(s, column)))
                    : std::string();
    }
    static std::optional<nlohmann::json> valueOf(sqlite3_stmt* s, int column) {
        return platform::parseJson(textColumn(s, column));
    }

    // Declared before the statements, so it is destroyed after they are finalized.
    Database db_;
    Statement begin_, commit_, rollback_, get_, put_, erase_, all_, count_, oldest_;
    // Recursive, because work running under the lock calls get() or put(), which lock again on the
    // same thread.
    std::recursive_mutex mutex_;
    int depth_ = 0;
    // Cleared when an outermost transaction begins, and shared by those that join it.
    bool failed_ = false;
};

// Brings the schema up to the current version, one step in one transaction each.
std::string migrate(sqlite3* db) {
    // A new database reports version 0. With one step in the list, the loop runs step 0, sets
    // version 1 and stops.
    const auto version = textOf(db, "PRAGMA user_version");
    if (!version) return messageOf(db);
    const int from = std::stoi(*version);
    if (from > storageSchemaVersion())
        return "the database is of schema version " + *version + ", made by a newer server";
    for (int v = from; v < storageSchemaVersion(); ++v) {
        const std::string set = "PRAGMA user_version = " + std::to_string(v + 1);
        if (!execute(db, "BEGIN IMMEDIATE") || !execute(db, std::string(kMigrations[v]).c_str()) ||
            !execute(db, set.c_str()) || !execute(db, "COMMIT")) {
            // Read before ROLLBACK, which would replace the message.
            std::string error = messageOf(db);
            execute(db, "ROLLBACK");
            return error;
        }
    }
    return {};
}

OpenedStorage open(const std::string& name, bool inMemory) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Owned before the result is checked, since a failed open can still return a handle that must
    // be closed.
    Database db(raw);
    if (rc != SQLITE_OK) return {nullptr, messageOf(db.get())};
    // One server to a database: the lock is held from the first read until the process ends, so a second
    // server on the same file fails here rather than interleaving its writes. In WAL mode a commit writes
    // the log and syncs it before COMMIT returns, so an answered request survives a kill of the process
    // and a loss of power alike.
    if (!inMemory) {
        const auto mode = execute(db.get(), "PRAGMA locking_mode = EXCLUSIVE")
                              ? textOf(db.get(), "PRAGMA journal_mode = WAL")
                              : std::nullopt;
        if (mode != "wal") {
            const std::string why = messageOf(db.get());
            return {nullptr, why == "not an error" ? "the database cannot keep a write-ahead log" : why};
        }
        if (!execute(db.get(), "PRAGMA synchronous = FULL")) return {nullptr, messageOf(db.get())};
    }
    if (auto error = migrate(db.get()); !error.empty()) return {nullptr, error};
    auto storage = std::make_shared<SqliteStorage>(std::move(db));
    if (auto error = storage->prepare(); !error.empty()) return {nullptr, error};
    return {std::move(storage), {}};
}

} // namespace

int storageSchemaVersion() {
    return static_cast<int>(kMigrations.size());
}

OpenedStorage openStorage(const std::filesystem::path& file) {
    return open(file.string(), false);
}

// Each call opens a separate, empty database. The error text is dropped, so a failure shows only
// as a null pointer.
std::shared_ptr<Storage> memoryStorage() {
    return open(":memory:", true).storage;
}

} // namespace gameserver
