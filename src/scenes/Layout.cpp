// SPDX-License-Identifier: Apache-2.0
#include "scenes/Layout.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "core/LocalizedText.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteAtlas.h"

namespace sc {

// Turns a JSON layout file, with an optional variant file of changes, into checked entries and
// named resources, and builds scene nodes from them. Load reads the files; Parse merges the
// variant into the base JSON and lets Reader check and convert the result, so a mistake in a file
// shows up as a LayoutError naming file and entry before a node is made. Optional fields keep "not
// given" apart from a given value, and building leaves the node's own default where nothing was
// given. Build and Instantiate only read the entries, so they can run again and again. The lookups
// by name or path throw when there is no match.
struct Layout::Entry {
    std::string name;
    std::string path;  // "PlayerMode/Deck/buttonPlay" or "templates/Pack/image", for messages
    bool stretch = false;
    // `anchor` is not short for the min and max pair: it moves a node that is already placed to
    // another point of its parent (see AnchorAt), while the pair is copied as it stands.
    std::optional<Vec2> anchorMin, anchorMax, pivot, size, anchor;
    std::optional<Vec3> position;
    bool active = true;
    struct ImagePart {
        // Null when the entry names no sprite, and also when its atlas is not loaded.
        std::shared_ptr<const Sprite> sprite;
        std::optional<Color> color;
        std::optional<bool> raycastTarget;
        std::optional<SliceBorder> slice;
    };
    std::optional<ImagePart> image;
    std::optional<Color> rawImage;
    struct TextPart {
        std::string text;
        std::string key;
        std::optional<float> fontSize, outline;
        std::optional<Color> color, ink, outlineColor;
        std::optional<bool> bold;
    };
    std::optional<TextPart> text;
    // The sorting order. Having a value at all is what gives the node a canvas, so 0 still makes
    // one.
    std::optional<int> canvas;
    struct GroupPart {
        std::optional<float> alpha;
        std::optional<bool> interactable, blocksRaycasts;
    };
    std::optional<GroupPart> canvasGroup;
    std::optional<bool> button;  // its interactable flag
    bool slider = false;
    std::vector<std::unique_ptr<Entry>> children;
};

namespace {

using nlohmann::json;

// Reads one file's entries, naming the file and the entry in every problem.
class Reader {
public:
    // Keeps its own copy of the file names but only a reference to the context, which must outlive
    // the reader.
    Reader(std::string files, const LayoutContext& context)
        : files_(std::move(files)), context_(context) {}

    // Being noreturn, it lets the checks below go straight on to reading the value, with no else
    // branch.
    [[noreturn]] void Fail(const std::string& entry, const std::string& problem) const {
        throw LayoutError(files_ + ": " + entry + ": " + problem);
    }

    // Turns a misspelt property into an error: "postion" is reported instead of leaving the node
    // quietly unplaced. An empty key list accepts only an empty object.
    void Only(const json& object, const std::string& entry,
              std::initializer_list<const char*> keys) const {
        if (!object.is_object()) Fail(entry, "expected an object");
        for (const auto& item : object.items()) {
            bool known = false;
            for (const char* k : keys) known = known || item.key() == k;
            if (!known) Fail(entry, "unknown property \"" + item.key() + "\"");
        }
    }

    float Number(const json& v, const std::string& entry, const char* key) const {
        if (!v.is_number()) Fail(entry, std::string("\"") + key + "\" must be a number");
        return v.get<float>();
    }
    bool Flag(const json& v, const std::string& entry, const char* key) const {
        if (!v.is_boolean()) Fail(entry, std::string("\"") + key + "\" must be true or false");
        return v.get<bool>();
    }
    std::string Text(const json& v, const std::string& entry, const char* key) const {
        if (!v.is_string()) Fail(entry, std::string("\"") + key + "\" must be a string");
        return v.get<std::string>();
    }
    Vec2 Pair(const json& v, const std::string& entry, const char* key) const {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            Fail(entry, std::string("\"") + key + "\" must be two numbers");
        return {v[0].get<float>(), v[1].get<float>()};
    }
    // The third number is optional: [10, 20] gives the point (10, 20, 0).
    Vec3 Point(const json& v, const std::string& entry, const char* key) const {
        if (!v.is_array() || (v.size() != 2 && v.size() != 3))
            Fail(entry, std::string("\"") + key + "\" must be two or three numbers");
        for (const auto& n : v)
            if (!n.is_number()) Fail(entry, std::string("\"") + key + "\" must hold numbers");
        return {v[0].get<float>(), v[1].get<float>(), v.size() == 3 ? v[2].get<float>() : 0.0f};
    }
    // Without a fourth number the colour is opaque: [1, 0.5, 0] gives an alpha of 1. The range of
    // the numbers is not checked.
    Color ColorOf(const json& v, const std::string& entry, const char* key) const {
        if (!v.is_array() || (v.size() != 3 && v.size() != 4))
            Fail(entry, std::string("\"") + key + "\" must be [r, g, b] or [r, g, b, a]");
        for (const auto& n : v)
            if (!n.is_number()) Fail(entry, std::string("\"") + key + "\" must hold numbers");
        return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
                v.size() == 4 ? v[3].get<float>() : 1.0f};
    }

    // A nine-slice border: [left, bottom, right, top] as fractions of the sprite's size, each
    // side's pair together less than the whole.
    SliceBorder Slice(const json& v, const std::string& entry) const {
        const auto fail = [&] {
            Fail(entry,
                 "\"slice\" must be four fractions [left, bottom, right, top], from 0, each "
                 "opposite pair below 1");
        };
        // Has to come first, as the lines below read four elements by index.
        if (!v.is_array() || v.size() != 4) fail();
        for (const auto& n : v)
            if (!n.is_number() || n.get<float>() < 0) fail();
        const SliceBorder b{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
                            v[3].get<float>()};
        // Something must be left between opposite borders. [0.25, 0.1, 0.25, 0.1] leaves half the
        // width and passes; [0.5, 0, 0.5, 0] adds up to 1 across and is refused.
        if (b.left + b.right >= 1 || b.bottom + b.top >= 1) fail();
        return b;
    }

    // A sprite by name in the atlas `atlasName`; null when that atlas is not loaded.
    std::shared_ptr<const Sprite> SpriteOf(const std::string& name, const std::string& atlasName,
                                           const std::string& entry) const {
        // Checked before the atlas is fetched, so a wrong atlas name is reported even when no
        // atlas is loaded.
        if (atlasName != "UI" && atlasName != "Cards")
            Fail(entry, "unknown atlas \"" + atlasName + "\" (UI or Cards)");
        // The context may come without an atlas function; that counts as an atlas that is not
        // loaded. A sprite missing from a loaded atlas is an error instead.
        const SpriteAtlas* atlas = context_.atlas ? context_.atlas(atlasName) : nullptr;
        if (!atlas) return nullptr;
        auto sprite = atlas->GetSprite(name);
        if (!sprite) Fail(entry, "no sprite \"" + name + "\" in the " + atlasName + " atlas");
        return sprite;
    }
    // The sprite an object's "sprite" names, in its "atlas" (the interface atlas when it has none).
    std::shared_ptr<const Sprite> SpriteIn(const json& object, const std::string& entry) const {
        // Callers make sure that "sprite" is present: indexing a const json object with a key it
        // lacks is not allowed.
        return SpriteOf(Text(object["sprite"], entry, "sprite"),
                        object.contains("atlas") ? Text(object["atlas"], entry, "atlas") : "UI",
                        entry);
    }

    // Accepts the short form "name", which means the UI atlas, or an object with "sprite" and
    // perhaps "atlas". Named sprites and dropdown styles come through here; a node's image calls
    // SpriteIn itself, because its object holds other properties too.
    std::shared_ptr<const Sprite> SpriteRef(const json& v, const std::string& entry) const {
        if (v.is_string()) return SpriteOf(v.get<std::string>(), "UI", entry);
        Only(v, entry, {"sprite", "atlas"});
        if (!v.contains("sprite")) Fail(entry, "needs a \"sprite\"");
        return SpriteIn(v, entry);
    }

    // Converts one node object and, by recursion, its children. `paths` is shared by the whole
    // walk and collects each full path to catch duplicates. The name is checked before anything
    // else because the path, and with it the later messages, is made from it: "Deck" under
    // "PlayerMode" becomes "PlayerMode/Deck".
    std::unique_ptr<Layout::Entry> Node(const json& j, const std::string& parentPath,
                                        std::set<std::string>& paths) const {
        if (!j.is_object() || !j.contains("name") || !j["name"].is_string() ||
            j["name"].get<std::string>().empty())
            Fail(parentPath.empty() ? "nodes" : parentPath, "a node needs a \"name\"");
        auto e = std::make_unique<Layout::Entry>();
        e->name = j["name"].get<std::string>();
        e->path = parentPath.empty() ? e->name : parentPath + "/" + e->name;
        const std::string& at = e->path;
        // Nodes are looked up by path, and FindEntry follows the first match, so a twin under the
        // same parent could not be reached. The same name under different parents is fine.
        if (!paths.insert(at).second) Fail(at, "a second node of that name under one parent");
        Only(j, at,
             {"name", "stretch", "anchorMin", "anchorMax", "pivot", "size", "position", "anchor",
              "active", "image", "rawImage", "text", "canvas", "canvasGroup", "button", "slider",
              "children"});
        if (j.contains("stretch")) e->stretch = Flag(j["stretch"], at, "stretch");
        if (j.contains("anchorMin")) e->anchorMin = Pair(j["anchorMin"], at, "anchorMin");
        if (j.contains("anchorMax")) e->anchorMax = Pair(j["anchorMax"], at, "anchorMax");
        if (j.contains("pivot")) e->pivot = Pair(j["pivot"], at, "pivot");
        if (j.contains("size")) e->size = Pair(j["size"], at, "size");
        if (j.contains("position")) e->position = Point(j["position"], at, "position");
        if (j.contains("anchor")) e->anchor = Pair(j["anchor"], at, "anchor");
        if (j.contains("active")) e->active = Flag(j["active"], at, "active");
        if (j.contains("image")) {
            const json& p = j["image"];
            Only(p, at + ": image", {"sprite", "atlas", "color", "raycastTarget", "slice"});
            Layout::Entry::ImagePart image;
            if (p.contains("sprite")) image.sprite = SpriteIn(p, at);
            if (p.contains("color")) image.color = ColorOf(p["color"], at, "color");
            if (p.contains("raycastTarget"))
                image.raycastTarget = Flag(p["raycastTarget"], at, "raycastTarget");
            if (p.contains("slice")) image.slice = Slice(p["slice"], at);
            e->image = image;
        }
        if (j.contains("rawImage")) {
            const json& p = j["rawImage"];
            Only(p, at + ": rawImage", {"color"});
            e->rawImage = p.contains("color") ? ColorOf(p["color"], at, "color") : Color::White();
        }
        if (j.contains("text")) {
            const json& p = j["text"];
            Only(p, at + ": text",
                 {"text", "key", "fontSize", "color", "ink", "outline", "outlineColor", "bold"});
            Layout::Entry::TextPart text;
            if (p.contains("text")) text.text = Text(p["text"], at, "text");
            if (p.contains("key")) text.key = Text(p["key"], at, "key");
            if (p.contains("fontSize")) text.fontSize = Number(p["fontSize"], at, "fontSize");
            if (p.contains("outline")) text.outline = Number(p["outline"], at, "outline");
            if (p.contains("color")) text.color = ColorOf(p["color"], at, "color");
            if (p.contains("ink")) text.ink = ColorOf(p["ink"], at, "ink");
            if (p.contains("outlineColor"))
                text.outlineColor = ColorOf(p["outlineColor"], at, "outlineColor");
            if (p.contains("bold")) text.bold = Flag(p["bold"], at, "bold");
            // Checked while parsing because BuildEntry dereferences the localization pointer for a
            // keyed text without testing it.
            if (!text.key.empty() && !context_.localization)
                Fail(at, "a keyed text needs the localization service");
            e->text = text;
        }
        if (j.contains("canvas")) {
            const json& p = j["canvas"];
            Only(p, at + ": canvas", {"sortingOrder"});
            // The number is read as a float and cut to an integer, so 10.7 becomes 10. A canvas
            // without "sortingOrder" gets 0.
            e->canvas = p.contains("sortingOrder")
                            ? static_cast<int>(Number(p["sortingOrder"], at, "sortingOrder"))
                            : 0;
        }
        if (j.contains("canvasGroup")) {
            const json& p = j["canvasGroup"];
            Only(p, at + ": canvasGroup", {"alpha", "interactable", "blocksRaycasts"});
            Layout::Entry::GroupPart group;
            if (p.contains("alpha")) group.alpha = Number(p["alpha"], at, "alpha");
            if (p.contains("interactable"))
                group.interactable = Flag(p["interactable"], at, "interactable");
            if (p.contains("blocksRaycasts"))
                group.blocksRaycasts = Flag(p["blocksRaycasts"], at, "blocksRaycasts");
            e->canvasGroup = group;
        }
        if (j.contains("button")) {
            const json& p = j["button"];
            Only(p, at + ": button", {"interactable"});
            // An empty object still makes a button, one that can be pressed.
            e->button =
                p.contains("interactable") ? Flag(p["interactable"], at, "interactable") : true;
        }
        if (j.contains("slider")) {
            // A slider takes no properties, so the one accepted value is {}.
            Only(j["slider"], at + ": slider", {});
            e->slider = true;
        }
        if (j.contains("children")) {
            if (!j["children"].is_array()) Fail(at, "\"children\" must be an array");
            // Children keep the order of the file, and BuildEntry creates them in that order.
            for (const auto& child : j["children"]) e->children.push_back(Node(child, at, paths));
        }
        return e;
    }

private:
    std::string files_;
    const LayoutContext& context_;
};

// Turns the library's exception into a LayoutError that names the file, so a caller has one type
// to catch for bad syntax and bad content alike.
json ParseJson(const std::string& file, const std::string& text) {
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        throw LayoutError(file + ": not valid JSON: " + e.what());
    }
}

// The node object at `path` ("A/B/C" through "name"s and "children"), or null.
json* FindEntry(json& list, std::string_view path) {
    // "A/B/C" splits into the head "A" and the rest "B/C". Without a slash, find returns npos and
    // the head is the whole path.
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    // The variant is applied before Reader has checked the nodes, so this walk has to cope with
    // malformed ones: a list that is no array gives null, and entries without a name are skipped.
    if (!list.is_array()) return nullptr;
    for (json& node : list) {
        if (!node.is_object() || !node.contains("name") || node["name"] != head) continue;
        if (slash == std::string_view::npos) return &node;
        // Follows the first node of that name only; when the rest of the path is not below it, the
        // answer is null.
        return node.contains("children") ? FindEntry(node["children"], path.substr(slash + 1))
                                         : nullptr;
    }
    return nullptr;
}

// Objects are merged key by key, and other values, arrays included, replace what was there. A base
// "text" of {"fontSize": 40, "bold": true} changed by {"fontSize": 32} stays bold, while a
// "children" array in a change takes the place of the whole old list. A null is stored as a value
// and does not remove the property.
void Merge(json& into, const json& change) {
    for (const auto& item : change.items()) {
        if (item.value().is_object() && into.contains(item.key()) && into[item.key()].is_object()) {
            Merge(into[item.key()], item.value());
        } else {
            into[item.key()] = item.value();
        }
    }
}

// Applies a variant's changes to the base document.
void ApplyVariant(json& doc, const std::string& variantFile, const json& variant) {
    // Problems found here are blamed on the variant file, not on the base document.
    const auto fail = [&](const std::string& entry, const std::string& problem) {
        throw LayoutError(variantFile + ": " + entry + ": " + problem);
    };
    if (!variant.is_object() || !variant.contains("changes") || !variant["changes"].is_array())
        fail("changes", "expected an object with a \"changes\" array");
    // Changes are applied in the order of the file, so a later one sees, and can override, what an
    // earlier one did.
    for (size_t i = 0; i < variant["changes"].size(); ++i) {
        const json& change = variant["changes"][i];
        const std::string entry = "changes[" + std::to_string(i) + "]";
        if (!change.is_object() || !change.contains("node") || !change["node"].is_string())
            fail(entry, "needs a \"node\" path");
        const std::string path = change["node"].get<std::string>();
        json* target = nullptr;
        json wrapper;  // a template's node, as a one-entry list that FindEntry can walk
        std::string templateName;
        constexpr std::string_view kTemplates = "templates/";
        if (path.rfind(kTemplates, 0) == 0) {
            // For "templates/Pack/image" the rest is "Pack/image" and the template name is "Pack".
            // The rest keeps the template's name because FindEntry matches it against the node's
            // own "name".
            const std::string rest = path.substr(kTemplates.size());
            templateName = rest.substr(0, rest.find('/'));
            if (doc.contains("templates") && doc["templates"].contains(templateName)) {
                wrapper = json::array({doc["templates"][templateName]});
                target = FindEntry(wrapper, rest);
            }
        } else if (doc.contains("nodes")) {
            target = FindEntry(doc["nodes"], path);
        }
        // A change can only alter a node that exists; a path that leads nowhere is an error and
        // never adds a node.
        if (!target) fail(entry, "no node \"" + path + "\"");
        // "node" is the address of the change and not a property of the node; merged in, it would
        // be refused by Reader as unknown.
        json copy = change;
        copy.erase("node");
        Merge(*target, copy);
        // The wrapper holds a copy of the template, so the merged result has to be written back. A
        // target among the "nodes" points into the document itself and needs no such step.
        if (!templateName.empty()) doc["templates"][templateName] = wrapper[0];
    }
}

// The object `key` of `doc`, or an empty one.
const json& Section(const json& doc, const char* key) {
    // Static because the function returns a reference, which has to stay valid after the call. The
    // empty object lets the loops in Parse run zero times for a section that is absent.
    static const json kEmpty = json::object();
    const auto it = doc.find(key);
    return it == doc.end() ? kEmpty : *it;
}

// Reads the whole file in binary mode, so that line ends reach the parser as they are stored.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LayoutError(path + ": cannot open the layout file");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Pins a node placed on a reference-sized parent to the parent's point `anchor`.
void AnchorAt(Node& node, Vec2 anchor) {
    // The position is shifted back by as much as the anchor moves, so at the reference size the
    // node stays where it was. On a reference 1000 wide, a node at x 300 from anchor 0.5 sits at
    // 800; with the anchor at 1 its x becomes 300 - 0.5 * 1000 = -200, which is 800 again. On a
    // wider parent it then keeps its distance from the right edge.
    const Vec2 reference = Canvas{}.referenceResolution;
    // Copied before the next line overwrites it, as the shift needs the old anchor. Only anchorMin
    // is read, so the node must not have a stretched anchor.
    const Vec2 from = node.anchorMin;  // a point anchor
    node.anchorMin = node.anchorMax = anchor;
    node.anchoredPosition = node.anchoredPosition - Vec2{(anchor.x - from.x) * reference.x,
                                                         (anchor.y - from.y) * reference.y};
}

}  // namespace

// Defined here, where Entry is a complete type, because destroying the unique_ptrs to entries
// needs its definition.
Layout::~Layout() = default;

// The variant is optional: an empty path or a file that does not exist means the base layout
// alone. The base file has to be there, and a variant that exists but cannot be opened is an error
// as well.
std::shared_ptr<const Layout> Layout::Load(const std::string& path, const std::string& variantPath,
                                           LayoutContext context) {
    // With an error code, exists returns false on a failure instead of throwing, and the variant
    // is then left out.
    std::error_code ec;
    const bool variant = !variantPath.empty() && std::filesystem::exists(variantPath, ec);
    return Parse(path, ReadFile(path), variant ? variantPath : "",
                 variant ? ReadFile(variantPath) : "", std::move(context));
}

// Works in a fixed order: parse the base, check its top-level keys, merge the variant, then
// convert nodes, templates, sprites, colours and dropdowns. The first problem throws, so no
// half-read layout is ever returned. An empty `variantFile` means no variant, and its text is then
// ignored.
std::shared_ptr<const Layout> Layout::Parse(const std::string& file, const std::string& text,
                                            const std::string& variantFile,
                                            const std::string& variantText, LayoutContext context) {
    json doc = ParseJson(file, text);
    // Owned by a shared_ptr from the start, which is what lets users such as the deck's cell
    // template keep it through shared_from_this.
    std::shared_ptr<Layout> layout(new Layout());
    layout->files_ = file;
    // Must be in place before the readers are made, because they refer to the layout's own
    // context.
    layout->context_ = std::move(context);
    // Names the base file alone, so a wrong top-level key is not blamed on the variant, which has
    // not been merged yet.
    Reader base(file, layout->context_);
    base.Only(doc, "the file", {"nodes", "templates", "sprites", "colors", "dropdowns"});
    if (!variantFile.empty()) {
        // Merging happens on the raw JSON, so what a variant brings in passes the same checks as
        // the base.
        ApplyVariant(doc, variantFile, ParseJson(variantFile, variantText));
        layout->files_ = file + " with " + variantFile;
    }
    // A second reader, because files_ may have changed: from here on a problem can come from
    // either file, and messages name both.
    const Reader r(layout->files_, layout->context_);
    if (!doc.contains("nodes") || !doc["nodes"].is_array())
        r.Fail("nodes", "expected a \"nodes\" array");
    // A section may be left out, but one that is given has to be an object, since the loops below
    // use its keys as names.
    for (const char* section : {"templates", "sprites", "colors", "dropdowns"})
        if (!Section(doc, section).is_object()) r.Fail(section, "expected an object");
    // One set for the whole node list, so that two top-level nodes of the same name are caught
    // too.
    std::set<std::string> paths;
    for (const auto& node : doc["nodes"]) layout->nodes_.push_back(r.Node(node, "", paths));
    for (const auto& item : Section(doc, "templates").items()) {
        std::set<std::string> templatePaths;
        // "templates" as the parent path makes messages read like "templates/Pack/image", the same
        // form a variant uses to address a template's node.
        auto entry = r.Node(item.value(), "templates", templatePaths);
        // Instantiate looks a template up by its key, while the built node and a variant's path go
        // by its "name"; the two have to agree.
        if (entry->name != item.key())
            r.Fail(entry->path, "a template's node is named after its key");
        layout->templates_[item.key()] = std::move(entry);
    }
    for (const auto& item : Section(doc, "sprites").items())
        layout->sprites_[item.key()] = r.SpriteRef(item.value(), "sprites: " + item.key());
    for (const auto& item : Section(doc, "colors").items()) {
        const std::string entry = "colors: " + item.key();
        if (!item.value().is_array()) r.Fail(entry, "expected a list of colours");
        auto& list = layout->colors_[item.key()];
        for (const auto& c : item.value()) list.push_back(r.ColorOf(c, entry, "colour"));
    }
    for (const auto& item : Section(doc, "dropdowns").items()) {
        const std::string entry = "dropdowns: " + item.key();
        const json& d = item.value();
        r.Only(d, entry,
               {"captionSprite", "optionSprite", "textColor", "optionColor", "selectedColor",
                "fontSize", "optionHeight", "captionTextColor", "captionOutline",
                "captionOutlineColor"});
        // Starts from the default style, and the lines below overwrite only what the file gives.
        LayoutDropdown dropdown;
        DropdownStyle& style = dropdown.style;
        if (d.contains("captionSprite"))
            style.captionSprite = r.SpriteRef(d["captionSprite"], entry);
        if (d.contains("optionSprite")) style.optionSprite = r.SpriteRef(d["optionSprite"], entry);
        if (d.contains("textColor"))
            style.textColor = r.ColorOf(d["textColor"], entry, "textColor");
        if (d.contains("optionColor"))
            style.optionColor = r.ColorOf(d["optionColor"], entry, "optionColor");
        if (d.contains("selectedColor"))
            style.selectedColor = r.ColorOf(d["selectedColor"], entry, "selectedColor");
        if (d.contains("fontSize")) style.fontSize = r.Number(d["fontSize"], entry, "fontSize");
        if (d.contains("optionHeight"))
            style.optionHeight = r.Number(d["optionHeight"], entry, "optionHeight");
        if (d.contains("captionTextColor"))
            dropdown.captionTextColor = r.ColorOf(d["captionTextColor"], entry, "captionTextColor");
        if (d.contains("captionOutline"))
            dropdown.captionOutline = r.Number(d["captionOutline"], entry, "captionOutline");
        if (d.contains("captionOutlineColor"))
            dropdown.captionOutlineColor =
                r.ColorOf(d["captionOutlineColor"], entry, "captionOutlineColor");
        layout->dropdowns_[item.key()] = dropdown;
    }
    return layout;
}

// The counterpart of Reader's Fail for lookups made after parsing; files_ still says whether a
// variant was part of the layout.
void Layout::Fail(const std::string& entry, const std::string& problem) const {
    throw LayoutError(files_ + ": " + entry + ": " + problem);
}

// Creates the node for one entry under `parent`, then its components and its children. The order
// matters: the explicit anchors, pivot, size and position come after stretch, so they have the
// last word when an entry gives both.
Node& Layout::BuildEntry(const Entry& e, Node& parent) const {
    Node& n = parent.CreateChild(e.name);
    if (e.stretch) n.StretchToParent();
    if (e.anchorMin) n.anchorMin = *e.anchorMin;
    if (e.anchorMax) n.anchorMax = *e.anchorMax;
    if (e.pivot) n.pivot = *e.pivot;
    if (e.size) n.SetSize(e.size->x, e.size->y);
    if (e.position) n.SetLocalPosition(*e.position);
    // Comes after the anchors and the position, since it works out the new offset from both.
    if (e.anchor) AnchorAt(n, *e.anchor);
    if (e.image) {
        Image& image = n.AddImage();
        image.sprite = e.image->sprite;
        if (e.image->color) image.color = *e.image->color;
        if (e.image->raycastTarget) image.raycastTarget = *e.image->raycastTarget;
        if (e.image->slice) image.slice = *e.image->slice;
    }
    if (e.text) {
        Text& t = n.AddText();
        // Set even for a keyed text, so the node has its written text before LocalizedText is
        // added below.
        t.SetText(e.text->text);
        if (e.text->fontSize) t.fontSize = *e.text->fontSize;
        if (e.text->color) t.color = *e.text->color;
        if (e.text->ink) t.ink = *e.text->ink;
        if (e.text->outline) t.outline = *e.text->outline;
        if (e.text->outlineColor) t.outlineColor = *e.text->outlineColor;
        if (e.text->bold) t.bold = *e.text->bold;
        if (!e.text->key.empty())
            n.AddComponent<LocalizedText>(*context_.localization, e.text->key);
    }
    if (e.rawImage) n.AddRawImage().color = *e.rawImage;
    if (e.canvas) n.AddCanvas().sortingOrder = *e.canvas;
    if (e.canvasGroup) {
        CanvasGroup& g = n.AddCanvasGroup();
        if (e.canvasGroup->alpha) g.alpha = *e.canvasGroup->alpha;
        if (e.canvasGroup->interactable) g.interactable = *e.canvasGroup->interactable;
        if (e.canvasGroup->blocksRaycasts) g.blocksRaycasts = *e.canvasGroup->blocksRaycasts;
    }
    // The test asks whether the entry has a button at all, and the value is its interactable flag,
    // so a button given as not interactable is still added.
    if (e.button) n.AddButton().interactable = *e.button;
    if (e.slider) n.AddSlider();
    for (const auto& child : e.children) BuildEntry(*child, n);
    // Done last, once the components and the subtree are in place; an inactive entry is built in
    // full and only then switched off.
    if (!e.active) n.SetActive(false);
    return n;
}

// Adds the top-level nodes in file order. It does not look for nodes built before, so a second
// call on the same parent adds a second set.
void Layout::Build(Node& parent) const {
    for (const auto& e : nodes_) BuildEntry(*e, parent);
}

// Each call makes a new copy of the template and returns its top node. Paths inside the copy start
// below that node: the deck's card cells look for "image", not "SoundCard/image".
Node& Layout::Instantiate(std::string_view name, Node& parent) const {
    const auto it = templates_.find(name);
    if (it == templates_.end()) Fail("templates", "no template \"" + std::string(name) + "\"");
    return BuildEntry(*it->second, parent);
}

// The path is relative to `from`. A caller gets a valid reference or a LayoutError, so the screen
// builders need no null checks.
Node& Layout::Find(const Node& from, std::string_view path) const {
    Node* n = from.Find(path);
    if (!n) {
        // Named from the top of the built tree, as the file names it (the root canvas left out).
        std::string where(path);
        // Puts the ancestors' names in front until it reaches the node without a parent. A search
        // for "star9" from the star row is reported as "PlayerMode/StarContainer/row/star9".
        for (const Node* p = &from; p->Parent(); p = p->Parent()) where = p->Name() + "/" + where;
        Fail("nodes", "no node \"" + where + "\"");
    }
    return *n;
}

Node& Layout::OnClick(const Node& from, std::string_view path,
                      std::function<void()> onClick) const {
    Node& n = Find(from, path);
    // A node has a button only when its entry in the file says so; wiring a click to another node
    // is reported as a mistake in the layout.
    if (!n.button) Fail(std::string(path), "the node has no \"button\"");
    // Replaces a handler set earlier, so a button has one action at a time.
    n.button->onClick = std::move(onClick);
    return n;
}

// An unknown name throws, but a known one can still give null when its atlas was not loaded at
// parsing.
std::shared_ptr<const Sprite> Layout::SpriteNamed(std::string_view name) const {
    const auto it = sprites_.find(name);
    if (it == sprites_.end()) Fail("sprites", "no sprite named \"" + std::string(name) + "\"");
    return it->second;
}

// Returns a reference into the layout, valid while the layout lives. The list may be empty, since
// Parse accepts a name with no colours.
const std::vector<Color>& Layout::ColorsNamed(std::string_view name) const {
    const auto it = colors_.find(name);
    if (it == colors_.end()) Fail("colors", "no colours named \"" + std::string(name) + "\"");
    return it->second;
}

// Also a reference into the layout: copy the style to keep it longer than the layout itself.
const LayoutDropdown& Layout::DropdownNamed(std::string_view name) const {
    const auto it = dropdowns_.find(name);
    if (it == dropdowns_.end())
        Fail("dropdowns", "no dropdown style named \"" + std::string(name) + "\"");
    return it->second;
}

}  // namespace sc
