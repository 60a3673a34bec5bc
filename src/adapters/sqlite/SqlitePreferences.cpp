// SPDX-License-Identifier: Apache-2.0
#include "adapters/sqlite/SqlitePreferences.h"

#include <sqlite3.h>

#include <filesystem>
#include <limits>

#include "base/Log.h"

namespace sc {
namespace {

namespace fs = std::filesystem;

// One row per key. The type column tells which of the two value columns holds the value; the other
// one is NULL.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS preferences ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL,"
    " intValue INTEGER,"
    " textValue TEXT)";
// ReadValues reads the columns by position, so this statement and kSelectOne must list them in the
// same order.
constexpr const char* kSelectAll = "SELECT key, type, intValue, textValue FROM preferences";
// Replaces the whole row, so a key that changes from text to int keeps no stale text.
constexpr const char* kUpsert =
    "INSERT OR REPLACE INTO preferences (key, type, intValue, textValue) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kDelete = "DELETE FROM preferences WHERE key = ?1";
// A best score: inserted, or written over a lower int (or a string), in one statement.
constexpr const char* kRaise =
    "INSERT INTO preferences (key, type, intValue, textValue) VALUES (?1, 'int', ?2, NULL)"
    " ON CONFLICT (key) DO UPDATE SET type = 'int', intValue = excluded.intValue, textValue = NULL"
    " WHERE preferences.type <> 'int' OR preferences.intValue < excluded.intValue";
constexpr const char* kSelectOne =
    "SELECT key, type, intValue, textValue FROM preferences WHERE key = ?1";
// These tags are stored in the file: with a changed tag, ReadValues would skip existing rows as an
// unknown type. kRaise spells 'int' out in its SQL and must stay equal to kTypeInt.
constexpr const char* kTypeInt = "int";
constexpr const char* kTypeText = "text";
// Files SQLite keeps next to the database; they belong to the set-aside copy, never to a fresh one.
constexpr const char* kSideFiles[] = {"-wal", "-shm", "-journal"};

// Thrown inside an open attempt when the file's content, not the folder, is at fault.
struct DamagedFile {
    // Returned by TryOpen and then passed on to SetAside for the log.
    std::string reason;
};

bool IsDamage(int rc) {
    // Extended result codes keep the primary code in the low byte. SQLITE_CORRUPT_INDEX is 779,
    // and 779 & 0xff gives 11, which is SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// A NULL column gives an empty string. The length comes from SQLite, asked after the text has been
// fetched, so text with embedded zero bytes is kept whole.
std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (text == nullptr) return {};
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// A file name as an SQLite URI's path: only its own delimiters need escaping.
std::string UriPath(const std::string& path) {
    // Built in one pass, so the percent signs added here are not escaped again: "a%b?.db" becomes
    // "a%25b%3f.db". A bare "?" would end the path early and swallow the mode parameter appended
    // by the caller.
    std::string out;
    for (char c : path) {
        if (c == '%') {
            out += "%25";
        } else if (c == '?') {
            out += "%3f";
        } else if (c == '#') {
            out += "%23";
        } else {
            out += c;
        }
    }
    return out;
}

// The integrity check lists one problem per line; the log gets them on one short line.
std::string OneLine(std::string text) {
    constexpr size_t kMaxLength = 200;
    // The replacement holds no newline, so searching again from the same position always moves
    // forward.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, "; ");
    // The limit counts the text before the dots, so a cut line is 203 bytes long.
    if (text.size() > kMaxLength) text = text.substr(0, kMaxLength) + "...";
    return text;
}

}  // namespace

// The prepared statements kept for the life of the connection. Finalizing a null pointer does
// nothing, so a set that was only partly prepared when TryOpen failed can be destroyed as it is.
struct SqlitePreferences::Statements {
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* raise = nullptr;
    sqlite3_stmt* selectOne = nullptr;
    ~Statements() {
        sqlite3_finalize(upsert);
        sqlite3_finalize(remove);
        sqlite3_finalize(raise);
        sqlite3_finalize(selectOne);
    }
};

// Gives an object that shows whatever can be read from the file and keeps later changes in memory
// only.
std::unique_ptr<SqlitePreferences> SqlitePreferences::Unsaved(const std::string& path) {
    return std::unique_ptr<SqlitePreferences>(new SqlitePreferences(path, UnsavedTag{}));
}

// Uses a local connection and leaves db_ alone; the null db_ is what later sends Write, RaiseInt
// and DeleteKey down their memory-only paths. If neither mode can read the file, the object starts
// empty instead of throwing.
SqlitePreferences::SqlitePreferences(const std::string& path, UnsavedTag) : path_(path) {
    // Read-only first; a WAL file in a folder that cannot be written may need "immutable",
    // which reads the main file without locks (the last writes of a killed run may be missed).
    for (const char* mode : {"?mode=ro", "?immutable=1"}) {
        sqlite3* db = nullptr;
        const std::string uri = "file:" + UriPath(path) + mode;
        sqlite3_stmt* select = nullptr;
        // The chain stops at the first failure. Only SQLITE_DONE from ReadValues counts as
        // success, because any other code means that the rows ended early.
        const bool read = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                          nullptr) == SQLITE_OK &&
                          sqlite3_prepare_v2(db, kSelectAll, -1, &select, nullptr) == SQLITE_OK &&
                          ReadValues(select) == SQLITE_DONE;
        sqlite3_finalize(select);
        sqlite3_close_v2(db);
        if (read) return;
        // Drops rows gathered before a failure, so that values from a broken read do not mix with
        // the next attempt.
        values_.clear();
    }
}

// Opens the store for writing, with one recovery: if TryOpen reports damage, the file is moved
// aside and a second attempt creates a new one. Other failures, such as a read-only file, leave
// TryOpen as a PreferencesError, and the file stays where it is.
SqlitePreferences::SqlitePreferences(const std::string& path) : path_(path) {
    const fs::path folder = fs::path(path).parent_path();
    // A bare file name has no parent path, and then there is no folder to create.
    if (!folder.empty()) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error)
            throw PreferencesError("preferences " + path_ + ": cannot create folder " +
                                   folder.string() + ": " + error.message());
    }
    std::string reason = TryOpen();
    if (reason.empty()) return;
    SetAside(reason);
    reason = TryOpen();
    // A second report of damage cannot come from the old content, so it ends in an error instead
    // of another round of moving files.
    if (!reason.empty())
        throw PreferencesError("preferences " + path_ +
                               ": a fresh store is damaged too: " + reason);
}

SqlitePreferences::~SqlitePreferences() {
    Close();
}

void SqlitePreferences::Close() {
    // The statements go before the connection: sqlite3_close_v2 keeps a connection alive for as
    // long as statements on it remain.
    statements_.reset();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    values_.clear();
}

// Returns an empty string on success and the reason when the content is damaged; anything else is
// thrown as PreferencesError. On both failure paths Close has run, so SetAside can move the file
// and a new attempt starts with no values.
std::string SqlitePreferences::TryOpen() {
    auto fail = [this](int rc, const std::string& what) {
        // Copied before Close, since the message belongs to the connection. Without a connection,
        // only the code itself can be put into words.
        std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        if (IsDamage(rc)) throw DamagedFile{what + ": " + message};
        // A constructor that throws does not get its destructor run, so the connection must be
        // closed here.
        Close();
        throw PreferencesError("preferences " + path_ + ": " + what + ": " + message,
                               (rc & 0xff) == SQLITE_FULL);
    };
    auto exec = [&](const char* sql, const char* what) {
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) fail(rc, what);
    };
    try {
        int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr);
        if (rc != SQLITE_OK) fail(rc, "cannot open");
        sqlite3_extended_result_codes(db_, 1);
        // SQLite may quietly fall back to read-only access when the file cannot be written.
        // Without this test, the problem would surface only at a later write.
        if (sqlite3_db_readonly(db_, "main") == 1) {
            Close();
            throw PreferencesError("preferences " + path_ + ": the file is read-only");
        }
        // A second instance holding the file gets a moment before it counts as a failure.
        sqlite3_busy_timeout(db_, 2000);

        // Checks come before anything that writes, so a damaged file is set aside unchanged. The
        // first statement is also the one that notices a file that is not a database at all.
        sqlite3_stmt* check = nullptr;
        rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
        if (rc != SQLITE_OK) fail(rc, "integrity check");
        rc = sqlite3_step(check);
        std::string verdict = rc == SQLITE_ROW ? ColumnText(check, 0) : "";
        // The verdict is copied out first, because finalizing the statement invalidates its column
        // text.
        sqlite3_finalize(check);
        if (rc != SQLITE_ROW) fail(rc, "integrity check");
        if (verdict != "ok") throw DamagedFile{"integrity check: " + OneLine(verdict)};

        exec(kCreateTable, "cannot create the table");
        // A table with other columns (some other program's file) fails here.
        statements_ = std::make_unique<Statements>();
        auto prepare = [&](const char* sql, sqlite3_stmt** statement) {
            int prc = sqlite3_prepare_v2(db_, sql, -1, statement, nullptr);
            // SQLITE_ERROR is what a missing column gives. It is not among the codes IsDamage
            // knows, so it is turned into damage here.
            if ((prc & 0xff) == SQLITE_ERROR)
                throw DamagedFile{std::string("unexpected table layout: ") + sqlite3_errmsg(db_)};
            if (prc != SQLITE_OK) fail(prc, "cannot prepare a statement");
        };
        // The upsert names all four columns, so a table lacking one is rejected here, before the
        // switch to WAL mode changes the file.
        prepare(kUpsert, &statements_->upsert);
        prepare(kDelete, &statements_->remove);

        exec("PRAGMA journal_mode=WAL", "cannot set the journal mode");
        // In WAL mode this syncs the log at each commit, so a finished write survives a power cut,
        // at the price of one sync per write.
        exec("PRAGMA synchronous=FULL", "cannot set synchronous mode");

        prepare(kRaise, &statements_->raise);
        prepare(kSelectOne, &statements_->selectOne);
        sqlite3_stmt* select = nullptr;
        prepare(kSelectAll, &select);
        rc = ReadValues(select);
        sqlite3_finalize(select);
        if (rc != SQLITE_DONE) fail(rc, "cannot read the values");
    } catch (const DamagedFile& damaged) {
        Close();
        return damaged.reason;
    }
    return {};
}

// Adds the rows to values_ without clearing it and returns the code that ended the loop,
// SQLITE_DONE when all rows were read. The caller resets or finalizes the statement.
int SqlitePreferences::ReadValues(sqlite3_stmt* select) {
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        std::string key = ColumnText(select, 0);
        std::string type = ColumnText(select, 1);
        if (type == kTypeInt) {
            sqlite3_int64 number = sqlite3_column_int64(select, 2);
            // SQLite integers have 64 bits. With a 32-bit int, a stored 3000000000 is above
            // 2147483647, so the key counts as absent instead of showing a wrapped number.
            if (number < std::numeric_limits<int>::min() ||
                number > std::numeric_limits<int>::max()) {
                log::Warn("Preferences {}: key \"{}\" holds {} which is not an int; ignored", path_,
                          key, number);
                continue;
            }
            values_[key] = static_cast<int>(number);
        } else if (type == kTypeText) {
            values_[key] = ColumnText(select, 3);
        } else {
            log::Warn("Preferences {}: key \"{}\" has unknown type \"{}\"; ignored", path_, key,
                      type);
        }
    }
    return rc;
}

// Needs the connection closed, as TryOpen leaves it after reporting damage.
void SqlitePreferences::SetAside(const std::string& reason) {
    std::string aside;
    std::error_code error;
    // Takes the first free number, so earlier copies are kept: with ".damaged-1" present, the file
    // becomes ".damaged-2".
    for (int n = 1;; ++n) {
        aside = path_ + ".damaged-" + std::to_string(n);
        if (!fs::exists(aside, error)) break;
    }
    // The main file moves first; if that fails, the side files have not been touched.
    fs::rename(path_, aside, error);
    if (error)
        throw PreferencesError("preferences " + path_ + " is damaged (" + reason +
                               ") and cannot be moved aside: " + error.message());
    for (const char* suffix : kSideFiles) {
        const std::string side = path_ + suffix;
        if (!fs::exists(side, error)) continue;
        // The suffix goes after the new name, giving "x.damaged-1-wal" for "x", because SQLite
        // finds a side file by the database's full name.
        fs::rename(side, aside + suffix, error);
        // One that cannot be moved is deleted, since SQLite could otherwise take it for the log or
        // journal of the fresh database.
        if (error) fs::remove(side, error);
    }
    log::Warn("Preferences file {} is damaged ({}); moved it to {} and started a fresh one", path_,
              reason, aside);
}

// Stores in the database first and in values_ last. A failed write throws in between, so memory
// keeps showing the earlier value.
void SqlitePreferences::Write(const std::string& key, const Value& value) {
    if (!db_) {
        values_[key] = value;
        return;
    }
    sqlite3_stmt* upsert = statements_->upsert;
    // SQLITE_TRANSIENT makes SQLite copy the text; SQLITE_STATIC below suits the type tags, which
    // are constants.
    sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (const int* number = std::get_if<int>(&value)) {
        sqlite3_bind_text(upsert, 2, kTypeInt, -1, SQLITE_STATIC);
        sqlite3_bind_int(upsert, 3, *number);
        sqlite3_bind_null(upsert, 4);
    } else {
        const std::string& text = std::get<std::string>(value);
        sqlite3_bind_text(upsert, 2, kTypeText, -1, SQLITE_STATIC);
        sqlite3_bind_null(upsert, 3);
        sqlite3_bind_text(upsert, 4, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    const int rc = sqlite3_step(upsert);
    if (rc != SQLITE_DONE) WriteFailed("write", key, rc);
    // A statement must be reset before it can be bound again; clearing the bindings also releases
    // the copied text.
    sqlite3_reset(upsert);
    sqlite3_clear_bindings(upsert);
    values_[key] = value;
}

// Does not return. It leaves the statements ready for reuse, so the object still works after the
// caller has handled the error.
void SqlitePreferences::WriteFailed(const std::string& what, const std::string& key, int rc) {
    // Taken before the resets below, which are SQLite calls themselves and may replace the
    // message.
    const std::string message = sqlite3_errmsg(db_);
    for (sqlite3_stmt* statement :
         {statements_->upsert, statements_->remove, statements_->raise, statements_->selectOne}) {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    throw PreferencesError(
        "preferences " + path_ + ": cannot " + what + " \"" + key + "\": " + message,
        (rc & 0xff) == SQLITE_FULL);
}

// Lets the database compare, so a higher score stored by another process is not overwritten. With
// 120 stored, raising to 90 changes no row and returns false; raising to 150 updates it and
// returns true.
bool SqlitePreferences::RaiseInt(const std::string& key, int value) {
    if (!db_) return IPreferences::RaiseInt(key, value);
    // Zero and negative values are not stored, even when the key is absent.
    if (value <= 0) return false;
    sqlite3_stmt* raise = statements_->raise;
    sqlite3_bind_text(raise, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(raise, 2, value);
    const int rc = sqlite3_step(raise);
    if (rc != SQLITE_DONE) WriteFailed("write", key, rc);
    // Zero when the WHERE clause in kRaise turned the update down.
    const bool stored = sqlite3_changes(db_) > 0;
    sqlite3_reset(raise);
    sqlite3_clear_bindings(raise);
    Reread(key);
    return stored;
}

// What another process may have stored meanwhile is what this one shows from now on.
void SqlitePreferences::Reread(const std::string& key) {
    sqlite3_stmt* select = statements_->selectOne;
    sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    // Erased first, because ReadValues only adds: a row that is missing or skipped must not leave
    // the old value showing.
    values_.erase(key);
    const int rc = ReadValues(select);
    sqlite3_reset(select);
    sqlite3_clear_bindings(select);
    // Only a warning, since the raise itself has already been committed.
    if (rc != SQLITE_DONE) log::Warn("Preferences {}: \"{}\" not read back", path_, key);
}

// Answers from memory without touching the database. A key holding text gives the default: a
// stored "12" is not converted.
int SqlitePreferences::GetInt(const std::string& key, int defaultValue) const {
    auto found = values_.find(key);
    if (found == values_.end()) return defaultValue;
    const int* number = std::get_if<int>(&found->second);
    return number != nullptr ? *number : defaultValue;
}

void SqlitePreferences::SetInt(const std::string& key, int value) {
    Write(key, value);
}

std::string SqlitePreferences::GetString(const std::string& key,
                                         const std::string& defaultValue) const {
    auto found = values_.find(key);
    if (found == values_.end()) return defaultValue;
    // As in GetInt, a value of the other type counts as missing.
    const std::string* text = std::get_if<std::string>(&found->second);
    return text != nullptr ? *text : defaultValue;
}

void SqlitePreferences::SetString(const std::string& key, const std::string& value) {
    Write(key, value);
}

bool SqlitePreferences::HasKey(const std::string& key) const {
    // True for either type, so a key can exist while GetInt still returns its default.
    return values_.count(key) > 0;
}

void SqlitePreferences::DeleteKey(const std::string& key) {
    if (db_) {
        sqlite3_stmt* remove = statements_->remove;
        sqlite3_bind_text(remove, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(remove);
        // Deleting an absent key also ends in SQLITE_DONE, so only real failures throw, and they
        // do so before the value leaves memory.
        if (rc != SQLITE_DONE) WriteFailed("delete", key, rc);
        sqlite3_reset(remove);
        sqlite3_clear_bindings(remove);
    }
    values_.erase(key);
}

}  // namespace sc
