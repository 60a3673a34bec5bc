// SPDX-License-Identifier: Apache-2.0
#include "tools/pack/Manifest.h"

#include <toml++/toml.h>

#include <filesystem>
#include <functional>

namespace sc::pack {
namespace {

namespace fs = std::filesystem;

int LineOf(const toml::node& node) {
    return static_cast<int>(node.source().begin.line);
}

// What is wrong with a manifest that is not TOML, in this program's words: what toml++ reports
// as "Error while parsing WHAT: DETAIL", turned into what to write instead.
std::string SyntaxProblem(std::string_view description) {
    // Splits "Error while parsing string: DETAIL" into what = "string" and the detail after the
    // first ": ". Without a colon, the whole text becomes what and the detail stays empty.
    constexpr std::string_view kLead = "Error while parsing ";
    if (description.starts_with(kLead)) description.remove_prefix(kLead.size());
    const size_t colon = description.find(": ");
    const std::string_view what = description.substr(0, colon);
    const std::string_view detail =
        colon == std::string_view::npos ? std::string_view() : description.substr(colon + 2);
    const auto says = [&](std::string_view text) { return detail.find(text) != detail.npos; };
    // These details mean that the text or the line ended too soon, which separates an unclosed
    // list or table from one with a wrong separator.
    const bool unfinished = says("end-of-file") || says("'\\n'") || says("control characters");
    // "cannot redefine existing string 'en'": the name between the last quotes.
    const auto name = [&] {
        // With no pair of quotes in the detail the name is empty, and the message goes out without
        // one.
        const size_t end = detail.rfind('\'');
        const size_t start = end == detail.npos ? detail.npos : detail.rfind('\'', end - 1);
        return start == detail.npos ? std::string()
                                    : std::string(detail.substr(start + 1, end - start - 1));
    };
    if (what == "string")
        return says("escape sequence")
                   ? "a text holds a backslash that starts no escape: write \\\\ for a "
                     "backslash, or / between the folders of a file name"
                   : "a text is not closed: its closing double quote must come on the "
                     "same line";
    if (what == "value" || what == "boolean")
        return "a value must be a text in double quotes, a whole number, true or false, a [list] "
               "or a { table }: is a text missing its double quotes?";
    // Matching part of the word covers the different integer kinds toml++ names. Floating-point
    // errors share the message because the manifest's numbers are all whole.
    if (what.find("integer") != what.npos || what == "floating-point")
        return "this is not a whole number (digits only, with no leading zero)";
    if (what == "date" || what == "time" || what == "date-time")
        return "this is not a date or a time";
    // The specific details are tested first; whatever is left counts as an unfinished pair.
    if (what == "key-value pair") {
        if (says("cannot redefine")) return name() + " is given twice";
        if (says("expected '='"))
            return "a key must be followed by = and its value, as in number = 1";
        if (says("expected a comment or whitespace"))
            return "only one key = value goes on a line (a comment starts with #)";
        return "a key = value is not finished";
    }
    if (what == "table header") {
        if (says("cannot redefine"))
            return "the table " + name() +
                   " is given twice: each pack is its own [[pack]] and each card its own "
                   "[[pack.card]]";
        return "a table header is not closed: write [[pack]] or [[pack.card]] on a line of its own";
    }
    if (what == "inline table") {
        if (says("dangling comma")) return "a { ... } table ends with a comma: remove the last one";
        if (unfinished) return "a { ... } table is not closed: its } must come on the same line";
        return "the entries of a { ... } table are separated by commas, as in "
               "{ en = \"Frog\", ko = \"개구리\" }";
    }
    if (what == "array")
        return unfinished ? "a [ ... ] list is not closed: its ] is missing"
                          : "the items of a [ ... ] list are separated by commas";
    if (what == "root table")
        return "a line must be a key = value, a [[pack]] or [[pack.card]] header, or a # comment";
    // Kinds with no wording above keep the toml++ text, so no detail is lost.
    return "this is not TOML (" + std::string(what) + ": " + std::string(detail) + ")";
}

// Built from kLanguages, giving "en, ko, id", so the message follows the table when a language is
// added.
std::string KnownLanguages() {
    std::string text;
    for (const Language& l : kLanguages) text += (text.empty() ? "" : ", ") + std::string(l.code);
    return text;
}

// Reads values of one table into fields, reporting problems against the manifest file.
class Reader {
public:
    // Only references are kept: the file name and the problem list must outlive the Reader.
    Reader(const std::string& file, Problems& problems) : file_(file), problems_(problems) {}

    void Problem(int line, const std::string& message) { problems_.Add(file_, line, message); }

    void String(const toml::node& node, std::string_view key, Located& out) {
        // value_exact does no conversion, so prefix = 5 is reported rather than read as "5". On a
        // mismatch out is untouched, and a fresh field then looks absent through Given().
        if (auto text = node.value_exact<std::string>()) {
            out = {*text, LineOf(node)};
        } else {
            Problem(LineOf(node), std::string(key) + " must be a string");
        }
    }

    void Number(const toml::node& node, std::string_view key, int& out) {
        auto number = node.value_exact<int64_t>();
        // The range is checked on the 64-bit value, before the narrowing to int. A refused number
        // leaves the field as it was, which is 0 for a new card or pack.
        if (!number || *number < 1 || *number > 9999) {
            Problem(LineOf(node), std::string(key) + " must be a whole number from 1 to 9999");
            return;
        }
        out = static_cast<int>(*number);
    }

    // The line is stored before the type check, so later messages about this key have a place to
    // point to even when its value was no table. The type is written pack::Texts because the
    // method's own name hides the alias inside the class.
    void Texts(const toml::node& node, std::string_view key, pack::Texts& out, int& line) {
        line = LineOf(node);
        const toml::table* table = node.as_table();
        if (table == nullptr) {
            Problem(line, std::string(key) + " must be a table of texts by language, such as " +
                              std::string(key) + " = { en = \"...\", ko = \"...\", id = \"...\" }");
            return;
        }
        for (auto&& [code, text] : *table) {
            // An unknown code is reported and skipped, so the map only ever holds codes from
            // kLanguages.
            if (FindLanguage(code.str()) == nullptr) {
                Problem(LineOf(text), std::string(key) + ": unknown language \"" +
                                          std::string(code.str()) +
                                          "\" (known: " + KnownLanguages() + ")");
                continue;
            }
            String(text, std::string(key) + "." + std::string(code.str()),
                   out[std::string(code.str())]);
        }
    }

    // Calls `read` for every table of an array of tables `key`.
    void Tables(const toml::node& node, std::string_view key,
                const std::function<void(const toml::table&)>& read) {
        // An empty list is refused too, as toml++ does not count it as an array of tables. The
        // check also makes the as_table() dereference below valid for each element.
        const toml::array* array = node.as_array();
        if (array == nullptr || !array->is_array_of_tables()) {
            Problem(LineOf(node),
                    std::string(key) + " must be written as [[" + std::string(key) + "]] tables");
            return;
        }
        for (const toml::node& element : *array) read(*element.as_table());
    }

    void Unknown(const toml::node& node, std::string_view key, std::string_view where) {
        Problem(LineOf(node), "unknown key \"" + std::string(key) + "\" in " + std::string(where));
    }

private:
    const std::string& file_;
    Problems& problems_;
};

CardEntry ReadCard(Reader& r, const toml::table& table) {
    CardEntry card;
    // A table's position is its header, which gives messages about a missing key a line to name.
    card.line = LineOf(table);
    for (auto&& [name, node] : table) {
        const std::string_view key = name.str();
        if (key == "number") {
            r.Number(node, "card number", card.number);
        } else if (key == "word") {
            r.Texts(node, "word", card.word, card.wordLine);
        } else if (key == "front") {
            r.String(node, key, card.front);
        } else if (key == "back") {
            r.String(node, key, card.back);
        } else if (key == "clip") {
            r.String(node, key, card.clip);
        } else if (key == "sound") {
            // File names are stored as written; neither their existence nor the card's
            // completeness is checked here.
            r.String(node, key, card.sound);
        } else {
            r.Unknown(node, key, "a card (known: number, word, front, back, clip, sound)");
        }
    }
    return card;
}

PackEntry ReadPack(Reader& r, const toml::table& table) {
    PackEntry pack;
    pack.line = LineOf(table);
    for (auto&& [name, node] : table) {
        const std::string_view key = name.str();
        if (key == "number") {
            r.Number(node, "pack number", pack.number);
        } else if (key == "prefix") {
            r.String(node, key, pack.prefix);
        } else if (key == "title") {
            r.Texts(node, "title", pack.title, pack.titleLine);
        } else if (key == "language") {
            r.String(node, key, pack.language);
        } else if (key == "picture") {
            r.String(node, key, pack.picture);
        } else if (key == "background") {
            r.String(node, key, pack.background);
        } else if (key == "card") {
            // The dotted key only shapes the message, which then asks for [[pack.card]]. Cards are
            // appended in file order, and the same Reader collects their problems.
            r.Tables(node, "pack.card",
                     [&](const toml::table& t) { pack.cards.push_back(ReadCard(r, t)); });
        } else {
            r.Unknown(node, key,
                      "a pack (known: number, prefix, title, language, picture, background, card)");
        }
    }
    return pack;
}

}  // namespace

// Codes must match exactly, so "EN" is not found. The pointer leads into the constant table and
// stays valid for the whole run.
const Language* FindLanguage(std::string_view code) {
    for (const Language& l : kLanguages)
        if (code == l.code) return &l;
    return nullptr;
}

// With neither language set, this is the "en" the manifest starts with. The code is not checked
// against kLanguages, and the reference lives only as long as the pack or manifest it points into.
const std::string& Manifest::PackLanguage(const PackEntry& pack) const {
    return pack.language.Given() ? pack.language.value : language.value;
}

// An absolute name replaces the sources folder when joined. The path is tidied as text only:
// "../cow.png" under "/a/pictures" becomes "/a/cow.png" without looking at the disk.
std::string Manifest::SourcePath(const std::string& name) const {
    return (fs::path(sources) / name).lexically_normal().string();
}

Manifest ReadManifest(const std::string& path, Problems& problems,
                      const std::string& sourcesOverride) {
    Manifest manifest;
    manifest.file = path;
    std::error_code error;
    // Made absolute first, because a bare "packs.toml" has an empty parent path.
    const fs::path folder = fs::absolute(path, error).parent_path();
    manifest.sources = folder.string();
    if (!fs::is_regular_file(path, error)) {
        problems.Add(path, 0, "the manifest is not there or is not a file");
        return manifest;
    }
    toml::table root;
    try {
        // Parsing stops at the first syntax error, so a run reports at most one of these.
        root = toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        problems.Add(path, static_cast<int>(e.source().begin.line),
                     SyntaxProblem(e.description()) + " (column " +
                         std::to_string(e.source().begin.column) + ")");
        return manifest;
    }
    // Set before any value is read: it vouches for the syntax only, and problems may still follow.
    manifest.parsed = true;
    Reader r(path, problems);
    // toml++ tables iterate in key order, not file order, so no branch here may depend on another
    // key having been read.
    for (auto&& [name, node] : root) {
        const std::string_view key = name.str();
        if (key == "language") {
            r.String(node, key, manifest.language);
        } else if (key == "sources") {
            Located sources;
            r.String(node, key, sources);
            // For /data/farm/packs.toml, "pictures" gives /data/farm/pictures; an absolute folder
            // is taken as it is.
            if (sources.Given()) manifest.sources = (folder / sources.value).lexically_normal();
        } else if (key == "fit") {
            Located fit;
            r.String(node, key, fit);
            if (fit.value == "contain") {
                manifest.fit = Fit::Contain;
            } else if (fit.Given() && fit.value != "cover") {
                // The Given() test avoids a second message when String has already refused a value
                // of the wrong type. "cover" needs no branch, being the default.
                r.Problem(fit.line, "fit must be \"cover\" or \"contain\"");
            }
        } else if (key == "encode_clips") {
            if (auto flag = node.value_exact<bool>()) {
                manifest.encodeClips = *flag;
            } else {
                r.Problem(LineOf(node), "encode_clips must be true or false");
            }
        } else if (key == "pack") {
            r.Tables(node, "pack",
                     [&](const toml::table& t) { manifest.packs.push_back(ReadPack(r, t)); });
        } else {
            r.Unknown(node, key,
                      "the manifest (known: language, sources, fit, encode_clips, pack)");
        }
    }
    // Comes after the loop so that it wins over the manifest's own key, which is still read and
    // checked. A relative override starts from the current working directory, not from the
    // manifest's folder.
    if (!sourcesOverride.empty())
        manifest.sources = fs::absolute(sourcesOverride, error).lexically_normal().string();
    return manifest;
}

}  // namespace sc::pack
