// SPDX-License-Identifier: Apache-2.0
#pragma once
// SqlitePreferences: the preference store in one SQLite file. Every Set/Delete is its own committed
// transaction (WAL journal, synchronous=FULL), so a process killed at any moment keeps every value
// written before it. Reads come from an in-memory copy that a write updates only after its commit.
// A damaged file is set aside as "<file>.damaged-N" and a fresh store is started.
//
// Another process may use the same file: writes wait for its lock (a few seconds at most), and
// RaiseInt compares inside the database, so a best score another process stored is never
// overwritten by a lower one. Only this process's reads come from its copy.
//
// A store whose folder cannot be written opens with Unsaved: it reads what the file holds, if it
// can, and keeps writes for the run only.
//
// A key holds either an int or a string: GetInt on a key stored as a string (and GetString on a
// key stored as an int) returns the default. Used from the main thread only.

#include <map>
#include <memory>
#include <string>
#include <variant>

#include "ports/Preferences.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sc {

class SqlitePreferences : public IPreferences {
public:
    // Opens or creates the store at `path`, creating its folder. Throws PreferencesError.
    explicit SqlitePreferences(const std::string& path);
    // The store at `path` for reading only: the values it holds (none when it cannot be read),
    // with writes kept in memory for this run. Never throws.
    static std::unique_ptr<SqlitePreferences> Unsaved(const std::string& path);
    ~SqlitePreferences() override;
    SqlitePreferences(const SqlitePreferences&) = delete;
    SqlitePreferences& operator=(const SqlitePreferences&) = delete;

    int GetInt(const std::string& key, int defaultValue = 0) const override;
    void SetInt(const std::string& key, int value) override;
    std::string GetString(const std::string& key,
                          const std::string& defaultValue = "") const override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    bool RaiseInt(const std::string& key, int value) override;
    bool Saves() const override { return db_ != nullptr; }

    const std::string& Path() const { return path_; }

private:
    using Value = std::variant<int, std::string>;
    struct Statements;

    struct UnsavedTag {};
    SqlitePreferences(const std::string& path, UnsavedTag);

    // One attempt at opening; returns the reason when the file is damaged, "" when it opened.
    std::string TryOpen();
    // Reads every row of `statement` into the copy; returns the last step's result.
    int ReadValues(sqlite3_stmt* statement);
    // The row of `key` as it is in the file now, into the copy.
    void Reread(const std::string& key);
    [[noreturn]] void WriteFailed(const std::string& what, const std::string& key, int rc);
    void SetAside(const std::string& reason);
    void Close();
    void Write(const std::string& key, const Value& value);

    std::string path_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> statements_;
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace sc
