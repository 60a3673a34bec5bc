// SPDX-License-Identifier: Apache-2.0
// soundcards-pack's checks: each mistake of a manifest is reported with the manifest's file and
// line, every mistake of one run at once, and nothing is written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/RunBinary.h"
#include "support/TempDir.h"
#include "tools/pack/PackBuilder.h"
#include "tools/pack/Picture.h"
#include "tools/pack/Progress.h"

namespace sc::pack {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Drives the pack builder with manifests that are valid but for a chosen change, and checks the
// problems, warnings and exit statuses that come back. ManifestFixture keeps the manifest as a
// list of lines and its files in a folder of its own: Replace and Append edit the list and return
// line numbers, and Build writes it out and runs BuildContent on it. Edits therefore have to come
// before Build or Manifest. The last test calls Manifest alone and starts the pack program through
// the shell, reading what it prints from a log.
const fs::path kExample = fs::path(SC_SOURCE_DIR) / "content/example/pond";

// A valid manifest of two cards over copies of the example pack's files; a case changes a line of
// it (or adds lines, or a file) and names the line its problem must be reported at.
class ManifestFixture {
public:
    // Copies the pictures and clips into src, the folder the manifest's `sources` names, so a case
    // can add or overwrite files there without touching the example pack.
    ManifestFixture() : dir_("pack-errors") {
        fs::create_directories(dir_.Path() / "src");
        for (const char* file : {"pond.png", "pond_background.jpg", "frog.png", "frog_back.png",
                                 "frog.mp4", "duck.png", "duck_back.png", "duck.mp4"})
            fs::copy_file(kExample / file, dir_.Path() / "src" / file);
        // Only card 1 gets a recording; it comes from the test content and takes the name that the
        // `sound` line below uses.
        fs::copy_file(fs::path(SC_TEST_CONTENT_DIR) / "Sounds/pack1_01.wav",
                      dir_.Path() / "src/frog.wav");
        lines_ = {
            "sources = \"src\"",
            "[[pack]]",
            "number = 1",
            "prefix = \"pond_\"",
            "title = { en = \"Pond\", ko = \"연못\", id = \"Kolam\" }",
            "picture = \"pond.png\"",
            "background = \"pond_background.jpg\"",
            "[[pack.card]]",
            "number = 1",
            "word = { en = \"Frog\", ko = \"개구리\", id = \"Katak\" }",
            "front = \"frog.png\"",
            "back = \"frog_back.png\"",
            "clip = \"frog.mp4\"",
            "sound = \"frog.wav\"",
            "[[pack.card]]",
            "number = 2",
            "word = { en = \"Duck\", ko = \"오리\", id = \"Bebek\" }",
            "front = \"duck.png\"",
            "back = \"duck_back.png\"",
            "clip = \"duck.mp4\"",
        };
    }

    // The number of the first line that starts with `start` after the line `after` (0: anywhere).
    int LineOf(const std::string& start, int after = 0) const {
        for (size_t i = static_cast<size_t>(after); i < lines_.size(); ++i)
            if (lines_[i].starts_with(start)) return static_cast<int>(i) + 1;
        // Fails the test without stopping it, so a start that no longer matches shows up here and
        // not only as a wrong line number later.
        ADD_FAILURE() << "no line starts with " << start;
        return 0;
    }
    // Replaces that line and returns its number.
    int Replace(const std::string& start, const std::string& with, int after = 0) {
        const int line = LineOf(start, after);
        // LineOf gives 0 when nothing matched; subtracting 1 from that would index far outside the
        // list.
        if (line > 0) lines_[static_cast<size_t>(line - 1)] = with;
        return line;
    }
    // Appends lines; returns the number of the first.
    int Append(const std::vector<std::string>& more) {
        lines_.insert(lines_.end(), more.begin(), more.end());
        // Counted after the insertion: 3 lines added to the 20 make 23, and 23 - 3 + 1 = 21.
        return static_cast<int>(lines_.size() - more.size()) + 1;
    }
    // Takes a string with its length, so bytes of value zero are written too. The stream is a
    // temporary that closes at the end of the statement, so the file is complete before a build
    // reads it.
    void WriteSource(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_.Path() / "src" / name, std::ios::binary) << bytes;
    }

    // Writes the lines as they are now, replacing the file of an earlier call, and returns its
    // path. An edit made afterwards reaches the file only through another call.
    std::string Manifest() {
        std::string text;
        for (const std::string& line : lines_) text += line + "\n";
        return dir_.Write("manifest.toml", text);
    }
    // Just the path: the folder exists only if a test or a build creates it, which lets tests
    // check that a failed run left none.
    fs::path Out() const { return dir_.Path() / "out"; }
    const test::TempDir& Dir() const { return dir_; }

    // Writes the manifest afresh, then builds from it in this process. `interface` is the content
    // folder handed to the builder for the app's own files; a test can pass one with clashing
    // names.
    BuildReport Build(const std::string& interface = SC_TEST_CONTENT_DIR) {
        BuildOptions options;
        options.manifest = Manifest();
        options.out = Out().string();
        options.interface = interface;
        options.jobs = 2;
        Progress quiet(false);
        return BuildContent(options, quiet);
    }

private:
    // Removed with its content when the fixture ends. TempDir cannot be copied, so neither can the
    // fixture, and the cases take it by reference.
    test::TempDir dir_;
    std::vector<std::string> lines_;
};

// The problems as full texts, file and line included, in the report's order, for matchers that
// work on strings.
std::vector<std::string> Texts(const BuildReport& report) {
    std::vector<std::string> texts;
    for (const Problem& p : report.problems) texts.push_back(p.Text());
    return texts;
}

TEST(PackBuilderErrors, EachMistakeIsReportedAtItsLineAndNothingIsWritten) {
    struct Case {
        const char* name;
        // Makes the mistake; returns the line it must be reported at.
        std::function<int(ManifestFixture&)> make;
        // A part of the expected text, without the file and line, which are checked separately.
        const char* problem;
    };
    const std::vector<Case> cases = {
        {"a gap in the card numbers",
         [](ManifestFixture& f) { return f.Replace("number = 2", "number = 3") - 1; },
         "pack 1: there is no card 2 before card 3"},
        {"a missing picture",
         [](ManifestFixture& f) {
             return f.Replace("front = \"duck.png\"", "front = \"gone.png\"");
         },
         "the front picture of pack 1 card 2 \"gone.png\" is not there"},
        {"a picture that does not decode",
         [](ManifestFixture& f) {
             // Begins like a PNG file but holds no picture after that, so the file is there and
             // only decoding it can fail.
             f.WriteSource("broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + "not a picture");
             return f.Replace("back = \"frog_back.png\"", "back = \"broken.png\"");
         },
         "the back picture of pack 1 card 1 \"broken.png\" does not decode"},
        {"a clip that is no video at all",
         [](ManifestFixture& f) {
             f.WriteSource("notes.mp4", "these are notes, not a clip");
             return f.Replace("clip = \"duck.mp4\"", "clip = \"notes.mp4\"");
         },
         "the clip \"notes.mp4\" is not a video the player can open"},
        {"a clip the app refuses once downloaded (an animated picture)",
         [](ManifestFixture& f) {
             // The length is given because the bytes include zeros; without it the string would
             // end before the first of them.
             f.WriteSource("frames.mp4", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff"
                                                     "\xff\x00\x00\x00!\xf9\x04\x00\x00\x00\x00"
                                                     "\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                                                     "\x02\x02\x44\x01\x00;",
                                                     43));
             return f.Replace("clip = \"duck.mp4\"", "clip = \"frames.mp4\"");
         },
         "the clip \"frames.mp4\" is gif in gif, which the app refuses once downloaded"},
        {"a picture given as the clip",
         [](ManifestFixture& f) { return f.Replace("clip = \"frog.mp4\"", "clip = \"frog.png\""); },
         "the clip \"frog.png\" holds no video stream the player can open"},
        {"two prefixes in one pack",
         [](ManifestFixture& f) {
             return f.Append({"[[pack]]", "number = 1", "prefix = \"other_\""}) + 2;
         },
         "pack 1 has two prefixes: \"other_\" here and \"pond_\" at line 2"},
        {"a card number given twice",
         [](ManifestFixture& f) { return f.Replace("number = 2", "number = 1") - 1; },
         "pack 1: card 1 is given twice (first at line 8)"},
        {"a prefix no file name may hold",
         [](ManifestFixture& f) { return f.Replace("prefix = ", "prefix = \"po-nd\""); },
         "pack 1: the prefix \"po-nd\" may hold only letters, digits and \"_\""},
        {"a missing translation",
         [](ManifestFixture& f) {
             // Drops the Korean text and keeps the other two, so just one language is missing.
             return f.Replace("word = { en = \"Duck\"", "word = { en = \"Duck\", id = \"Bebek\" }");
         },
         "the word of pack 1 card 2 has no Korean text"},
        {"a gap in the pack numbers",
         [](ManifestFixture& f) { return f.Replace("number = 1", "number = 2") - 1; },
         "there is no pack 1 before pack 2"},
        {"a sound that is not a sound",
         [](ManifestFixture& f) {
             return f.Replace("sound = \"frog.wav\"", "sound = \"frog.png\"");
         },
         "the sound \"frog.png\" holds no sound"},
        {"a misspelt key",
         [](ManifestFixture& f) { return f.Replace("back = \"duck_back.png\"", "bakc = \"x\""); },
         "unknown key \"bakc\" in a card"},
        {"a prefix that makes names of another pack's",
         [](ManifestFixture& f) {
             return f.Append(
                        {"[[pack]]", "number = 2", "prefix = \"pond_\"",
                         "title = { en = \"A\", ko = \"A\", id = \"A\" }", "picture = \"pond.png\"",
                         "background = \"pond.png\"", "[[pack.card]]", "number = 1",
                         "word = { en = \"A\", ko = \"A\", id = \"A\" }", "front = \"frog.png\"",
                         "back = \"frog.png\"", "clip = \"frog.mp4\""}) +
                    6;
         },
         "pack 2 card 1: the sprite name pond_1 is also pack 1 card 1's"},
        {"a text the localization files cannot hold",
         [](ManifestFixture& f) {
             // The manifest itself gets \" inside the title, a valid escape. The file parses, and
             // the quote is found in the text's value.
             return f.Replace("title = ",
                              "title = { en = \"Po\\\"nd\", ko = \"연못\", id = \"K\" }");
         },
         "the title of pack 1 in English holds a double quote"},
        {"a card copied without a new number",
         [](ManifestFixture& f) {
             f.Append({"[[pack.card]]", "number = 3",
                       "word = { en = \"A\", ko = \"A\", id = \"A\" }", "front = \"frog.png\"",
                       "back = \"frog.png\"", "clip = \"frog.mp4\""});
             return f.Replace("number = 2", "number = 1") - 1;
         },
         "pack 1: card 1 is given twice (first at line 8) and there is no card 2: is this card 2?"},
        // Syntax errors, in plain words with the line and column, never the parser's own text.
        {"a value without its quotes",
         [](ManifestFixture& f) { return f.Replace("front = \"duck.png\"", "front = duck.png"); },
         "a value must be a text in double quotes, a whole number, true or false, a [list] or a { "
         "table }: is a text missing its double quotes? (column 9)"},
        {"a text not closed",
         [](ManifestFixture& f) { return f.Replace("front = \"duck.png\"", "front = \"duck.png"); },
         "a text is not closed: its closing double quote must come on the same line"},
        {"a backslash in a file name",
         [](ManifestFixture& f) {
             // The manifest gets a single backslash before the d, which is no escape in TOML.
             return f.Replace("front = \"duck.png\"", "front = \"pictures\\duck.png\"");
         },
         "a text holds a backslash that starts no escape: write \\\\ for a backslash, or / "
         "between the folders of a file name"},
        {"a missing comma between texts",
         [](ManifestFixture& f) {
             return f.Replace("title = ", "title = { en = \"Pond\" ko = \"연못\", id = \"K\" }");
         },
         "the entries of a { ... } table are separated by commas"},
        {"a key given twice", [](ManifestFixture& f) { return f.Append({"clip = \"frog.mp4\""}); },
         "clip is given twice"},
        {"a table header not closed",
         [](ManifestFixture& f) { return f.Replace("[[pack.card]]", "[[pack.card]", 9); },
         "a table header is not closed: write [[pack]] or [[pack.card]] on a line of its own"},
        {"two equals signs",
         [](ManifestFixture& f) { return f.Replace("number = 2", "number = = 2"); },
         "is a text missing its double quotes?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so one mistake does not carry over into the next.
        ManifestFixture fixture;
        // Stands in for an earlier build's output, so the checks below can tell whether a failed
        // build changed it.
        fs::create_directories(fixture.Out());
        std::ofstream(fixture.Out() / "Catalogue.json") << "the previous build";
        const int line = c.make(fixture);
        const BuildReport report = fixture.Build();
        EXPECT_FALSE(report.ok);
        const std::string where = fixture.Dir() / ("manifest.toml:" + std::to_string(line) + ": ");
        // One and the same problem must have both the place and the words; others may come with
        // it.
        EXPECT_THAT(Texts(report), ::testing::Contains(::testing::AllOf(
                                       ::testing::StartsWith(where), HasSubstr(c.problem))));
        EXPECT_THAT(Texts(report), ::testing::Each(::testing::Not(HasSubstr("Error while"))));
        // The previous output is as it was, and no partial folder is left beside it.
        std::ifstream previous(fixture.Out() / "Catalogue.json");
        std::string text;
        std::getline(previous, text);
        EXPECT_EQ(text, "the previous build");
        // One entry means that the earlier file is still the only thing in the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(fixture.Out()), fs::directory_iterator()),
                  1);
        for (const auto& entry : fs::directory_iterator(fixture.Dir().Path()))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    }
}

TEST(PackBuilderErrors, OneRunReportsEveryMistakeInLineOrder) {
    ManifestFixture fixture;
    const int gap = fixture.Replace("number = 2", "number = 3") - 1;
    const int translation = fixture.Replace("title = ", "title = { en = \"Pond\" }");
    const int picture = fixture.Replace("front = \"duck.png\"", "front = \"gone.png\"");
    const BuildReport report = fixture.Build();
    // Three edits give four problems, since the title lacks two languages. Stops the test on
    // another count, as the indexes below need all four.
    ASSERT_EQ(report.problems.size(), 4u) << ::testing::PrintToString(Texts(report));
    EXPECT_EQ(report.problems[0].line, translation);  // Korean
    EXPECT_EQ(report.problems[1].line, translation);  // Indonesian
    EXPECT_EQ(report.problems[2].line, gap);
    EXPECT_EQ(report.problems[3].line, picture);
    // Here no earlier output was made, so a failed build must not even create the folder.
    EXPECT_FALSE(fs::exists(fixture.Out()));
}

TEST(PackBuilderErrors, AWordSoundNamedLikeAnInterfaceSoundIsReportedAtItsCardOrItsFile) {
    ManifestFixture fixture;
    const test::TempDir interface("pack-interface");
    // A small interface folder whose sound names equal the ones formed from the prefix "pond_" and
    // the card numbers 1 and 2.
    interface.Write("Images/UI.json", "{}");
    interface.Write("Sounds/pond_01.wav", "");
    interface.Write("Sounds/pond_02.wav", "");
    const int given = fixture.LineOf("sound = \"frog.wav\"");
    const int spoken = fixture.LineOf("number = 2") - 1;  // card 2 has no sound = "..."
    const BuildReport report = fixture.Build(interface.Path().string());
    EXPECT_FALSE(report.ok);
    const std::string manifest = fixture.Dir() / "manifest.toml:";
    // Both clashes must be in the same report, and each text must match in full, not just in part.
    for (const auto& [line, name] : {std::pair{given, "pond_01"}, std::pair{spoken, "pond_02"}})
        EXPECT_THAT(
            Texts(report),
            ::testing::Contains(manifest + std::to_string(line) + ": the word sound name " + name +
                                " is also an interface sound's; choose another prefix"));
}

TEST(PackBuilderErrors, PhotosOfTheUsualShapesAreCroppedAndOnlyOthersWarn) {
    // A card is 400x520; photos come 3:4, 4:3, 2:3, 9:16, 16:9, 1:1 ... from cameras and phones.
    struct Case {
        int width, height;
        bool warns;
    };
    // Width over height runs from 0.56 (360x640) to 1.78 (640x360) among the shapes that pass
    // quietly; 900x300 is 3 and 100x400 is 0.25, and these two warn.
    const Case cases[] = {{300, 400, false}, {400, 300, false}, {400, 600, false},
                          {360, 640, false}, {640, 360, false}, {500, 500, false},
                          {500, 400, false}, {400, 520, false}, {900, 300, true},
                          {100, 400, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ManifestFixture fixture;
        // Only the size matters here, so the picture is left unpainted.
        SavePng(Picture(c.width, c.height), fixture.Dir() / "src/photo.png");
        const int line = fixture.Replace("front = \"duck.png\"", "front = \"photo.png\"");
        const BuildReport report = fixture.Build();
        // A warning does not fail the build: this holds for the two odd shapes as well.
        EXPECT_TRUE(report.ok) << ::testing::PrintToString(Texts(report));
        std::vector<std::string> warnings;
        for (const Problem& w : report.warnings) warnings.push_back(w.Text());
        if (c.warns) {
            // Exactly one warning, with the line of the replaced picture in it.
            EXPECT_THAT(warnings, ::testing::ElementsAre(::testing::AllOf(
                                      HasSubstr("manifest.toml:" + std::to_string(line)),
                                      HasSubstr("; it is cropped to 400x520"))));
        } else {
            EXPECT_THAT(warnings, ::testing::IsEmpty());
        }
    }
}

TEST(PackBuilderErrors, TheProgramsExitStatusSaysWhatWentWrongAndEveryLineNamesIt) {
    // 1: problems in the packs; 2: the command could not start (its line or the manifest).
    struct Case {
        const char* name;
        std::vector<std::string> args;  // MANIFEST and OUT stand for the fixture's
        int status;
        std::string says;
    };
    // Shared by all the cases, unlike above: none of them may write output, so nothing is left
    // over for the next.
    ManifestFixture fixture;
    const int line = fixture.Replace("number = 2", "number = 3") - 1;
    // With both an unknown flag and no manifest, the message must name the flag.
    const std::vector<Case> cases = {
        {"problems in the packs",
         {"MANIFEST", "--out", "OUT"},
         1,
         "manifest.toml:" + std::to_string(line) + ": pack 1: there is no card 2"},
        {"no arguments", {}, 2, "no manifest given"},
        {"an unknown flag", {"MANIFEST", "--out", "OUT", "--bogus"}, 2, "--bogus"},
        {"an unknown flag and no manifest", {"--bogus"}, 2, "--bogus"},
        {"a manifest that is not there",
         {"missing.toml", "--out", "OUT"},
         2,
         "missing.toml: no such file"},
        {"no output folder", {"MANIFEST"}, 2, "--out DIR is needed (or --check)"},
    };
    // Called directly because the program reads the manifest from disk and Build is not used here.
    const std::string manifest = fixture.Manifest();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The command goes through a shell, so each path and argument is quoted to stay one word.
        std::string command = test::ShellQuote(SC_PACK_BINARY_PATH);
        for (const std::string& arg : c.args)
            command += " " + test::ShellQuote(arg == "MANIFEST" ? manifest
                                              : arg == "OUT"    ? fixture.Out().string()
                                                                : arg);
        const std::string log = fixture.Dir() / "pack-output.txt";
        // Added to every case, so "no arguments" still passes --interface. The log is emptied for
        // each run, and 2>&1 comes after the file so that errors go there too.
        command += " --interface " + test::ShellQuote(SC_TEST_CONTENT_DIR) + " > " +
                   test::ShellQuote(log) + " 2>&1";
        const int status = std::system(command.c_str());
        // The exit status has a meaning only if the program ended by itself, not by a signal, so
        // the test stops here otherwise.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        std::ifstream in(log);
        std::string output, text;
        while (std::getline(in, text)) {
            // Checked line by line, so a message that runs over several lines needs the program's
            // name on each.
            EXPECT_THAT(text, ::testing::StartsWith("soundcards-pack: "));
            output += text + "\n";
        }
        EXPECT_THAT(output, HasSubstr(c.says));
        EXPECT_FALSE(fs::exists(fixture.Out()));
    }
}

}  // namespace
}  // namespace sc::pack
