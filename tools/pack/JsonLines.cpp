// SPDX-License-Identifier: Apache-2.0
#include "tools/pack/JsonLines.h"

namespace sc::pack {

// JSON text is assembled by hand so that line breaks fall only between the entries of top-level
// members. Value writes nested data on one line by recursion and leaves scalars and the quoting of
// keys to nlohmann's dump. Array and Members each append one finished part, and Text joins the
// parts in the order of those calls.
std::string JsonLines::Value(const nlohmann::json& value) {
    if (value.is_object()) {
        std::string text = "{";
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            text += (first ? "" : ", ") + nlohmann::json(key).dump() + ": " + Value(member);
            first = false;
        }
        return text + "}";
    }
    if (value.is_array()) {
        std::string text = "[";
        for (size_t i = 0; i < value.size(); ++i) text += (i ? ", " : "") + Value(value[i]);
        return text + "]";
    }
    return value.dump();
}

// Takes pairs instead of a json object because nlohmann's default object sorts its keys.
std::string JsonLines::Object(const Fields& fields) {
    std::string text = "{";
    for (size_t i = 0; i < fields.size(); ++i)
        text += (i ? ", " : "") + nlohmann::json(fields[i].first).dump() + ": " +
                Value(fields[i].second);
    return text + "}";
}

// The values go in verbatim, so each must already be JSON, for example from Value; a raw string
// would come out unquoted.
void JsonLines::Array(const std::string& key, const std::vector<std::string>& values) {
    std::string body;
    for (size_t i = 0; i < values.size(); ++i) body += (i ? ",\n  " : "  ") + values[i];
    parts_.push_back(nlohmann::json(key).dump() + ": [\n" + body + "\n ]");
}

// Only the names are quoted here. Repeated names are not detected and would be written twice.
void JsonLines::Members(const std::string& key,
                        const std::vector<std::pair<std::string, std::string>>& members) {
    std::string body;
    for (size_t i = 0; i < members.size(); ++i)
        body += (i ? ",\n  " : "  ") + nlohmann::json(members[i].first).dump() + ": " +
                members[i].second;
    parts_.push_back(nlohmann::json(key).dump() + ": {\n" + body + "\n }");
}

std::string JsonLines::Text() const {
    std::string text = "{\n ";
    for (size_t i = 0; i < parts_.size(); ++i) text += (i ? ",\n " : "") + parts_[i];
    return text + "\n}\n";
}

}  // namespace sc::pack
