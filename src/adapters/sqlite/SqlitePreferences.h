// SPDX-License-Identifier: Apache-2.0
#pragma once
// SqlitePreferences: the preference store in one SQLite file. Every Set/Delete is its own committed
// transaction (WAL journal, synchronous=FULL), so a process killed at any moment keeps every value
// written before it. Reads come from an in-memory copy that a write updates only after its commit.
// A damaged file is set aside as "<file>.damaged-N" and a fresh store is started.
//
// A key holds either an int or a string: GetInt on a key stored as a string (and GetString on a
// key stored as an int) returns the default. Used from the main thread only.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

#include "ports/Preferences.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sc {

// The store cannot be opened or written (folder not creatable, file not writable, disk full).
class PreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SqlitePreferences : public IPreferences {
public:
    // Opens or creates the store at `path`, creating its folder. Throws PreferencesError.
    explicit SqlitePreferences(const std::string& path);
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

    const std::string& Path() const { return path_; }

private:
    using Value = std::variant<int, std::string>;
    struct Statements;

    // One attempt at opening; returns the reason when the file is damaged, "" when it opened.
    std::string TryOpen();
    void SetAside(const std::string& reason);
    void Close();
    void Write(const std::string& key, const Value& value);

    std::string path_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> statements_;
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace sc
