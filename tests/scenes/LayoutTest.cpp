// SPDX-License-Identifier: Apache-2.0
// Screens described in data: a layout file builds the nodes it names, a tablet variant changes
// entries of it, and a broken file is one error naming the file and the entry.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "host/AppHost.h"
#include "scenes/Layout.h"
#include "support/HeadlessApp.h"
#include "support/LinkedContent.h"
#include "support/TempDir.h"

namespace sc::test {
namespace {

namespace fs = std::filesystem;

// Checks how layout files are read, built and altered by a variant. Layout::Parse takes names and
// texts, so the short examples need no files on disk; Build then creates the nodes under a root,
// Find reaches them by path and Instantiate makes copies of templates. The choice of the tablet
// layout is checked on a HeadlessApp at several window sizes, and the shipped files on an AppHost
// that runs on a changed copy of the content. Faults arrive as LayoutError, compared in full for
// the short texts and in part for the shipped files.
constexpr const char* kScreen = R"({
  "nodes": [
    {"name": "Screen", "stretch": true, "canvas": {"sortingOrder": 22},
     "canvasGroup": {"alpha": 0, "blocksRaycasts": false}, "children": [
      {"name": "buttonLeft", "size": [150, 150], "position": [-820, 10], "anchor": [0, 0.5],
       "image": {"color": [1, 0.5, 0.25]}, "button": {"interactable": false}},
      {"name": "label", "size": [400, 120], "position": [0, -420],
       "text": {"text": "Hello", "fontSize": 64, "outline": 8, "outlineColor": [0, 0.2, 0.1]}},
      {"name": "panel", "size": [900, 500], "image": {"slice": [0.1, 0.15, 0.1, 0.25]}},
      {"name": "hidden", "active": false}
    ]}
  ],
  "templates": {"Cell": {"name": "Cell", "size": [529, 600], "children": [{"name": "image"}]}},
  "colors": {"bars": [[1, 0, 0, 1], [0, 1, 0]]}
})";

TEST(Layout, BuildsTheNodesTheFileNamesWithTheirPartsAndPinnedPositions) {
    Runtime rt;
    Node& root = rt.CreateRoot("Canvas");
    root.AddCanvas();
    // The two empty strings mean that there is no variant. The braces pass no services, which is
    // why the label in kScreen uses plain text: a keyed text would be an error without the
    // localization service.
    const auto layout = Layout::Parse("screen.json", kScreen, "", "", {});
    layout->Build(root);

    // Paths start below the node that is passed in, so this one is relative to the root and those
    // further down are relative to Screen.
    Node& screen = layout->Find(root, "Screen");
    EXPECT_EQ(screen.canvas->sortingOrder, 22);
    EXPECT_EQ(screen.canvasGroup->alpha, 0);
    EXPECT_FALSE(screen.canvasGroup->blocksRaycasts);
    // The file does not mention interactable, so this is the default that a canvas group keeps
    // when only its other values are given.
    EXPECT_TRUE(screen.canvasGroup->interactable);

    // Placed at (-820, 10) from the centre of the reference layout, then measured from the left
    // edge's middle: 140 units in from it.
    Node& left = layout->Find(screen, "buttonLeft");
    // A single anchor pair in the file sets both the minimum and the maximum, which pins the node
    // to one point instead of stretching it.
    EXPECT_EQ(left.anchorMin, (Vec2{0, 0.5f}));
    EXPECT_EQ(left.anchorMax, (Vec2{0, 0.5f}));
    // Half the reference width is 960, so x becomes -820 + 960 = 140. The anchor is at half the
    // height, the same as the centre, so y stays 10.
    EXPECT_EQ(left.anchoredPosition, (Vec2{140, 10}));
    // The file gives three numbers for this colour; the missing alpha becomes 1.
    EXPECT_EQ(left.image->color, (Color{1, 0.5f, 0.25f, 1}));
    EXPECT_FALSE(left.button->interactable);

    Node& label = layout->Find(screen, "label");
    EXPECT_EQ(label.text->GetText(), "Hello");
    EXPECT_EQ(label.text->fontSize, 64);
    EXPECT_EQ(label.text->outline, 8);
    EXPECT_EQ(label.text->outlineColor, (Color{0, 0.2f, 0.1f, 1}));
    // A part that the file does not name is not created, so code using such a node must expect a
    // null pointer.
    EXPECT_EQ(label.image, nullptr);
    EXPECT_EQ(layout->Find(screen, "panel").image->slice, (SliceBorder{0.1f, 0.15f, 0.1f, 0.25f}));
    // An inactive node is still built and Find still returns it; only its active flag differs.
    EXPECT_FALSE(layout->Find(screen, "hidden").ActiveSelf());

    bool clicked = false;
    // OnClick returns the node, so its handler can be called at once. The call goes straight to
    // the function and not through input, which is why it works although this button is not
    // interactable.
    layout->OnClick(screen, "buttonLeft", [&clicked] { clicked = true; }).button->onClick();
    EXPECT_TRUE(clicked);

    // Build makes the entries under "nodes"; a template becomes a node only when a copy is asked
    // for here.
    Node& cell = layout->Instantiate("Cell", root);
    EXPECT_EQ(cell.sizeDelta, (Vec2{529, 600}));
    // Here "image" is the name of a child node, not an image part.
    EXPECT_NE(cell.Find("image"), nullptr);
    EXPECT_EQ(layout->ColorsNamed("bars").size(), 2u);
    EXPECT_EQ(layout->ColorsNamed("bars")[1], (Color{0, 1, 0, 1}));
}

TEST(Layout, TabletVariantChangesOnlyTheEntriesItNames) {
    const auto layout = Layout::Parse("screen.json", kScreen, "tablet/screen.json", R"({
      "changes": [
        {"node": "Screen/label", "size": [500, 150], "text": {"fontSize": 80}},
        {"node": "templates/Cell/image", "size": [440, 560]}
      ]})",
                                      {});
    // Both names are joined in the same form that opens the error messages when a variant is in
    // use.
    EXPECT_EQ(layout->Files(), "screen.json with tablet/screen.json");
    Runtime rt;
    Node& root = rt.CreateRoot("Canvas");
    root.AddCanvas();
    layout->Build(root);
    Node& label = layout->Find(root, "Screen/label");
    EXPECT_EQ(label.sizeDelta, (Vec2{500, 150}));
    // Parts are merged property by property: the change gives only fontSize, so the label must not
    // lose its text or outline.
    EXPECT_EQ(label.text->fontSize, 80);
    // The part's other values are the base file's.
    EXPECT_EQ(label.text->GetText(), "Hello");
    EXPECT_EQ(label.text->outline, 8);
    EXPECT_EQ(layout->Find(root, "Screen/buttonLeft").sizeDelta, (Vec2{150, 150}));
    // The change was made to the template, under the "templates/" prefix, so it shows up in the
    // copies made from it.
    EXPECT_EQ(layout->Instantiate("Cell", root).Find("image")->sizeDelta, (Vec2{440, 560}));
}

// Screens nearer 4:3 than 16:9 start with the tablet layout; 16:10 and wider keep the base one.
TEST(Layout, TabletLayoutIsChosenByTheScreensAspectRatioAtStartUp) {
    struct Case {
        int width, height;
        float startWidth;  // the pack screen's start button
    };
    // The ratios are about 1.78, 1.6, 1.33 and 1.25. 1.6 is 0.18 away from 16:9 but 0.27 away from
    // 4:3, so 1920x1200 keeps the base layout, while the last two get the tablet one.
    for (const Case c : {Case{1920, 1080, 440}, Case{1920, 1200, 440}, Case{1440, 1080, 540},
                         Case{1280, 1024, 540}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        HeadlessAppOptions options;
        options.width = c.width;
        options.height = c.height;
        // The layout is chosen during start-up, so the size has to be in the options before the
        // app is constructed.
        HeadlessApp app(options);
        // std::to_string writes a float with six decimals, such as 440.000000, so the comparison
        // has to be made on numbers and not on text.
        EXPECT_TRUE(app.Holds("PackSelector.buttonStart.width == " + std::to_string(c.startWidth)));
    }
}

// A file (and variant) that cannot be read as a layout is one error naming the file and the entry.
TEST(Layout, BadFileIsOneErrorNamingTheFileAndTheEntry) {
    struct Case {
        const char* what;
        const char* text;
        const char* variant;  // "" for none
        const char* message;
    };
    // Each message gives the file, then the place, then the problem. A place is a path such as
    // A/b, or the name of a section when the faulty entry has no usable name of its own.
    const Case cases[] = {
        {"a node without a name", R"({"nodes": [{"size": [1, 1]}]})", "",
         "screen.json: nodes: a node needs a \"name\""},
        {"a child without a name", R"({"nodes": [{"name": "A", "children": [{}]}]})", "",
         "screen.json: A: a node needs a \"name\""},
        {"two nodes of one name under one parent",
         R"({"nodes": [{"name": "A", "children": [{"name": "b"}, {"name": "b"}]}]})", "",
         "screen.json: A/b: a second node of that name under one parent"},
        {"a value of the wrong type", R"({"nodes": [{"name": "A", "size": [1]}]})", "",
         "screen.json: A: \"size\" must be two numbers"},
        {"an unknown part property",
         R"({"nodes": [{"name": "A", "image": {"colour": [1, 1, 1]}}]})", "",
         "screen.json: A: image: unknown property \"colour\""},
        {"a slice whose sides meet",
         R"({"nodes": [{"name": "A", "image": {"slice": [0.5, 0, 0.5, 0]}}]})", "",
         "screen.json: A: \"slice\" must be four fractions [left, bottom, right, top], from 0, "
         "each opposite pair below 1"},
        {"an unknown atlas",
         R"({"nodes": [{"name": "A", "image": {"sprite": "x", "atlas": "Icons"}}]})", "",
         "screen.json: A: unknown atlas \"Icons\" (UI or Cards)"},
        {"a keyed text without the localization service",
         R"({"nodes": [{"name": "A", "text": {"key": "Quit.Title"}}]})", "",
         "screen.json: A: a keyed text needs the localization service"},
        {"an unknown section", R"({"nodes": [], "screens": []})", "",
         "screen.json: the file: unknown property \"screens\""},
        {"no nodes", R"({"templates": {}})", "", "screen.json: nodes: expected a \"nodes\" array"},
        {"a template named other than its key",
         R"({"nodes": [], "templates": {"Cell": {"name": "Row"}}})", "",
         "screen.json: templates/Row: a template's node is named after its key"},
        {"a variant without changes", R"({"nodes": [{"name": "A"}]})", R"({"change": []})",
         "tablet.json: changes: expected an object with a \"changes\" array"},
        {"a variant's bad value, named with both files", R"({"nodes": [{"name": "A"}]})",
         R"({"changes": [{"node": "A", "size": "big"}]})",
         "screen.json with tablet.json: A: \"size\" must be two numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty variant text must go with an empty variant name, the pair that means no
        // variant. Testing the first character is enough, because an empty C string begins with
        // its terminator.
        const std::string variantFile = *c.variant ? "tablet.json" : "";
        try {
            Layout::Parse("screen.json", c.text, variantFile, c.variant, {});
            // Reached only when Parse returns normally. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "the layout was read";
        } catch (const LayoutError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Changes the first match only, so the text to look for must be specific enough to hit the
// intended entry first. When it is not found, the assertion leaves just this function, and the
// caller goes on with the text unchanged but the test failed.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << "the shipped layout changed; pick another entry: " << from;
    text.replace(at, from.size(), to);
}

// The shipped layouts broken one entry at a time: the main scene does not build, with one error
// that names the file and the entry.
TEST(Layout, ShippedLayoutWithAMissingSpriteOrNodeIsOneErrorNamingTheFileAndTheEntry) {
    struct Case {
        const char* what;
        const char* file;  // under Layouts/
        std::function<void(std::string&)> breakIt;
        const char* message;  // after the file's path
        // Defaults for the cases that break a base file. A case that breaks a tablet file must
        // give a 4:3 size itself, or that file would not be used.
        int width = 1920;
        int height = 1080;
    };
    const Case cases[] = {
        {"a sprite the interface atlas lacks", "deck.json",
         [](std::string& t) { Replace(t, "\"button_play\"", "\"button_plya\""); },
         ": PlayerMode/Deck/buttonPlay: no sprite \"button_plya\" in the UI atlas"},
        {"a sprite the card atlas lacks", "lobby.json",
         [](std::string& t) { Replace(t, "\"soundcard_bg_pack1\"", "\"soundcard_bg_pack0\""); },
         ": LobbyMode/backgroundImage: no sprite \"soundcard_bg_pack0\" in the Cards atlas"},
        {"a node the wiring needs", "deck.json",
         [](std::string& t) { Replace(t, "\"name\": \"buttonSing\"", "\"name\": \"buttonSong\""); },
         ": nodes: no node \"PlayerMode/Deck/buttonSing\""},
        {"a named sprite a component needs", "dialogs.json",
         [](std::string& t) { Replace(t, "\"toyKorean\"", "\"toyKo\""); },
         ": sprites: no sprite named \"toyKorean\""},
        {"a misspelt property", "dialogs.json",
         [](std::string& t) { Replace(t, "\"position\": [400, 230]", "\"positon\": [400, 230]"); },
         ": PremiumPopup/buttonClose: unknown property \"positon\""},
        {"not JSON", "lobby.json", [](std::string& t) { t.resize(t.size() / 2); },
         ": not valid JSON"},
        {"a tablet change of a node that is not there", "tablet/deck.json",
         [](std::string& t) { Replace(t, "PlayerMode/Deck/buttonFlip", "PlayerMode/buttonFlip"); },
         ": changes[0]: no node \"PlayerMode/buttonFlip\"", 1440, 1080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("layout");
        const LinkedContent content(dir.Path() / "content");
        const std::string file = std::string("Layouts/") + c.file;
        std::string text = content.Read(file);
        c.breakIt(text);
        // The damaged text has to be in place before the scene is loaded below, where the error is
        // expected.
        content.Write(file, text);

        Settings s;
        s.headless = true;
        s.contentDir = content.Root().string();
        s.dataDir = dir.Path() / "data";
        s.lang = "en";
        s.logLevel = "off";
        s.windowWidth = c.width;
        s.windowHeight = c.height;
        AppHost app(s);
        try {
            app.LoadScene("MainScene");
            ADD_FAILURE() << "the main scene was built";
        } catch (const LayoutError& e) {
            // With a start position of 0, rfind can match only at the very beginning, so this asks
            // that the message starts with the path of the broken file. For the tablet case that
            // is the variant's own path.
            EXPECT_EQ(std::string(e.what()).rfind((content.Root() / file).string(), 0), 0u)
                << e.what();
            // Only containment is asked for, because the path comes first and more detail may
            // follow, for example after "not valid JSON".
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace sc::test
