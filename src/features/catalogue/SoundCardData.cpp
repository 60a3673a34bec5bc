// SPDX-License-Identifier: Apache-2.0
#include "features/catalogue/SoundCardData.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace sc {

namespace {

using Json = nlohmann::json;

// Turns catalogue JSON into typed items and stops at the first problem found. LoadFromFile passes
// the file's text to FromJson, which checks the document's shape, converts each item through
// ReadInt and ReadString, and ends with Validate for the rules that span items. Problems are
// reported through Fail, which throws, so a caller never receives a partly filled catalogue.
std::string ItemName(size_t index, const Json* idValue) {
    std::string name = "m_Items[" + std::to_string(index) + "]";
    // The id is quoted only when it is an integer; an item with a missing or mistyped id is still
    // named by its index.
    if (idValue && idValue->is_number_integer()) name += " (id " + idValue->dump() + ")";
    return name;
}

// For items already parsed, for example "m_Items[4] (id 12)". The index is the position in the
// file, so callers that walk a sorted order must map back to it first.
std::string ItemName(const std::vector<SoundCardData::Item>& items, size_t index) {
    return "m_Items[" + std::to_string(index) + "] (id " + std::to_string(items[index].id) + ")";
}

// Because this never returns, callers can use a value right after its check without an else
// branch.
[[noreturn]] void Fail(std::string_view sourceName, const std::string& problem) {
    throw CatalogueError(std::string(sourceName) + ": " + problem);
}

int32_t ReadInt(const Json& item, const char* field, std::string_view sourceName,
                const std::string& itemName) {
    auto it = item.find(field);
    if (it == item.end()) Fail(sourceName, itemName + ": field \"" + field + "\" is missing");
    // The library stores integers as signed or unsigned 64-bit values, and each kind is compared
    // in its own type. Read as signed, 18446744073709551615 would turn into -1 and pass. A number
    // written as 3.0 is a float and is rejected.
    const bool inRange =
        it->is_number_integer() &&
        (it->is_number_unsigned()
             ? it->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
             : it->get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                   it->get<int64_t>() <= std::numeric_limits<int32_t>::max());
    if (!inRange) {
        // A number is shown by value, such as 1.5; anything else only by its type, which keeps a
        // long string or array out of the message.
        Fail(sourceName, itemName + ": field \"" + field + "\" must be a 32-bit integer, found " +
                             (it->is_number() ? it->dump() : std::string(it->type_name())));
    }
    return static_cast<int32_t>(it->get<int64_t>());
}

// There is no default: an empty string is accepted, but a missing field or a null is an error.
std::string ReadString(const Json& item, const char* field, std::string_view sourceName,
                       const std::string& itemName) {
    auto it = item.find(field);
    if (it == item.end()) Fail(sourceName, itemName + ": field \"" + field + "\" is missing");
    if (!it->is_string()) {
        Fail(sourceName,
             itemName + ": field \"" + field + "\" must be a string, found " + it->type_name());
    }
    return it->get<std::string>();
}

}  // namespace

SoundCardData SoundCardData::LoadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path, "cannot open the catalogue file");
    std::ostringstream buffer;
    // An empty file ends up as empty text, which FromJson then rejects as invalid JSON.
    buffer << in.rdbuf();
    if (in.bad()) Fail(path, "cannot read the catalogue file");
    return FromJson(buffer.str(), path);
}

SoundCardData SoundCardData::FromJson(std::string_view json, std::string_view sourceName) {
    Json root;
    try {
        root = Json::parse(json);
    } catch (const Json::exception& e) {
        // Syntax errors, and numbers that no double holds ("1e999"), which the library reports
        // as out of range rather than as a parse error.
        Fail(sourceName, std::string("not valid JSON: ") + e.what());
    }
    if (!root.is_object() || !root.contains("m_Items")) {
        Fail(sourceName, "no \"m_Items\" field at the top level");
    }
    // The check above guarantees that the key exists, so this lookup finds it and does not insert
    // a null.
    const Json& items = root["m_Items"];
    if (!items.is_array()) {
        Fail(sourceName, std::string("\"m_Items\" must be an array, found ") + items.type_name());
    }

    SoundCardData data;
    data.m_Items.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const Json& value = items[i];
        if (!value.is_object()) {
            Fail(sourceName,
                 ItemName(i, nullptr) + ": must be an object, found " + value.type_name());
        }
        // The id is looked up before it is validated so that an error in any field of the item can
        // quote it.
        auto idIt = value.find("id");
        const std::string name = ItemName(i, idIt == value.end() ? nullptr : &*idIt);
        Item item;
        item.id = ReadInt(value, "id", sourceName, name);
        item.pack = ReadInt(value, "pack", sourceName, name);
        item.no = ReadInt(value, "no", sourceName, name);
        item.title = ReadString(value, "title", sourceName, name);
        item.youtube_url = ReadString(value, "youtube_url", sourceName, name);
        item.word = ReadString(value, "word", sourceName, name);
        item.prefix = ReadString(value, "prefix", sourceName, name);
        data.m_Items.push_back(std::move(item));
    }
    // Runs once all items are converted, so a mistyped field in the last item is reported before a
    // gap between packs.
    data.Validate(sourceName);
    return data;
}

// Checks each item alone, then walks them sorted by pack and card number. Afterwards packs run
// from 1 without gaps, and so do the cards in each pack, which share one prefix. BuildCardModels
// depends on this: it derives a card's number from its position in the pack, not from the item's
// own number.
void SoundCardData::Validate(std::string_view sourceName) const {
    if (m_Items.empty()) Fail(sourceName, "\"m_Items\" holds no items");
    for (size_t i = 0; i < m_Items.size(); ++i) {
        if (m_Items[i].pack < 1) {
            Fail(sourceName, ItemName(m_Items, i) + ": pack number " +
                                 std::to_string(m_Items[i].pack) + " is below 1");
        }
        // The prefix is part of clip file names in the data folder and the bucket's folders.
        if (m_Items[i].prefix.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
            Fail(sourceName, ItemName(m_Items, i) + ": prefix \"" + m_Items[i].prefix +
                                 "\" holds a path separator; prefixes are parts of file names");
        }
    }

    // Item indices ordered by pack, then card number; equal card numbers keep authoring order.
    std::vector<size_t> order(m_Items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Indices are sorted rather than items, so m_Items keeps the file's order and messages can
    // name the position in the file.
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        const Item& x = m_Items[a];
        const Item& y = m_Items[b];
        return x.pack != y.pack ? x.pack < y.pack : x.no < y.no;
    });

    // The list is known not to be empty here, so a last element exists.
    const int32_t highest = m_Items[order.back()].pack;
    int32_t expectedPack = 1;
    for (size_t begin = 0; begin < order.size();) {
        const int32_t pack = m_Items[order[begin]].pack;
        // With packs 1, 1, 3 the first round takes both items of pack 1, and the second expects 2
        // but meets 3, so pack 2 is reported as having no items.
        if (pack != expectedPack) {
            Fail(sourceName, "pack " + std::to_string(expectedPack) +
                                 " has no items (pack numbers must run from 1 to " +
                                 std::to_string(highest) + " without gaps)");
        }
        size_t end = begin;
        while (end < order.size() && m_Items[order[end]].pack == pack) ++end;

        const Item& first = m_Items[order[begin]];
        for (size_t k = begin; k < end; ++k) {
            const Item& item = m_Items[order[k]];
            // The sorted position within the pack gives the number due: the third item must be
            // card 3.
            const int64_t expectedNo = static_cast<int64_t>(k - begin) + 1;
            const std::string where =
                ItemName(m_Items, order[k]) + ": pack " + std::to_string(pack) + " ";
            if (item.no != expectedNo) {
                // Cards 1, 2, 2 fail here, as the third repeats its neighbour, while 1, 2, 4 fall
                // through to the missing card 3. Testing k > begin first keeps the comparison
                // inside the pack and avoids reading before the start of the list.
                if (k > begin && item.no == m_Items[order[k - 1]].no) {
                    Fail(sourceName,
                         where + "has card number " + std::to_string(item.no) + " more than once");
                }
                if (item.no < 1) {
                    Fail(sourceName, where + "has card number " + std::to_string(item.no) +
                                         ", card numbers start at 1");
                }
                Fail(sourceName, where + "has no card " + std::to_string(expectedNo) +
                                     " (next is card " + std::to_string(item.no) +
                                     "), card numbers must run 1, 2, 3 ...");
            }
            // The number check has passed by now, so the first item of the pack is card 1, as the
            // message says.
            if (item.prefix != first.prefix) {
                Fail(sourceName, where + "has prefix \"" + item.prefix + "\" but card 1 has \"" +
                                     first.prefix + "\"");
            }
        }
        // Jumps to the next pack's first item, so the items are walked pack by pack without
        // another search.
        begin = end;
        ++expectedPack;
    }
}

}  // namespace sc
