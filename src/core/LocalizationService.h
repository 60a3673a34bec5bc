// SPDX-License-Identifier: Apache-2.0
#pragma once
// LocalizationService: the user-interface texts, one table per language (language -> key -> text),
// and the current language with its language-changed notification.
//
// Tables come from comma-separated text files: a header row naming the languages after one ignored
// cell, then one row per key with a text per language. Texts holding commas or line breaks are
// written between double quotes; "[comma]" and "[newline]" in any cell stand for a comma and a line
// feed, and "[Newline]" anywhere in a file becomes a line feed before the file is split into rows.
// The tables are read once: a later ReadTables is skipped, and there is no reload. Main thread
// only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/LocalizationError.h"

namespace sc {

class LocalizationService {
public:
    // `defaultFolder` is where Get reads the tables from when none exist yet (the resource
    // folder "Localization").
    explicit LocalizationService(std::string defaultFolder = "Localization");

    // Reads every text file (".csv" or ".txt") of `folder` in file-name order and then sets the
    // language to "English". Skipped when any table exists or a reading was already made, even one
    // that found nothing: a folder is read once per run. A bad row stops the reading with a
    // LocalizationError; the tables read until then stay and the language is not reset. A missing
    // folder, or one whose files hold no rows, is a LocalizationError too.
    void ReadTables(const std::string& folder);
    // Merges one file's text into the tables. `sourceName` names the file in error messages.
    // Throws LocalizationError for text that is not UTF-8 (naming the first bad line, nothing
    // read), a bad row, or a double quote that is never closed (naming the quote's line).
    void ParseText(std::string_view text, std::string_view sourceName = "<text>");

    const std::string& CurrentLanguage() const { return currentLanguage_; }
    // Stores the name unchanged (it need not have a table), then calls every listener in
    // subscription order, also when the name is unchanged.
    void SetCurrentLanguage(std::string language);

    // The text of `key` in the current language; reads the default folder first when no table
    // exists. Throws LocalizationError "Language not found: NAME" or "Translation not found: KEY".
    const std::string& Get(std::string_view key);

    // Listeners are called without arguments each time the language is set. Unsubscribing (or
    // subscribing) from inside a listener is safe: a listener removed during a notification is not
    // called by it, one added during a notification is first called by the next one.
    int Subscribe(std::function<void()> listener);
    void Unsubscribe(int token);

    bool HasTables() const { return !tables_.empty(); }
    // A reading was made and left no table: its error was reported then, lookups fail from now.
    bool TablesUnavailable() const { return readTried_ && tables_.empty(); }
    bool HasLanguage(std::string_view language) const;
    // Language names with a table, in name order.
    std::vector<std::string> Languages() const;
    const std::string& DefaultFolder() const { return defaultFolder_; }

private:
    // Every key once, numbered in the order first read; each language holds its texts by that
    // number, so a row costs one key lookup whatever the number of languages.
    class KeyIndex {
    public:
        static constexpr size_t npos = static_cast<size_t>(-1);
        size_t Find(std::string_view key) const;
        // The key's number, and whether it was added now.
        std::pair<size_t, bool> Insert(std::string_view key);
        const std::string& Key(size_t number) const { return *keys_[number]; }
        size_t Size() const { return keys_.size(); }

    private:
        std::map<std::string, size_t, std::less<>> numbers_;
        std::vector<const std::string*> keys_;  // by number, pointing into numbers_
    };
    struct Table {
        std::vector<std::string> texts;  // by key number
        std::vector<bool> present;       // whether the language has a text for that key
        bool Has(size_t key) const { return key < present.size() && present[key]; }
    };
    struct Listener {
        int token;
        std::shared_ptr<std::function<void()>> call;  // null once unsubscribed
    };

    struct Column {
        std::string language;
        Table* table;
    };

    void AddRow(const std::vector<std::string>& cells, const std::vector<Column>& columns,
                std::string_view sourceName, int rowNumber, int lineNumber);

    std::string defaultFolder_;
    bool readTried_ = false;
    KeyIndex keys_;
    std::map<std::string, Table, std::less<>> tables_;
    std::string currentLanguage_ = "English";
    std::vector<Listener> listeners_;
    int nextToken_ = 1;
    int notifyDepth_ = 0;
};

}  // namespace sc
