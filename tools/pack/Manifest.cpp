#include "tools/pack/Manifest.h"

#include <toml++/toml.h>

#include <filesystem>
#include <functional>

namespace sc::pack {
namespace {

namespace fs = std::filesystem;

// toml++ counts source lines from 1, which leaves 0 free to mean "not given" in Located and in the
// entries.
int LineOf(const toml::node& node) {
    return static_cast<int>(node.source().begin.line);
}

std::string KnownLanguages() {
    std::string text;
    for (const Language& l : kLanguages) text += (text.empty() ? "" : ", ") + std::string(l.code);
    return text;
}

// Reads values of one table into fields, reporting problems against the manifest file.
class Reader {
public:
    // Both arguments are kept by reference, so the file name and the problem list must outlive the
    // reader.
    Reader(const std::string& file, Problems& problems) : file_(file), problems_(problems) {}

    void Problem(int line, const std::string& message) { problems_.Add(file_, line, message); }

    void String(const toml::node& node, std::string_view key, Located& out) {
        // value_exact does not convert, so `front = 5` is a problem and not the text "5". An empty
        // string is accepted here and counts as given, because it has a line.
        if (auto text = node.value_exact<std::string>()) {
            out = {*text, LineOf(node)};
        } else {
            Problem(LineOf(node), std::string(key) + " must be a string");
        }
    }

    void Number(const toml::node& node, std::string_view key, int& out) {
        auto number = node.value_exact<int64_t>();
        // A refused number leaves `out` at 0, the mark of an entry without a number. 0 itself and
        // 1.0 are refused, and the upper limit makes the cast to int lossless.
        if (!number || *number < 1 || *number > 9999) {
            Problem(LineOf(node), std::string(key) + " must be a whole number from 1 to 9999");
            return;
        }
        out = static_cast<int>(*number);
    }

    void Texts(const toml::node& node, std::string_view key, pack::Texts& out, int& line) {
        // Set before the type check, so that texts found lacking later are reported at this key
        // even when its value is no table.
        line = LineOf(node);
        const toml::table* table = node.as_table();
        if (table == nullptr) {
            Problem(line, std::string(key) + " must be a table of texts by language, such as " +
                              std::string(key) + " = { en = \"...\", ko = \"...\", id = \"...\" }");
            return;
        }
        for (auto&& [code, text] : *table) {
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
        const toml::array* array = node.as_array();
        // An array that mixes tables with other values is refused whole, so as_table() below does
        // not return null for an element.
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
    card.line = LineOf(table);
    // A toml::table iterates in key order, not in the order of the file, so no branch may count on
    // another key having been read before it.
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

// The result points into kLanguages itself, which lets callers subtract kLanguages.data() to get
// the language's index. The comparison is exact: "EN" is not found.
const Language* FindLanguage(std::string_view code) {
    for (const Language& l : kLanguages)
        if (code == l.code) return &l;
    return nullptr;
}

// A language given as "" still wins over the manifest's. The reference belongs to the pack or the
// manifest and lives no longer than they do.
const std::string& Manifest::PackLanguage(const PackEntry& pack) const {
    return pack.language.Given() ? pack.language.value : language.value;
}

std::string Manifest::SourcePath(const std::string& name) const {
    // With `sources` "/m/pictures", "../cow.png" becomes "/m/cow.png". An absolute name replaces
    // `sources` altogether, as operator/ does for paths.
    return (fs::path(sources) / name).lexically_normal().string();
}

Manifest ReadManifest(const std::string& path, Problems& problems,
                      const std::string& sourcesOverride) {
    Manifest manifest;
    manifest.file = path;
    std::error_code error;
    const fs::path folder = fs::absolute(path, error).parent_path();
    manifest.sources = folder.string();
    if (!fs::is_regular_file(path, error)) {
        problems.Add(path, 0, "the manifest is not there or is not a file");
        return manifest;
    }
    toml::table root;
    try {
        root = toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        problems.Add(path, static_cast<int>(e.source().begin.line), std::string(e.description()));
        return manifest;
    }
    manifest.parsed = true;
    Reader r(path, problems);
    for (auto&& [name, node] : root) {
        const std::string_view key = name.str();
        if (key == "language") {
            r.String(node, key, manifest.language);
        } else if (key == "sources") {
            Located sources;
            r.String(node, key, sources);
            // A relative `sources` counts from the manifest's folder, not from the folder the
            // program was started in.
            if (sources.Given()) manifest.sources = (folder / sources.value).lexically_normal();
        } else if (key == "fit") {
            Located fit;
            r.String(node, key, fit);
            // A `fit` of the wrong type was reported by String and leaves this value empty and not
            // given, so it is not reported a second time.
            if (fit.value == "contain") {
                manifest.fit = Fit::Contain;
            } else if (fit.Given() && fit.value != "cover") {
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
    // Done last, so that it wins over the manifest's own `sources`. A relative override counts
    // from the current directory.
    if (!sourcesOverride.empty())
        manifest.sources = fs::absolute(sourcesOverride, error).lexically_normal().string();
    return manifest;
}

}  // namespace sc::pack
