// SPDX-License-Identifier: Apache-2.0
#include "engine/reflect/Reflectable.h"

namespace sc {

// Searches the plain fields alone, so an indexed field's name gives monostate here, just like an
// unknown one.
FieldValue Reflectable::GetField(std::string_view name) const {
    auto it = fields_.find(name);
    return it == fields_.end() ? FieldValue{} : it->second();
}

// The index reaches the getter unchecked, so each getter must handle its own range.
FieldValue Reflectable::GetIndexedField(std::string_view name, int index) const {
    auto it = indexed_.find(name);
    return it == indexed_.end() ? FieldValue{} : it->second(index);
}

bool Reflectable::HasField(std::string_view name) const {
    return fields_.count(name) > 0 || indexed_.count(name) > 0;
}

// Sorted plain names come first, then sorted indexed ones: an indexed "card" is listed as
// "card[]".
std::vector<std::string> Reflectable::FieldNames() const {
    std::vector<std::string> names;
    for (const auto& [k, v] : fields_) names.push_back(k);
    for (const auto& [k, v] : indexed_) names.push_back(k + "[]");
    return names;
}

// Exposing a name again replaces its getter.
void Reflectable::Expose(std::string name, std::function<FieldValue()> getter) {
    fields_[std::move(name)] = std::move(getter);
}

void Reflectable::ExposeIndexed(std::string name, std::function<FieldValue(int)> getter) {
    indexed_[std::move(name)] = std::move(getter);
}

}  // namespace sc
