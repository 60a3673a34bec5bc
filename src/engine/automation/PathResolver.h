// SPDX-License-Identifier: Apache-2.0
#pragma once
// PathResolver: reads automation paths such as "SoundCardDeck.buttonPlay.interactable",
// "Deck.card[2].scoreLabel.text", "ui.LobbyMode.visible", "prefs.0_0_score" or "file.video_01.mp4".
//
// The first segment names a path root registered with the runtime (a component by its type name,
// or an alias), "ui" (a UI element by name), "prefs" or "file". Each further segment is a field of
// the object reached so far, then a node property (text, visible, active, interactable, alpha, x,
// y, color, sprite, sortingOrder, scale, rotationY, width, height), then a child node by name.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/reflect/Reflectable.h"

namespace sc {

class Runtime;

class PathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PathSources {
    std::function<FieldValue(const std::string& key)> preference;  // prefs.KEY
    std::function<bool(const std::string& name)> fileExists;       // file.NAME
};

class PathResolver {
public:
    PathResolver(Runtime& runtime, PathSources sources)
        : runtime_(runtime), sources_(std::move(sources)) {}

    // The value at `path`; throws PathError naming the segment that does not resolve.
    FieldValue Resolve(std::string_view path) const;
    // The node a path names (a node, or the node of a component); null when it names none.
    Node* ResolveNode(std::string_view path) const;

    // A node property, or monostate when `name` is not one.
    static FieldValue NodeProperty(const Node& node, std::string_view name);
    static std::string FormatColor(float r, float g, float b, float a);

private:
    Runtime& runtime_;
    PathSources sources_;
};

// Text form of a value for messages: numbers, true/false, "strings", node names.
std::string DescribeValue(const FieldValue& v);

}  // namespace sc
