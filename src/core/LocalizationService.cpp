// SPDX-License-Identifier: Apache-2.0
#include "core/LocalizationService.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace sc {

namespace {

constexpr std::string_view kNewlineInFile = "[Newline]";
constexpr std::string_view kCommaMarker = "[comma]";
constexpr std::string_view kNewlineMarker = "[newline]";
constexpr std::string_view kWhitespace = " \t\r\v\f";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The characters the reader acts on; everything else is copied as it stands.
bool IsSpecial(char c) {
    return c == '"' || c == '\n' || c == ',' || c == '[';
}

std::string_view Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(kWhitespace);
    return s.substr(first, last - first + 1);
}

// Turns the markers back into the characters they stand for.
std::string RestoreMarkers(std::string_view s) {
    if (s.find('[') == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '[') {
            if (s.compare(i, kCommaMarker.size(), kCommaMarker) == 0) {
                out += ',';
                i += kCommaMarker.size();
                continue;
            }
            if (s.compare(i, kNewlineMarker.size(), kNewlineMarker) == 0) {
                out += '\n';
                i += kNewlineMarker.size();
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

bool IsTextFile(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".csv" || ext == ".txt";
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LocalizationError(path.string() + ": cannot open the localization file");
    // One buffer of the file's size, read in one go.
    std::string text;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec) text.resize(static_cast<size_t>(size));
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) throw LocalizationError(path.string() + ": cannot read the localization file");
    text.resize(static_cast<size_t>(in.gcount()));
    // A file that grew since its size was taken is read to its end.
    if (in && in.peek() != std::char_traits<char>::eof()) {
        std::ostringstream rest;
        rest << in.rdbuf();
        text += std::move(rest).str();
    }
    return text;
}

// The offset of the first byte that does not belong to well-formed UTF-8 (overlong forms,
// surrogates and code points past U+10FFFF included), or npos.
size_t FirstInvalidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (p[i] >= 0xC2 && p[i] <= 0xDF) {
            length = 2;
        } else if (p[i] >= 0xE0 && p[i] <= 0xEF) {
            length = 3;
            if (p[i] == 0xE0) low = 0xA0;
            if (p[i] == 0xED) high = 0x9F;
        } else if (p[i] >= 0xF0 && p[i] <= 0xF4) {
            length = 4;
            if (p[i] == 0xF0) low = 0x90;
            if (p[i] == 0xF4) high = 0x8F;
        } else {
            return i;
        }
        if (i + length > n || p[i + 1] < low || p[i + 1] > high) return i;
        for (size_t k = 2; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return i;
        }
        i += length;
    }
    return std::string_view::npos;
}

}  // namespace

size_t LocalizationService::KeyIndex::Find(std::string_view key) const {
    const auto found = numbers_.find(key);
    return found == numbers_.end() ? npos : found->second;
}

std::pair<size_t, bool> LocalizationService::KeyIndex::Insert(std::string_view key) {
    const auto [at, added] = numbers_.try_emplace(std::string(key), keys_.size());
    if (added) keys_.push_back(&at->first);
    return {at->second, added};
}

LocalizationService::LocalizationService(std::string defaultFolder)
    : defaultFolder_(std::move(defaultFolder)) {}

void LocalizationService::ReadTables(const std::string& folder) {
    // Also once a reading found nothing: lookups and listeners would otherwise read again (and a
    // listener that looks its text up would set off another reading from inside the first).
    if (HasTables() || readTried_) return;
    readTried_ = true;

    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        throw LocalizationError(folder + ": the localization folder does not exist");
    }
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (it->is_regular_file(typeEc) && IsTextFile(it->path())) files.push_back(it->path());
    }
    if (ec) throw LocalizationError(folder + ": cannot list the localization folder");
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });

    for (const fs::path& file : files) ParseText(ReadWholeFile(file), file.string());
    if (!HasTables()) {
        throw LocalizationError(folder + (files.empty()
                                              ? ": the localization folder holds no text files"
                                              : ": the localization files hold no rows"));
    }
    SetCurrentLanguage("English");
}

// One pass over the text, in linear time. Each quoted span is processed once, where it stands:
// its quotes are dropped and its commas and line feeds become markers, so they neither split
// cells nor rows. (Replacing every occurrence of a span's text elsewhere in the file instead
// would corrupt valid files: the span "," also occurs between two adjacent quoted cells.)
// "[Newline]" counts as a line feed wherever it stands. A quote directly followed by another
// quote stays in the text and the second one opens the span, so "" never makes an empty span.
// A quote that is never closed is an error (it would swallow every later row). CRLF ends a line:
// inside a span the carriage return goes with the line end.
void LocalizationService::ParseText(std::string_view text, std::string_view sourceName) {
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
    if (const size_t bad = FirstInvalidUtf8(text); bad != std::string_view::npos) {
        const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(bad), '\n');
        throw LocalizationError(std::string(sourceName) + ": line " + std::to_string(line) +
                                " is not UTF-8 text (the file must be saved as UTF-8)");
    }

    std::vector<Column> columns;
    bool haveHeader = false;
    int rowNumber = 0;
    int line = 1;
    int rowLine = 1;
    bool inQuote = false;
    int quoteLine = 0;  // where the open span began
    // The cells of the row being read. Their buffers are kept from row to row (rows mostly have
    // the same number of cells), so reading a cell allocates nothing once the first rows are read.
    std::vector<std::string> cells(1);
    size_t cellCount = 1;
    std::string* cell = &cells[0];
    size_t i = 0;
    const size_t n = text.size();

    auto nextCell = [&] {
        if (cellCount == cells.size()) cells.emplace_back();
        cell = &cells[cellCount++];
        cell->clear();
    };
    auto endRow = [&] {
        cells.resize(cellCount);
        const bool blank = cells.size() == 1 && Trim(cells[0]).empty();
        if (!blank) {
            ++rowNumber;
            if (!haveHeader) {
                haveHeader = true;
                // Every further line feed may end a row: enough room to add without rehashing.
                const std::string_view rest = text.substr(i);
                const auto rowsLeft =
                    static_cast<size_t>(std::count(rest.begin(), rest.end(), '\n'));
                for (size_t j = 1; j < cells.size(); ++j) {
                    std::string language(Trim(cells[j]));
                    Table& table = tables_.try_emplace(language).first->second;
                    table.texts.reserve(keys_.Size() + rowsLeft + 1);
                    table.present.reserve(keys_.Size() + rowsLeft + 1);
                    columns.push_back({std::move(language), &table});
                }
            } else {
                AddRow(cells, columns, sourceName, rowNumber, rowLine);
            }
        }
        cellCount = 0;
        nextCell();
        rowLine = line;
    };

    while (i < n) {
        const char c = text[i];
        if (c == '[' && text.compare(i, kNewlineInFile.size(), kNewlineInFile) == 0) {
            i += kNewlineInFile.size();
            if (inQuote) {
                *cell += kNewlineMarker;
            } else {
                endRow();
            }
            continue;
        }
        switch (c) {
            case '"':
                if (inQuote) {
                    inQuote = false;
                } else if (i + 1 < n && text[i + 1] == '"') {
                    *cell += '"';
                } else {
                    inQuote = true;
                    quoteLine = line;
                }
                break;
            case '\n':
                ++line;
                if (inQuote) {
                    if (!cell->empty() && cell->back() == '\r') cell->pop_back();
                    *cell += kNewlineMarker;
                } else {
                    endRow();
                }
                break;
            case ',':
                if (inQuote) {
                    *cell += kCommaMarker;
                } else {
                    nextCell();
                }
                break;
            default: {
                // Copy the run of ordinary characters up to the next one that means something.
                size_t runEnd = i + 1;
                while (runEnd < n && !IsSpecial(text[runEnd])) ++runEnd;
                cell->append(text, i, runEnd - i);
                i = runEnd;
                continue;
            }
        }
        ++i;
    }
    if (inQuote) {
        throw LocalizationError(std::string(sourceName) + ": line " + std::to_string(quoteLine) +
                                ": a double quote opens a text that is never closed");
    }
    endRow();
}

void LocalizationService::AddRow(const std::vector<std::string>& cells,
                                 const std::vector<Column>& columns, std::string_view sourceName,
                                 int rowNumber, int lineNumber) {
    auto fail = [&](const std::string& problem) {
        throw LocalizationError(std::string(sourceName) + ": row " + std::to_string(rowNumber) +
                                " (line " + std::to_string(lineNumber) + "): " + problem);
    };
    const size_t needed = columns.size() + 1;
    if (cells.size() < needed) {
        fail("has " + std::to_string(cells.size()) + " cells, expected " + std::to_string(needed) +
             " (a key and " + std::to_string(columns.size()) + " languages)");
    }
    const size_t number = keys_.Insert(RestoreMarkers(Trim(cells[0]))).first;
    for (size_t j = 0; j < columns.size(); ++j) {
        Table& table = *columns[j].table;
        if (table.Has(number)) {
            // A bad row adds nothing: take back the texts of this row already stored. (A key that
            // this row numbered stays numbered, with no text in any language.)
            for (size_t k = 0; k < j; ++k) {
                columns[k].table->present[number] = false;
                columns[k].table->texts[number].clear();
            }
            fail("key \"" + keys_.Key(number) + "\" repeats in language \"" + columns[j].language +
                 "\"");
        }
        if (table.texts.size() <= number) {
            table.texts.resize(number + 1);
            table.present.resize(number + 1, false);
        }
        table.texts[number] = RestoreMarkers(Trim(cells[j + 1]));
        table.present[number] = true;
    }
}

void LocalizationService::SetCurrentLanguage(std::string language) {
    currentLanguage_ = std::move(language);
    // Listeners may subscribe or unsubscribe while being called: walk by index over the entries
    // present now, hold each call alive while it runs, and compact only at the outermost level.
    const size_t count = listeners_.size();
    ++notifyDepth_;
    try {
        for (size_t i = 0; i < count && i < listeners_.size(); ++i) {
            std::shared_ptr<std::function<void()>> call = listeners_[i].call;
            if (call) (*call)();
        }
    } catch (...) {
        --notifyDepth_;
        throw;
    }
    if (--notifyDepth_ == 0) {
        std::erase_if(listeners_, [](const Listener& l) { return !l.call; });
    }
}

const std::string& LocalizationService::Get(std::string_view key) {
    if (!HasTables()) ReadTables(defaultFolder_);
    auto table = tables_.find(currentLanguage_);
    if (table == tables_.end()) throw LocalizationError("Language not found: " + currentLanguage_);
    const size_t number = keys_.Find(key);
    if (number == KeyIndex::npos || !table->second.Has(number)) {
        throw LocalizationError("Translation not found: " + std::string(key));
    }
    return table->second.texts[number];
}

int LocalizationService::Subscribe(std::function<void()> listener) {
    const int token = nextToken_++;
    listeners_.push_back({token, std::make_shared<std::function<void()>>(std::move(listener))});
    return token;
}

void LocalizationService::Unsubscribe(int token) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [token](const Listener& l) { return l.token == token; });
    if (it == listeners_.end()) return;
    if (notifyDepth_ > 0) {
        it->call.reset();
    } else {
        listeners_.erase(it);
    }
}

bool LocalizationService::HasLanguage(std::string_view language) const {
    return tables_.find(language) != tables_.end();
}

std::vector<std::string> LocalizationService::Languages() const {
    std::vector<std::string> names;
    names.reserve(tables_.size());
    for (const auto& [name, table] : tables_) names.push_back(name);
    return names;
}

}  // namespace sc
