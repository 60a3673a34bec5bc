// SPDX-License-Identifier: Apache-2.0
// The pack builder's manifest (TOML) on arbitrary text. Reading reports what it cannot read as
// problems and keeps the rest (what the values mean is the builder's to check): every problem
// says what is wrong at a line the file has, a file that does not read as TOML is a problem,
// and every pack, card and value kept comes from a line of the file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "tools/pack/Manifest.h"

namespace {

int lines = 0;

void CheckLine(int line, bool given, const char* what) {
    if (line < (given ? 1 : 0) || line > lines)
        sc::fuzz::Broken(std::string(what) + " at line " + std::to_string(line) + " of " +
                         std::to_string(lines));
}

void CheckValue(const sc::pack::Located& value, const char* what) {
    CheckLine(value.line, value.Given(), what);
}

void CheckTexts(const sc::pack::Texts& texts, const char* what) {
    for (const auto& [code, text] : texts) CheckLine(text.line, true, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = (sc::fuzz::ScratchDir() / "packs.toml").string();
    sc::fuzz::WriteFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    sc::pack::Problems problems;
    const sc::pack::Manifest manifest = sc::pack::ReadManifest(file, problems);
    lines = 1;
    for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
    for (const sc::pack::Problem& problem : problems.Sorted()) {
        if (problem.message.empty()) sc::fuzz::Broken("a problem without a message");
        CheckLine(problem.line, false, "a problem");
    }
    if (!manifest.parsed && problems.Empty()) sc::fuzz::Broken("unread, and no problem said");
    CheckValue(manifest.language, "the language");
    for (const sc::pack::PackEntry& pack : manifest.packs) {
        CheckLine(pack.line, true, "a pack");
        for (const sc::pack::Located* value :
             {&pack.prefix, &pack.language, &pack.picture, &pack.background})
            CheckValue(*value, "a pack's value");
        CheckTexts(pack.title, "a title");
        for (const sc::pack::CardEntry& card : pack.cards) {
            CheckLine(card.line, true, "a card");
            for (const sc::pack::Located* value :
                 {&card.front, &card.back, &card.clip, &card.sound})
                CheckValue(*value, "a card's value");
            CheckTexts(card.word, "a word");
        }
    }
    return 0;
}
