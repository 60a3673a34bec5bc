// SPDX-License-Identifier: Apache-2.0
#pragma once
// JsonLines: the content's JSON layout, small and easy to diff: one entry of each top-level array
// or object a line, entries written with ", " and ": " between their parts.
//   {
//    "pages": [
//     "Cards_0.png"
//    ],
//    "sprites": {
//     "card_pack1": {"page": 0, "x": 2, "y": 2, "w": 440, "h": 560}
//    }
//   }

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace sc::pack {

class JsonLines {
public:
    using Fields = std::vector<std::pair<std::string, nlohmann::json>>;

    // One value on one line (objects and arrays inside it included).
    static std::string Value(const nlohmann::json& value);
    // A flat object of `fields` in their order.
    static std::string Object(const Fields& fields);

    // A top-level member holding an array of already written values.
    void Array(const std::string& key, const std::vector<std::string>& values);
    // A top-level member holding an object of already written values, by key.
    void Members(const std::string& key,
                 const std::vector<std::pair<std::string, std::string>>& members);
    std::string Text() const;

private:
    std::vector<std::string> parts_;
};

}  // namespace sc::pack
