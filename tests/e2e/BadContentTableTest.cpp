// SPDX-License-Identifier: Apache-2.0
// Bad content end to end: one table of damaged files, settings and downloads, each run through the
// real binary (headless, with a script). Every row must end in exactly one output line naming the
// file or setting at fault and saying what is wrong, and the app must go on wherever the rest can
// still work: the script (open a pack, and for clips dock a card and play it) passes, exit 0. A
// catalogue that cannot be read stops start-up instead, with exit code 1.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/LinkedContent.h"
#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace sc::test {
namespace {

namespace fs = std::filesystem;

// The generated content, linked entry by entry; a row copies only the folder it damages.
class Content : public LinkedContent {
public:
    explicit Content(const TempDir& dir)
        : LinkedContent(dir.Path() / "content"), data_(dir.Path() / "data") {
        fs::create_directories(data_);
    }
    const fs::path& Data() const { return data_; }

private:
    fs::path data_;
};

constexpr const char* kOpenPack = R"(
wait-until log ~ "Scene loaded: MainScene" 10
wait 0.5
tap PackSelector.buttonStart
wait 1
expect ui.PlayerMode.visible == true
)";
// Dock the first card and ask for its clip: whatever happens, the deck stays usable.
constexpr const char* kTapPlay = R"(
drag Deck.card[0] 0 -260 0.5
wait 1
expect SoundCardDeck.isDocked == true
tap SoundCardDeck.buttonPlay
wait 2
expect SoundCardDeck.isDocked == true
)";
// A damaged local copy is fetched again from the (good) bucket, and the clip plays.
constexpr const char* kClipPlaysAfterAll = R"(
drag Deck.card[0] 0 -260 0.5
wait 1
expect SoundCardDeck.isDocked == true
tap SoundCardDeck.buttonPlay
wait-until log ~ "Video should play" 8
expect SoundCardDeck.isDocked == true
)";

struct Row {
    using Damage = std::function<std::vector<std::string>(const Content&, const TempDir&)>;
    Row(const char* name, Damage damage, std::string named, std::string problem, int exitCode = 0,
        std::string script = "")
        : name(name),
          damage(std::move(damage)),
          named(std::move(named)),
          problem(std::move(problem)),
          exitCode(exitCode),
          script(std::move(script)) {}

    const char* name;
    Damage damage;        // damages the content or data; returns extra command-line arguments
    std::string named;    // what the one message names (a file name or a setting)
    std::string problem;  // and what it says
    int exitCode;
    std::string script;  // what the run does after opening a pack
};
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"damaged atlas page",
         [](const Content& c, const TempDir&) {
             std::string png = c.Read("Images/Cards_0.png");
             c.Write("Images/Cards_0.png", png.substr(0, 64));  // the header, then nothing
             return std::vector<std::string>{};
         },
         "Cards_0.png", "Atlas page not loaded"},
        {"sprite rectangle outside its page",
         [](const Content& c, const TempDir&) {
             auto doc = nlohmann::json::parse(c.Read("Images/Cards.json"));
             doc["sprites"].begin().value()["w"] = 100000;
             c.Write("Images/Cards.json", doc.dump());
             return std::vector<std::string>{};
         },
         "Cards.json", "lies outside page"},
        {"atlas page outside the content folder",
         [](const Content& c, const TempDir&) {
             c.Replace("Images/Cards.json", "\"Cards_0.png\"", "\"../../outside.png\"");
             return std::vector<std::string>{};
         },
         "Cards.json", "lies outside the atlas's folder"},
        {"catalogue with a pack missing",
         [](const Content& c, const TempDir&) {
             auto doc = nlohmann::json::parse(c.Read("Catalogue.json"));
             auto& items = doc["m_Items"];
             for (auto it = items.begin(); it != items.end();)
                 it = (*it)["pack"] == 2 ? items.erase(it) : it + 1;
             c.Write("Catalogue.json", doc.dump());
             return std::vector<std::string>{};
         },
         "Catalogue.json", "pack 2 has no items", 1},
        {"catalogue number beyond range",
         [](const Content& c, const TempDir&) {
             c.Replace("Catalogue.json", "\"id\": 1,", "\"id\": 1e999,");
             return std::vector<std::string>{};
         },
         "Catalogue.json", "not valid JSON", 1},
        {"catalogue id beyond 32 bits",
         [](const Content& c, const TempDir&) {
             c.Replace("Catalogue.json", "\"id\": 1,", "\"id\": 4294967296,");
             return std::vector<std::string>{};
         },
         "Catalogue.json", "must be a 32-bit integer", 1},
        {"CSV quote never closed",
         [](const Content& c, const TempDir&) {
             c.Replace("Localization/System.csv", "Quit.Title,", "Quit.Title,\"");
             return std::vector<std::string>{};
         },
         "System.csv", "never closed"},
        {"CSV not UTF-8",
         [](const Content& c, const TempDir&) {
             c.Replace("Localization/System.csv", "Quit.Title,Quit", "Quit.Title,Qu\xe9t");
             return std::vector<std::string>{};
         },
         "System.csv", "not UTF-8"},
        {"CSV row too short",
         [](const Content& c, const TempDir&) {
             c.Replace("Localization/System.csv", "Quit.Title,Quit,종료,Keluar", "Quit.Title,Quit");
             return std::vector<std::string>{};
         },
         "System.csv", "expected 4"},
        {"localization files blank",
         [](const Content& c, const TempDir&) {
             // Every table: the interface's and the packs' own titles and words.
             for (const auto& file : fs::directory_iterator(c.Root() / "Localization"))
                 c.Write("Localization/" + file.path().filename().string(), "");
             c.Write("Localization/System.csv", "\r\n\r\n");
             return std::vector<std::string>{};
         },
         "Localization", "hold no rows"},
        {"localization folder missing",
         [](const Content& c, const TempDir&) {
             fs::remove(c.Root() / "Localization");
             return std::vector<std::string>{};
         },
         "Localization", "does not exist"},
        {"zero-byte clip in the data folder",
         [](const Content& c, const TempDir&) {
             WriteFile((c.Data() / "pack1_video_01.mp4").string(), "");
             return std::vector<std::string>{};
         },
         "pack1_video_01.mp4 cannot be played", "it is removed", 0, kClipPlaysAfterAll},
        {"clip in the data folder that is not a video",
         [](const Content& c, const TempDir&) {
             WriteFile((c.Data() / "pack1_video_01.mp4").string(), "<html>not a video</html>");
             return std::vector<std::string>{};
         },
         "pack1_video_01.mp4 cannot be played", "it is removed", 0, kClipPlaysAfterAll},
        {"oversized remote configuration",
         [](const Content&, const TempDir& dir) {
             const std::string file = dir / "big.json";
             WriteFile(file, "{\"version\": \"" + std::string(2 * 1024 * 1024, '9') + "\"}");
             return std::vector<std::string>{"--remote-config", "file://" + file};
         },
         "big.json", "larger than"},
        {"garbage remote configuration",
         [](const Content&, const TempDir& dir) {
             const std::string file = dir / "garbage.json";
             WriteFile(file, "\x89PNG not a document {{{");
             return std::vector<std::string>{"--remote-config", "file://" + file};
         },
         "garbage.json", "not valid JSON"},
        {"remote configuration that is not an object",
         [](const Content&, const TempDir& dir) {
             const std::string file = dir / "list.json";
             WriteFile(file, "[\"1.0.9\"]");
             return std::vector<std::string>{"--remote-config", "file://" + file};
         },
         "list.json", "not a JSON object"},
        {"unusable bucket address",
         [](const Content&, const TempDir&) {
             return std::vector<std::string>{"--bucket", "ftp://nowhere.invalid/clips"};
         },
         "The setting --bucket", "ftp://nowhere.invalid/clips", 0, kTapPlay},
    };
    return rows;
}

// The output lines that hold `text`.
std::vector<std::string> LinesWith(const std::string& output, const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos) lines.push_back(line);
    return lines;
}

class BadContentTable : public ::testing::TestWithParam<Row> {};

TEST_P(BadContentTable, OneMessageNamingTheFileAndTheAppGoesOn) {
    const Row& row = GetParam();
    TempDir dir("badcontent-e2e");
    Content content(dir);
    std::vector<std::string> args = row.damage(content, dir);
    const std::string script = dir / "script.txt";
    WriteFile(script, std::string(kOpenPack) + row.script);
    std::vector<std::string> all = {"--headless",
                                    "--script",
                                    script,
                                    "--content",
                                    content.Root().string(),
                                    "--data-dir",
                                    content.Data().string(),
                                    "--scene",
                                    "MainScene",
                                    "--log-level",
                                    "info"};
    all.insert(all.end(), args.begin(), args.end());
    const BinaryRun run = RunSoundCards(all, dir.Path().string());

    const auto naming = LinesWith(run.output, row.named);
    ASSERT_EQ(naming.size(), 1u) << "lines naming " << row.named << ":\n" << run.output;
    EXPECT_NE(naming[0].find(row.problem), std::string::npos) << naming[0];
    // Texts on screen do not repeat a failure already reported (once per label, as it was).
    EXPECT_TRUE(LinesWith(run.output, "Language not found").empty()) << run.output;
    EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Rows, BadContentTable, ::testing::ValuesIn(Rows()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

}  // namespace
}  // namespace sc::test
