// SPDX-License-Identifier: Apache-2.0
#include "engine/automation/PathResolver.h"

#include <cstdio>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/UIElement.h"

namespace sc {
namespace {

// Looks up a dotted path in the running scene and returns the value it ends at. Resolve first
// handles preferences and files, which go to the supplied sources; other paths are cut by Split
// and start at a UI element or a named root. From there each segment is looked up on the result of
// the one before: a declared field, then a NodeProperty, then a child node. An empty FieldValue
// means "not found" between these steps, and Resolve turns a final miss into a PathError that
// names the part already walked.
struct Segment {
    std::string name;
    int index = -1;  // -1: not indexed
};

std::vector<Segment> Split(std::string_view path) {
    std::vector<Segment> out;
    size_t start = 0;
    // The test is <= so that an empty path, or the nothing after a final dot, still makes a
    // segment and is refused below as empty: "a." gives "a" and then "".
    while (start <= path.size()) {
        size_t dot = path.find('.', start);
        if (dot == std::string_view::npos) dot = path.size();
        std::string_view part = path.substr(start, dot - start);
        Segment s;
        const size_t bracket = part.find('[');
        // A found bracket means the part is not empty, so back() is valid. A part with "[" but no
        // closing "]" at its end is kept whole as a name.
        if (bracket != std::string_view::npos && part.back() == ']') {
            s.name = std::string(part.substr(0, bracket));
            // For "cards[3]" the bracket is at 5 and the size is 8, so one character, "3", is
            // taken.
            const std::string idx(part.substr(bracket + 1, part.size() - bracket - 2));
            try {
                s.index = std::stoi(idx);
            } catch (const std::exception&) {
                throw PathError("bad index in '" + std::string(part) + "'");
            }
        } else {
            s.name = std::string(part);
        }
        if (s.name.empty()) throw PathError("empty segment in '" + std::string(path) + "'");
        out.push_back(std::move(s));
        start = dot + 1;
    }
    return out;
}

Node* ChildNamed(const Node& n, std::string_view name) {
    // Direct children come first, so a near node wins over a deeper one of the same name.
    for (const auto& c : n.Children()) {
        if (c->Name() == name) return c.get();
    }
    return n.FindDeep(name);
}

}  // namespace

std::string PathResolver::FormatColor(float r, float g, float b, float a) {
    char buf[96];
    // Three significant digits: a channel of 0.50196 is written as 0.502, so comparisons must use
    // the rounded form.
    std::snprintf(buf, sizeof buf, "%.3g,%.3g,%.3g,%.3g", r, g, b, a);
    return buf;
}

// An unknown name gives an empty value, which makes Resolve look for a child instead; a child
// named like a property, such as "text", is therefore not reachable by that name through its
// parent.
FieldValue PathResolver::NodeProperty(const Node& n, std::string_view name) {
    if (name == "text") return n.text ? FieldValue{n.text->GetText()} : FieldValue{std::string{}};
    // A node that is active but faded out by its groups, to 0.01 or less, counts as not visible.
    if (name == "visible") return FieldValue{n.ActiveInHierarchy() && n.GroupAlpha() > 0.01f};
    if (name == "active") return FieldValue{n.ActiveSelf()};
    if (name == "interactable") {
        if (n.button) return FieldValue{n.button->interactable};
        if (n.canvasGroup) return FieldValue{n.canvasGroup->interactable};
        return FieldValue{false};
    }
    if (name == "alpha") {
        // The group's alpha hides that of the node's own graphic: with a group at 0.5 and an image
        // at 1, "alpha" is 0.5 while "color" still ends in 1.
        if (n.canvasGroup) return FieldValue{static_cast<double>(n.canvasGroup->alpha)};
        if (n.image) return FieldValue{static_cast<double>(n.image->color.a)};
        if (n.text) return FieldValue{static_cast<double>(n.text->color.a)};
        if (n.rawImage) return FieldValue{static_cast<double>(n.rawImage->color.a)};
        return FieldValue{1.0};
    }
    if (name == "x") return FieldValue{static_cast<double>(n.LocalPosition().x)};
    if (name == "y") return FieldValue{static_cast<double>(n.LocalPosition().y)};
    if (name == "scale") return FieldValue{static_cast<double>(n.localScale.x)};
    if (name == "rotationY") return FieldValue{static_cast<double>(n.localEuler.y)};
    if (name == "width") return FieldValue{static_cast<double>(n.RectSize().x)};
    if (name == "height") return FieldValue{static_cast<double>(n.RectSize().y)};
    if (name == "color") {
        // White stands for a node that has no image, text or raw image.
        Color c = Color::White();
        if (n.image)
            c = n.image->color;
        else if (n.text)
            c = n.text->color;
        else if (n.rawImage)
            c = n.rawImage->color;
        return FieldValue{FormatColor(c.r, c.g, c.b, c.a)};
    }
    if (name == "sprite") {
        return FieldValue{n.image && n.image->sprite ? n.image->sprite->name : std::string{}};
    }
    if (name == "sortingOrder") {
        const Canvas* c = n.NearestCanvas();
        return FieldValue{static_cast<double>(c ? c->sortingOrder : 0)};
    }
    return {};
}

FieldValue PathResolver::Resolve(std::string_view path) const {
    // Handled before splitting because keys and file names may contain dots: "file.clips/cat.mp4"
    // asks for "clips/cat.mp4".
    if (path.starts_with("prefs.")) {
        if (!sources_.preference) throw PathError("no preference store");
        return sources_.preference(std::string(path.substr(6)));
    }
    if (path.starts_with("file.")) {
        if (!sources_.fileExists) throw PathError("no data folder");
        return FieldValue{sources_.fileExists(std::string(path.substr(5)))};
    }
    const auto segments = Split(path);
    FieldValue cur;
    size_t i = 0;
    // Split throws or returns at least one segment, so segments[0] exists. A "ui" path uses up two
    // segments before the walk, any other path one.
    if (segments[0].name == "ui") {
        if (segments.size() < 2) throw PathError("'ui' needs an element name");
        UIElement* e = runtime_.UI().Find(segments[1].name);
        if (!e) throw PathError("no UI element '" + segments[1].name + "'");
        cur = static_cast<const Reflectable*>(e);
        i = 2;
    } else {
        const Reflectable* root = runtime_.PathRoot(segments[0].name);
        if (!root) throw PathError("no component or root named '" + segments[0].name + "'");
        cur = root;
        i = 1;
    }
    std::string walked = segments[0].name;
    for (; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        FieldValue next;
        if (auto* obj = std::get_if<const Reflectable*>(&cur)) {
            if (!*obj) throw PathError("'" + walked + "' is empty");
            // A declared field takes precedence over a node property or child of the same name,
            // even when reading it gives nothing.
            if ((*obj)->HasField(s.name)) {
                next = s.index >= 0 ? (*obj)->GetIndexedField(s.name, s.index)
                                    : (*obj)->GetField(s.name);
                // Reported apart from an unknown field, because here the name exists and only the
                // index has no value.
                if (s.index >= 0 && std::holds_alternative<std::monostate>(next)) {
                    throw PathError("no '" + s.name + "[" + std::to_string(s.index) + "]' on '" +
                                    walked + "'");
                }
            } else if (Node* n = (*obj)->ReflectNode()) {
                next = NodeProperty(*n, s.name);
                if (std::holds_alternative<std::monostate>(next)) {
                    // Stored only when found: a null Node* would count as a value and get past the
                    // check after the branches.
                    if (Node* child = ChildNamed(*n, s.name)) next = child;
                }
            }
        } else if (auto* node = std::get_if<Node*>(&cur)) {
            if (!*node) throw PathError("'" + walked + "' is empty");
            next = NodeProperty(**node, s.name);
            if (std::holds_alternative<std::monostate>(next)) {
                if (Node* child = ChildNamed(**node, s.name)) next = child;
            }
        } else {
            throw PathError("'" + walked + "' is a value and has no field '" + s.name + "'");
        }
        // Catches misses from both branches above, including an unindexed field that gave nothing.
        if (std::holds_alternative<std::monostate>(next)) {
            throw PathError("no field or property '" + s.name + "' on '" + walked + "'");
        }
        cur = std::move(next);
        walked += "." + s.name;
    }
    return cur;
}

// Null means that the path led to a plain value or to an object without a node; a path that cannot
// be resolved still throws PathError.
Node* PathResolver::ResolveNode(std::string_view path) const {
    const FieldValue v = Resolve(path);
    if (auto* n = std::get_if<Node*>(&v)) return *n;
    if (auto* r = std::get_if<const Reflectable*>(&v)) return *r ? (*r)->ReflectNode() : nullptr;
    return nullptr;
}

std::string DescribeValue(const FieldValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return "nothing";
    if (auto* d = std::get_if<double>(&v)) {
        char buf[64];
        // Six significant digits without trailing zeros: 1.0 prints as 1, and 1234567 as
        // 1.23457e+06.
        std::snprintf(buf, sizeof buf, "%g", *d);
        return buf;
    }
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    // The quotes tell the string "true" from the boolean and make an empty string visible.
    if (auto* s = std::get_if<std::string>(&v)) return "\"" + *s + "\"";
    if (auto* n = std::get_if<Node*>(&v)) return *n ? "node " + (*n)->Name() : "no node";
    if (auto* r = std::get_if<const Reflectable*>(&v)) {
        if (!*r) return "null";
        Node* n = (*r)->ReflectNode();
        return n ? "object on " + n->Name() : "object";
    }
    return "?";
}

}  // namespace sc
