// SPDX-License-Identifier: Apache-2.0
#pragma once
// Reflectable: named fields that the headless automation reads by path
// ("SoundCardDeck.currentSoundCard.scoreLabel.text"). A type exposes each field once, usually in
// its constructor; a getter is evaluated only when a script reads the path. Indexed fields
// ("Deck.card[2]") take the index as their argument.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace sc {

class Node;
class Reflectable;

// What a field reads as: nothing, a number, a flag, a text, a node, or another reflectable object.
using FieldValue =
    std::variant<std::monostate, double, bool, std::string, Node*, const Reflectable*>;

class Reflectable {
public:
    virtual ~Reflectable() = default;

    // The value of `name` (with `index` for indexed fields); monostate when there is no such field.
    FieldValue GetField(std::string_view name) const;
    FieldValue GetIndexedField(std::string_view name, int index) const;
    bool HasField(std::string_view name) const;
    std::vector<std::string> FieldNames() const;

    // The node this object lives on, if any. Paths ending in a node property (".visible", ".x") use
    // it.
    virtual Node* ReflectNode() const { return nullptr; }

protected:
    void Expose(std::string name, std::function<FieldValue()> getter);
    void ExposeIndexed(std::string name, std::function<FieldValue(int)> getter);

    // Convenience overloads for plain fields.
    void ExposeField(std::string name, const int* p) {
        Expose(std::move(name), [p] { return FieldValue{static_cast<double>(*p)}; });
    }
    void ExposeField(std::string name, const float* p) {
        Expose(std::move(name), [p] { return FieldValue{static_cast<double>(*p)}; });
    }
    void ExposeField(std::string name, const double* p) {
        Expose(std::move(name), [p] { return FieldValue{*p}; });
    }
    void ExposeField(std::string name, const bool* p) {
        Expose(std::move(name), [p] { return FieldValue{*p}; });
    }
    void ExposeField(std::string name, const std::string* p) {
        Expose(std::move(name), [p] { return FieldValue{*p}; });
    }
    void ExposeField(std::string name, Node* const* p) {
        Expose(std::move(name), [p] { return FieldValue{*p}; });
    }
    template <class T>
    requires(!std::is_same_v<T, Node>) && std::is_base_of_v<Reflectable, T> void ExposeField(
                                              std::string name, T* const* p) {
        Expose(std::move(name), [p] { return FieldValue{static_cast<const Reflectable*>(*p)}; });
    }

private:
    std::map<std::string, std::function<FieldValue()>, std::less<>> fields_;
    std::map<std::string, std::function<FieldValue(int)>, std::less<>> indexed_;
};

}  // namespace sc
