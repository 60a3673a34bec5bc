// SPDX-License-Identifier: Apache-2.0
#include "tools/pack/PackBuilder.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>

#include "adapters/curl/ObjectDigest.h"
#include "adapters/ffmpeg/FfmpegProbe.h"
#include "core/LocalizationService.h"
#include "features/catalogue/NamingRules.h"
#include "features/catalogue/SoundCardData.h"
#include "host/StandardPaths.h"
#include "tools/pack/AtlasPacker.h"
#include "tools/pack/ClipEncoder.h"
#include "tools/pack/ExternalTool.h"
#include "tools/pack/JsonLines.h"
#include "tools/pack/MediaProbe.h"
#include "tools/pack/ParallelFor.h"
#include "tools/pack/Picture.h"
#include "tools/pack/Progress.h"
#include "tools/pack/WordVoice.h"

namespace sc::pack {
namespace {

namespace fs = std::filesystem;

// The sizes the app draws the card atlas's sprites at.
struct Size {
    // Turns a pack manifest and the media it names into the content folder the app reads, with a
    // bucket of clips. BuildContent reads the manifest, Checker::Structure lists the work in a
    // Plan, and Checker::Media opens the files and adds fitted pictures and audio flags to it.
    // Problems gather in one shared list, and writing starts only when that list is empty. The
    // output grows in a hidden folder beside its target, with the long steps run in parallel.
    // Verify reads it back, and Replace then renames it into place, so a failure before that
    // leaves the earlier output alone.
    int w, h;
};
constexpr Size kPackSpriteSize{440, 560};
constexpr Size kPackBackgroundSize{960, 540};
constexpr Size kCardSize{400, 520};

// Used to write the table and also by PackPart to keep an earlier build's table out of the
// interface copy, so both follow a change of name.
constexpr const char* kPackTexts = "Packs.csv";

// A failure while writing, after the checks: reported like a problem, and the build stops.
class BuildFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Structure fills everything but `picture`. Media sets that from worker threads, each one writing
// to its own element of the list.
struct SpriteJob {
    std::string name;
    std::string what;  // "the front picture of pack 1 card 2"
    Located file;
    Size size;
    Picture picture;  // decoded and fitted by the checks
};

// One word sound: copied when `file` is given, otherwise spoken from `word` in `language`.
struct SoundJob {
    std::string name;  // the word sound name
    Located file;      // not given: spoken
    std::string word;
    // Points into kLanguages. Null when the pack's language is not found there, in which case
    // Structure leaves `word` empty.
    const Language* language = nullptr;
    std::string extension = ".wav";
    int cardLine = 0;  // the card's [[pack.card]] header

    // The line a problem of the sound is reported at: its file's, else its card's.
    int Line() const { return file.Given() ? file.line : cardLine; }
};

// `hasAudio` comes from the checks. `digest` and `size` stay empty until the clip has been stored,
// because they describe the stored file and not the source.
struct ClipJob {
    std::string fileName;  // the video file name
    Located file;
    bool hasAudio = false;
    std::string digest;  // SHA-256 of the stored clip
    uintmax_t size = 0;
};

// `texts` has one entry for each language, empty where the manifest gives none, so that the cells
// stay under the right column of the header PackTexts writes.
struct TextRow {
    std::string key;
    std::vector<std::string> texts;  // by kLanguages
};

// Structure adds a picture or a clip only when its file is there, and drops a sound whose named
// file is not. With problems on record the lists can therefore be shorter than the manifest, which
// does no harm, as such a plan is checked further but not built.
struct Plan {
    std::vector<SpriteJob> sprites;  // atlas order: packs as authored, their cards by number
    std::vector<SoundJob> sounds;
    std::vector<ClipJob> clips;
    SoundCardData catalogue;
    std::vector<TextRow> rows;
    int packCount = 0;
    int cardCount = 0;
};

std::string PackName(int pack) {
    return "pack " + std::to_string(pack);
}
std::string CardName(int pack, int card) {
    return "pack " + std::to_string(pack) + " card " + std::to_string(card);
}

// The prefix becomes part of sprite, sound and clip names, so it is held to plain ASCII. The
// ranges are spelled out because isalnum would depend on the locale. An empty prefix passes, as
// all_of holds for no characters.
bool ValidPrefix(const std::string& prefix) {
    return std::all_of(prefix.begin(), prefix.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

// What is wrong with a text for the app's localization files and labels; "" when nothing.
std::string TextProblem(const std::string& text) {
    if (text.empty()) return "is empty";
    if (text.front() == ' ' || text.back() == ' ') return "starts or ends with a space";
    // The bytes are read as unsigned, so those of UTF-8 letters, 0x80 and up, pass. As signed
    // chars they would be negative, fall below 0x20 and have Korean text refused.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return "holds a line break or another control character";
    // Cell puts quotes around a text with a comma but escapes nothing inside it, so a quote in the
    // text would end the cell early.
    if (text.find('"') != std::string::npos) return "holds a double quote, which texts cannot";
    for (const char* marker : {"[comma]", "[newline]", "[Newline]"})
        if (text.find(marker) != std::string::npos)
            return std::string("holds the marker ") + marker;
    return "";
}

// Pictures come in a few shapes: the card's own, and those of cameras and phones (1:1, 5:4, 4:3,
// 3:2 and 16:9, either way up). One of them is cropped (or padded) to the card without a word;
// another shape (a panorama, a screenshot) may not be what the author meant, and is warned of.
bool UsualShape(double ratio, double wanted) {
    // The tolerance is 2 percent of the shape compared with. A 1920x1080 photo is 1.778 and
    // matches 16/9. A 1170x2532 screenshot is 0.462, about 18 percent off the nearest shape, 9/16
    // or 0.5625, and gets the warning.
    const auto near = [](double a, double b) { return std::abs(a / b - 1) <= 0.02; };
    if (near(ratio, wanted)) return true;
    for (const double shape : {1.0, 5.0 / 4, 4.0 / 3, 3.0 / 2, 16.0 / 9})
        if (near(ratio, shape) || near(ratio, 1 / shape)) return true;
    return false;
}

// Runs the two rounds of checks: Structure first, which looks at the manifest and whether its
// files exist, then Media on the plan it returned, which opens them. Media calls Problem and
// Warning from worker threads, so the two lists must take entries from several threads. The
// manifest and both lists are held by reference and must outlive the checker.
class Checker {
public:
    Checker(const Manifest& manifest, Problems& problems, Problems& warnings)
        : m_(manifest), problems_(problems), warnings_(warnings) {}

    void Problem(int line, const std::string& message) { problems_.Add(m_.file, line, message); }
    void Warning(int line, const std::string& message) { warnings_.Add(m_.file, line, message); }

    // Texts of every language, each valid; returns them by kLanguages.
    std::vector<std::string> Texts(const pack::Texts& texts, int line, const std::string& what) {
        std::vector<std::string> out;
        for (const Language& language : kLanguages) {
            const auto it = texts.find(language.code);
            if (it == texts.end() || !it->second.Given()) {
                Problem(line, what + " has no " + language.name + " text (" + language.code +
                                  " = \"...\")");
                // The empty entry holds the place of the missing language. Structure picks a
                // card's spoken word by its index in kLanguages, and without it later languages
                // would move up one.
                out.emplace_back();
                continue;
            }
            const std::string problem = TextProblem(it->second.value);
            if (!problem.empty())
                Problem(it->second.line, what + " in " + language.name + " " + problem);
            out.push_back(it->second.value);
        }
        return out;
    }

    // A file the manifest names, which must be there.
    bool File(const Located& file, int ownerLine, const std::string& what, const char* key) {
        // A key that is absent has no line of its own, so it is reported at its owner's; a file
        // that is named but not found is reported at the line that names it.
        if (!file.Given()) {
            Problem(ownerLine, what + " is missing (" + key + " = \"FILE\")");
            return false;
        }
        std::error_code error;
        const std::string path = m_.SourcePath(file.value);
        // A folder is refused as well as a missing file. With the error_code form, a path that
        // cannot be looked up counts as not there instead of throwing.
        if (file.value.empty() || !fs::is_regular_file(path, error)) {
            Problem(file.line,
                    what + " \"" + file.value + "\" is not there (looked for " + path + ")");
            return false;
        }
        return true;
    }

    // Numbers of `entries` must run 1, 2, 3 ... once each. A gap is reported at the entry after
    // it, unless a number is given twice: an entry copied without a new number is the one numbered
    // wrong, so a repeated number takes the missing number nearest above it, and the message is
    // the repeated entry's.
    template <class Entry>
    void Contiguous(const std::vector<const Entry*>& entries, const std::string& what,
                    const std::string& owner) {
        // With the numbers 1, 2, 2, 4 the second 2 lands in `repeats` and 3 in `missing`. The
        // repeat is asked whether it is 3 and takes that number out of `missing`, so the author
        // gets one message for one slip instead of two.
        std::map<int, const Entry*> byNumber;
        std::vector<const Entry*> repeats;  // the later entries of a number, in manifest order
        for (const Entry* e : entries) {
            // 0 means that no number was given, which the caller reports itself.
            if (e->number == 0) continue;
            if (!byNumber.emplace(e->number, e).second) repeats.push_back(e);
        }
        // Every number skipped below an existing one is collected: 2 and 5 give 1, 3 and 4.
        // Nothing above the highest number counts as missing.
        std::set<int> missing;
        int expected = 1;
        for (const auto& [number, e] : byNumber) {
            for (int n = expected; n < number; ++n) missing.insert(n);
            expected = number + 1;
        }
        const auto name = [&](int number) { return what + " " + std::to_string(number); };
        for (const Entry* e : repeats) {
            const std::string repeated = owner + name(e->number) +
                                         " is given twice (first at line " +
                                         std::to_string(byNumber.at(e->number)->line) + ")";
            // Only a number above the repeated one is offered. For 2, 2 the missing 1 lies below,
            // so the repeat gets the plain message and the gap is reported on its own afterwards.
            auto meant = missing.upper_bound(e->number);
            if (meant == missing.end()) {
                Problem(e->line, repeated);
                continue;
            }
            Problem(e->line, repeated + " and there is no " + name(*meant) + ": is this " +
                                 name(*meant) + "?");
            // A missing number is offered once: for 1, 1, 1, 4 the second 1 is asked about 2 and
            // the third about 3.
            missing.erase(meant);
        }
        for (auto gap = missing.begin(); gap != missing.end();) {
            // Neighbouring gaps share one message, so 3, 4 and 5 read "3 to 5". The loop below
            // also moves `gap` on to the next run, which is why the for statement has no step of
            // its own.
            const int first = *gap;
            int last = first;
            while (++gap != missing.end() && *gap == last + 1) ++last;
            // This lookup finds an entry, because a number is put in `missing` only when a higher
            // one exists.
            const Entry* after = byNumber.upper_bound(last)->second;
            Problem(after->line,
                    owner + "there is no " + name(first) +
                        (first < last ? " to " + std::to_string(last) : std::string()) +
                        " before " + name(after->number) + ": " + what +
                        " numbers run 1, 2, 3 ... without gaps");
        }
    }

    Plan Structure() {
        Plan plan;
        if (FindLanguage(m_.language.value) == nullptr)
            Problem(m_.language.line,
                    "language \"" + m_.language.value + "\" is not one of en, ko and id");
        if (m_.packs.empty()) Problem(0, "the manifest has no packs ([[pack]] tables)");

        // Pack numbers, and one prefix per pack.
        // `packs`: the first pack of each number, which the rest of the checks look at.
        std::vector<const PackEntry*> all, packs;
        std::map<int, const PackEntry*> firstOfNumber;
        for (const PackEntry& pack : m_.packs) {
            if (pack.number == 0) {
                Problem(pack.line, "a pack needs its number (number = 1, ...)");
                continue;
            }
            const auto [it, added] = firstOfNumber.emplace(pack.number, &pack);
            if (added) {
                all.push_back(&pack);
                packs.push_back(&pack);
            } else if (it->second->prefix.value != pack.prefix.value) {
                Problem(pack.prefix.Given() ? pack.prefix.line : pack.line,
                        PackName(pack.number) + " has two prefixes: \"" + pack.prefix.value +
                            "\" here and \"" + it->second->prefix.value + "\" at line " +
                            std::to_string(it->second->line) +
                            "; all cards of a pack share one prefix");
            } else {
                // A repeat with the same prefix goes on to Contiguous, which reports it as given
                // twice. One with another prefix has had its message above and stays out, so it is
                // not reported a second time.
                all.push_back(&pack);
            }
        }
        Contiguous(all, "pack", "");

        // Who holds each name, with one map for each kind, so a sprite and a sound may share a
        // name. The first to claim a name keeps it, and a later owner is reported against it.
        std::map<std::string, std::string> spriteOwners, soundOwners, clipOwners;
        const auto claim = [&](std::map<std::string, std::string>& owners, const std::string& name,
                               const std::string& owner, int line, const char* kind) {
            auto [it, added] = owners.emplace(name, owner);
            if (!added)
                Problem(line, owner + ": the " + kind + " name " + name + " is also " + it->second +
                                  "'s; give the packs prefixes that keep their names apart");
        };
        // A picture the manifest names, drawn at `size` as the sprite `name` when it is there.
        const auto sprite = [&](const std::string& name, const std::string& what,
                                const Located& file, int ownerLine, const char* key, Size size) {
            if (File(file, ownerLine, what, key))
                plan.sprites.push_back({name, what, file, size, {}});
        };

        for (const PackEntry* pack : packs) {
            const int p = pack->number;
            const std::string owner = PackName(p);
            if (!ValidPrefix(pack->prefix.value))
                Problem(pack->prefix.line, owner + ": the prefix \"" + pack->prefix.value +
                                               "\" may hold only letters, digits and \"_\"");
            if (pack->language.Given() && FindLanguage(pack->language.value) == nullptr)
                Problem(pack->language.line, owner + ": language \"" + pack->language.value +
                                                 "\" is not one of en, ko and id");
            const Language* language = FindLanguage(m_.PackLanguage(*pack));
            const std::vector<std::string> title =
                Texts(pack->title, pack->titleLine ? pack->titleLine : pack->line,
                      "the title of " + owner);
            plan.rows.push_back({"Pack." + std::to_string(p) + ".Title", title});
            ++plan.packCount;

            const std::string packSprite = PackSpriteName(p);
            const std::string background = PackBackgroundSpriteName(p);
            // Names are claimed before the files are looked for, so a clash is reported even when
            // a picture is missing.
            claim(spriteOwners, packSprite, owner, pack->line, "sprite");
            claim(spriteOwners, background, owner, pack->line, "sprite");
            sprite(packSprite, "the picture of " + owner, pack->picture, pack->line, "picture",
                   kPackSpriteSize);
            sprite(background, "the background of " + owner, pack->background, pack->line,
                   "background", kPackBackgroundSize);

            std::vector<const CardEntry*> cards;
            for (const CardEntry& card : pack->cards) {
                if (card.number == 0)
                    Problem(card.line, owner + ": a card needs its number (number = 1, ...)");
                // A card without a number is kept as well, or a pack of such cards would also be
                // reported as having none. Contiguous and the loop below pass over number 0.
                cards.push_back(&card);
            }
            if (cards.empty()) Problem(pack->line, owner + " has no cards ([[pack.card]] tables)");
            Contiguous(cards, "card", owner + ": ");
            // Sorted after Contiguous, which needs manifest order to tell the first card of a
            // number from its repeats. The sort has to be stable for the same reason: the loop
            // below looks at the first of equal numbers, and that must stay the one written first.
            std::stable_sort(
                cards.begin(), cards.end(),
                [](const CardEntry* a, const CardEntry* b) { return a->number < b->number; });
            const std::string& prefix = pack->prefix.value;
            for (size_t k = 0; k < cards.size(); ++k) {
                const CardEntry* card = cards[k];
                // A number given twice was reported; its second card is not looked at.
                if (card->number == 0 || (k > 0 && cards[k - 1]->number == card->number)) continue;
                const int c = card->number;
                const std::string cardOwner = CardName(p, c);
                const std::vector<std::string> word =
                    Texts(card->word, card->wordLine ? card->wordLine : card->line,
                          "the word of " + cardOwner);
                plan.rows.push_back(
                    {"Card." + std::to_string(p) + "." + std::to_string(c) + ".Word", word});
                ++plan.cardCount;

                const std::string front = CardSpriteName(prefix, c);
                const std::string back = CardBackSpriteName(prefix, c);
                claim(spriteOwners, front, cardOwner, card->line, "sprite");
                claim(spriteOwners, back, cardOwner, card->line, "sprite");
                sprite(front, "the front picture of " + cardOwner, card->front, card->line, "front",
                       kCardSize);
                sprite(back, "the back picture of " + cardOwner, card->back, card->line, "back",
                       kCardSize);

                const std::string video = VideoFileName(prefix, c);
                claim(clipOwners, video, cardOwner, card->line, "clip");
                if (File(card->clip, card->line, "the clip of " + cardOwner, "clip"))
                    plan.clips.push_back({video, card->clip, false, "", 0});

                const std::string sound = WordSoundName(prefix, c);
                claim(soundOwners, sound, cardOwner, card->line, "sound");
                SoundJob job{sound, card->sound, "", language, ".wav", card->line};
                if (language) {
                    // FindLanguage returns a pointer into kLanguages, so the distance from its
                    // start is the index that Texts filled `word` by.
                    const size_t index = static_cast<size_t>(language - kLanguages.data());
                    job.word = word[index];
                }
                if (card->sound.Given()) {
                    // This `continue` leaves the rest of the card's turn as well, so the sound has
                    // to stay the last thing done for a card.
                    if (!File(card->sound, card->line, "the sound of " + cardOwner, "sound"))
                        continue;
                    // The stored sound keeps its source's extension in lower case: "Dog.MP3" is
                    // stored with ".mp3".
                    std::string ext = fs::path(card->sound.value).extension().string();
                    std::transform(ext.begin(), ext.end(), ext.begin(),
                                   [](unsigned char ch) { return std::tolower(ch); });
                    job.extension = ext.empty() ? ".wav" : ext;
                }
                plan.sounds.push_back(job);
            }
        }

        // The catalogue, in authoring order; the app's own reader checks it again once written.
        for (const PackEntry* pack : packs) {
            const Language* language = FindLanguage(m_.PackLanguage(*pack));
            // An unknown language falls back to the first one, so that the lookup below has a
            // valid index while the checks go on.
            const size_t index = language ? static_cast<size_t>(language - kLanguages.data()) : 0;
            for (const CardEntry& card : pack->cards) {
                const auto word = card.word.find(kLanguages[index].code);
                const std::string text = word == card.word.end() ? "" : word->second.value;
                // Ids run 1, 2, 3 ... through all packs in manifest order, not by card number.
                // Inserting or moving a card therefore changes the ids of the cards after it.
                plan.catalogue.m_Items.push_back(
                    {static_cast<int32_t>(plan.catalogue.m_Items.size() + 1), pack->number,
                     card.number, text, "", text, pack->prefix.value});
            }
        }
        return plan;
    }

    // Three parallel passes share one progress count. A file that fails is reported inside its own
    // job, so the others are still looked at and the count still advances. Problems arrive in
    // whatever order the threads finish; BuildContent asks for them sorted.
    void Media(Plan& plan, int jobs, Progress& progress) {
        progress.Begin("checking pictures, clips and sounds",
                       plan.sprites.size() + plan.clips.size() + plan.sounds.size());
        ParallelFor(plan.sprites.size(), jobs, [&](size_t i) {
            SpriteJob& s = plan.sprites[i];
            try {
                const Picture decoded = DecodePicture(m_.SourcePath(s.file.value));
                const double ratio = static_cast<double>(decoded.width) / decoded.height;
                const double wanted = static_cast<double>(s.size.w) / s.size.h;
                if (!UsualShape(ratio, wanted))
                    Warning(s.file.line, s.what + " \"" + s.file.value + "\" is " +
                                             std::to_string(decoded.width) + "x" +
                                             std::to_string(decoded.height) + "; it is " +
                                             (m_.fit == Fit::Cover ? "cropped" : "padded") +
                                             " to " + std::to_string(s.size.w) + "x" +
                                             std::to_string(s.size.h));
                // Fitted here and not at writing time, so the full-size decode is released at the
                // end of this job and the plan holds only sprite-sized pictures.
                s.picture = FitPicture(decoded, s.size.w, s.size.h, m_.fit);
            } catch (const PictureError& e) {
                Problem(s.file.line,
                        s.what + " \"" + s.file.value + "\" does not decode: " + e.what());
            }
            progress.Advance();
        });
        ParallelFor(plan.clips.size(), jobs, [&](size_t i) {
            ClipJob& clip = plan.clips[i];
            const std::string what = "the clip \"" + clip.file.value + "\"";
            try {
                const std::string path = m_.SourcePath(clip.file.value);
                const MediaInfo info = ProbeMedia(path);
                if (!info.hasVideo) {
                    Problem(clip.file.line,
                            what + " holds no video stream the player can open (found " +
                                info.container + ")");
                } else if (!encode_) {
                    // Stored as it is, the clip must pass the app's own check of a downloaded one.
                    if (const std::string refused = ProbeVideoFile(path); !refused.empty()) {
                        Problem(clip.file.line,
                                what + " is " + info.videoCodec + " in " + info.container +
                                    ", which the app refuses once downloaded (" + refused +
                                    "); encode_clips = true turns it into H.264 MP4");
                    } else if (info.videoCodec != "h264" ||
                               info.container.find("mp4") == std::string::npos) {
                        // The clip passed the app's check, so this is no more than a warning. The
                        // search is for a part of the name because FFmpeg gives the MP4 family one
                        // joint name, "mov,mp4,m4a,3gp,3g2,mj2"; an H.264 QuickTime file therefore
                        // passes without a word too.
                        Warning(clip.file.line, what + " is " + info.videoCodec + " in " +
                                                    info.container +
                                                    "; it is stored as it is (encode_clips = true "
                                                    "turns it into H.264 MP4)");
                    }
                }
                // Kept for EncodeClip, which is told whether the source has sound.
                clip.hasAudio = info.hasAudio;
            } catch (const ProbeError& e) {
                Problem(clip.file.line, what + " is not a video the player can open: " + e.what());
            }
            progress.Advance();
        });
        ParallelFor(plan.sounds.size(), jobs, [&](size_t i) {
            const SoundJob& sound = plan.sounds[i];
            // A spoken word has no file to open, but it was counted in the total given to Begin
            // and must still advance the progress.
            if (sound.file.Given()) {
                const std::string what = "the sound \"" + sound.file.value + "\"";
                try {
                    if (!ProbeMedia(m_.SourcePath(sound.file.value)).hasAudio)
                        Problem(sound.file.line, what + " holds no sound");
                } catch (const ProbeError& e) {
                    Problem(sound.file.line, what + " is not a sound: " + e.what());
                }
            }
            progress.Advance();
        });
        progress.End();
    }

    // To be called before Media. With encoding on, a clip needs no more than a video stream that
    // decodes, and its codec and container are not judged.
    void SetEncode(bool encode) { encode_ = encode; }

private:
    const Manifest& m_;
    Problems& problems_;
    Problems& warnings_;
    bool encode_ = false;
};

// --- the interface ---------------------------------------------------------------------------

// The files of `folder` that belong to its packs rather than to its interface: its catalogue,
// card atlas, word sounds, pack texts and bucket.
std::set<std::string> PackPart(const fs::path& folder) {
    // The folder may be the output of an earlier build, whose cards must not be mixed with the new
    // ones. Naming a folder such as "bucket" is enough, as InterfaceEntries does not go into a
    // folder it skips.
    std::set<std::string> part = {"Catalogue.json", "bucket", "Images/Cards.json",
                                  std::string("Localization/") + kPackTexts};
    std::error_code error;
    // Atlas pages are found in two ways, by the list in Cards.json and by the pattern Cards_*.png
    // below. A Cards.json that is missing or broken is no error here, and the pattern still finds
    // pages with the usual names.
    try {
        std::ifstream in(folder / "Images/Cards.json");
        const nlohmann::json cards = nlohmann::json::parse(in);
        for (const auto& page : cards.at("pages")) part.insert("Images/" + page.get<std::string>());
    } catch (const std::exception&) {
    }
    for (const auto& entry : fs::directory_iterator(folder / "Images", error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("Cards_") && name.ends_with(".png")) part.insert("Images/" + name);
    }
    try {
        const SoundCardData old = SoundCardData::LoadFromFile((folder / "Catalogue.json").string());
        // Nothing in a sound's file name marks it as a word sound, so the names are worked out
        // again from the old catalogue with the rule that Structure uses. Only the stem is
        // compared, because the extension varies with the source.
        std::set<std::string> words;
        for (const auto& item : old.m_Items) words.insert(WordSoundName(item.prefix, item.no));
        for (const auto& entry : fs::directory_iterator(folder / "Sounds", error))
            if (words.count(entry.path().stem().string()))
                part.insert("Sounds/" + entry.path().filename().string());
    } catch (const std::exception&) {
        // No catalogue, or one that cannot be read: every sound is the interface's.
    }
    return part;
}

// Relative paths of the interface's files and folders to copy (hidden ones left out).
std::vector<std::string> InterfaceEntries(const fs::path& folder) {
    const std::set<std::string> skip = PackPart(folder);
    std::vector<std::string> entries;
    std::error_code error;
    // The walk uses the error_code forms, so a folder that cannot be opened or read ends it
    // without an exception, with the entries found so far.
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string relative = fs::relative(it->path(), folder).generic_string();
        const std::string name = it->path().filename().string();
        if (name.starts_with(".") || skip.count(relative)) {
            // Without this the walk would still go into the folder, and the files in it would be
            // copied, since `skip` holds the folder's path and not theirs.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) entries.push_back(relative);
    }
    // Directory order is not specified; sorting gives the same order on each run.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// --- writing -----------------------------------------------------------------------------------

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw BuildFailure(path.string() + ": cannot write");
}

void Copy(const fs::path& from, const fs::path& to) {
    // One check is enough for both calls: if the parent folder could not be made, copy_file fails
    // too and sets `error` to its own reason.
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error)
        throw BuildFailure("cannot copy " + from.string() + " to " + to.string() + ": " +
                           error.message());
}

// The text `red, blue` becomes `"red, blue"`, and one without a comma stays bare. No escaping is
// needed, as TextProblem has refused quotes and line breaks.
std::string Cell(const std::string& text) {
    return text.find(',') == std::string::npos ? text : "\"" + text + "\"";
}

std::string PackTexts(const std::vector<TextRow>& rows) {
    std::string text = "Key";
    for (const Language& l : kLanguages) text += std::string(",") + l.name;
    text += "\n";
    for (const TextRow& row : rows) {
        text += row.key;
        for (const std::string& t : row.texts) text += "," + Cell(t);
        text += "\n";
    }
    return text;
}

// Verify loads this text back with SoundCardData::LoadFromFile, so a change to the keys here has
// to be matched there.
std::string CatalogueText(const SoundCardData& catalogue) {
    std::vector<std::string> items;
    for (const auto& item : catalogue.m_Items)
        items.push_back(JsonLines::Object({{"id", item.id},
                                           {"pack", item.pack},
                                           {"no", item.no},
                                           {"title", item.title},
                                           {"youtube_url", item.youtube_url},
                                           {"word", item.word},
                                           {"prefix", item.prefix}}));
    JsonLines doc;
    doc.Array("m_Items", items);
    return doc.Text();
}

// Each clip is listed twice, under its plain and its premium path, with the same size and digest,
// since the `premiums` link leads to the same stored file. Call it after the clip steps have run:
// they fill in both values.
std::string BucketManifest(const std::vector<ClipJob>& clips) {
    std::vector<std::pair<std::string, const ClipJob*>> objects;
    for (const ClipJob& clip : clips) {
        objects.emplace_back(CloudVideoPath(clip.fileName), &clip);
        objects.emplace_back(CloudPremiumVideoPath(clip.fileName), &clip);
    }
    // Sorted by path, so that the text does not depend on the order of packs and cards in the
    // manifest.
    std::sort(objects.begin(), objects.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> lines;
    for (const auto& [path, clip] : objects)
        lines.push_back(
            JsonLines::Object({{"path", path}, {"size", clip->size}, {"sha256", clip->digest}}));
    JsonLines doc;
    doc.Array("objects", lines);
    return doc.Text();
}

// Partial and old folders of earlier runs whose process is gone.
void RemoveStale(const fs::path& target) {
    // Takes apart the names Sibling makes. For the target "deck", ".deck.partial-1234" has the
    // stem ".deck.", the kind "partial" and the process id 1234. Other kinds are left alone.
    std::error_code error;
    const std::string stem = "." + target.filename().string() + ".";
    for (const auto& entry : fs::directory_iterator(target.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(stem)) continue;
        const size_t dash = name.rfind('-');
        if (dash == std::string::npos) continue;
        const std::string kind = name.substr(stem.size(), dash - stem.size());
        if (kind != "partial" && kind != "old") continue;
        const pid_t pid = static_cast<pid_t>(std::atoi(name.c_str() + dash + 1));
        // Signal 0 sends nothing and only tells whether the process exists; EPERM means that it
        // does but belongs to another user. The id must be above 0, because kill with 0 addresses
        // the caller's own group and would succeed.
        if (pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM)) continue;  // still running
        fs::remove_all(entry.path(), error);
    }
}

// For "/x/deck" and process 1234 this gives "/x/.deck.partial-1234". Being in the target's own
// parent folder lets it be moved into place by a rename instead of a copy. The process id keeps
// builds running side by side apart, and tells RemoveStale whose folder it is.
fs::path Sibling(const fs::path& target, const char* kind) {
    return target.parent_path() /
           ("." + target.filename().string() + "." + kind + "-" + std::to_string(::getpid()));
}

// Puts `built` where `target` is, keeping the old one until the new one is in place.
void Replace(const fs::path& built, const fs::path& target) {
    std::error_code error;
    if (fs::exists(target, error)) {
        // The old folder has to move aside first, since a rename cannot replace a folder that has
        // files in it. For a moment between the two renames there is nothing at `target`.
        const fs::path old = Sibling(target, "old");
        fs::remove_all(old, error);
        fs::rename(target, old, error);
        if (error) throw BuildFailure(target.string() + ": cannot move aside: " + error.message());
        fs::rename(built, target, error);
        if (error) {
            std::error_code ignored;
            // Puts the old folder back. A failure of this rename is not reported, so that the
            // message below gives the error that started it.
            fs::rename(old, target, ignored);
            throw BuildFailure(target.string() + ": cannot put in place: " + error.message());
        }
        // The new folder is in place by now, so a failure to delete the old one does not fail the
        // build. What remains is named for RemoveStale to find on a later run.
        fs::remove_all(old, error);
    } else {
        fs::rename(built, target, error);
        if (error)
            throw BuildFailure(target.string() + ": cannot put in place: " + error.message());
    }
}

// Removes a folder being built unless it was put in place.
struct TemporaryFolder {
    fs::path path;
    // Set once Replace has succeeded. Until then an exception that leaves the scope deletes the
    // folder. A process that is killed runs no destructor, and its folder waits for RemoveStale.
    bool kept = false;
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!kept && !path.empty()) fs::remove_all(path, ignored);
    }
};

// The built folder, read back with the app's own readers.
void Verify(const fs::path& content, const Plan& plan) {
    // The result is dropped: the call is made for the exception a catalogue raises when the reader
    // does not accept it.
    SoundCardData::LoadFromFile((content / "Catalogue.json").string());
    LocalizationService texts;
    texts.ReadTables((content / "Localization").string());
    for (const Language& language : kLanguages)
        if (!texts.HasLanguage(language.name))
            throw BuildFailure("the built texts have no " + std::string(language.name) + " table");
    std::ifstream in(content / "Images/Cards.json");
    // The sprites are looked up in the file as written, and broken JSON throws here, so this tests
    // AtlasManifest's text and not just the plan.
    const nlohmann::json cards = nlohmann::json::parse(in);
    for (const SpriteJob& s : plan.sprites)
        if (!cards.at("sprites").contains(s.name))
            throw BuildFailure("the built card atlas lacks " + s.name);
    for (const SoundJob& s : plan.sounds)
        if (!fs::is_regular_file(content / "Sounds" / (s.name + s.extension)))
            throw BuildFailure("the built sounds lack " + s.name);
}

// "1 pack", "3 packs".
std::string Count(size_t n, const std::string& what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// hardware_concurrency may return 0 when the number is not known, hence the lower bound of 1. A
// machine with 16 threads gets 8 jobs, while a number asked for is taken as it is.
int Jobs(int asked) {
    if (asked > 0) return asked;
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

}  // namespace

// Ends in one of four ways: the manifest does not parse, the checks find problems or were all that
// was asked for, a step of the writing throws, or the content is in place. A throw while writing
// is caught below, after the temporary folders have been removed by their destructors.
BuildReport BuildContent(const BuildOptions& options, Progress& progress) {
    BuildReport report;
    Problems problems, warnings;
    const int jobs = Jobs(options.jobs);
    // Takes the lists as they stand, so problems must be added before the call. Passing true is
    // not enough for success: a single problem still makes `ok` false.
    const auto finish = [&](bool ok) {
        report.ok = ok && problems.Empty();
        report.problems = problems.Sorted();
        report.warnings = warnings.Sorted();
        return report;
    };

    const Manifest manifest = ReadManifest(options.manifest, problems, options.sources);
    const bool encode = options.encodeClips || manifest.encodeClips;
    // Without a parsed manifest there is nothing to look into. Problems found after this point are
    // collected instead, so that one run shows them together.
    if (!manifest.parsed) return finish(false);
    Checker checker(manifest, problems, warnings);
    checker.SetEncode(encode);
    Plan plan = checker.Structure();

    // The interface: the folder given, else the content the app itself would find.
    std::string interface = options.interface;
    if (interface.empty()) {
        if (auto found = StandardPaths::FindContent(PathEnvironment::Process()))
            interface = found->folder;
    }
    std::vector<std::string> interfaceFiles;
    if (interface.empty()) {
        problems.Add("", 0,
                     "no installed content to take the interface from (its buttons, effect "
                     "sounds and texts); give a content folder with --interface DIR");
    } else if (!fs::is_regular_file(fs::path(interface) / "Images/UI.json")) {
        problems.Add("", 0,
                     interface +
                         ": no interface here (Images/UI.json is missing); give a "
                         "content folder with --interface DIR");
    } else {
        interfaceFiles = InterfaceEntries(interface);
        // Stems are compared, so "Sounds/click.ogg" clashes with a word sound "click" whatever its
        // extension. The word sounds of the folder's own catalogue are already left out by
        // InterfaceEntries; otherwise a rebuild that takes its interface from an earlier output
        // would clash with its own words.
        std::set<std::string> sounds;
        for (const std::string& file : interfaceFiles)
            if (file.starts_with("Sounds/")) sounds.insert(fs::path(file).stem().string());
        for (const SoundJob& s : plan.sounds)
            if (sounds.count(s.name))
                problems.Add(manifest.file, s.Line(),
                             "the word sound name " + s.name +
                                 " is also an interface sound's; choose another prefix");
    }

    // The tools the build will run.
    std::string espeak, ffmpeg;
    const bool speaks = std::any_of(plan.sounds.begin(), plan.sounds.end(),
                                    [](const SoundJob& s) { return !s.file.Given(); });
    // The search is made only when a word has to be spoken, so a manifest with a sound for each
    // card builds without espeak-ng.
    if (speaks && (espeak = FindTool("espeak-ng")).empty())
        problems.Add("", 0,
                     "cards without a sound are spoken with espeak-ng, which is not installed "
                     "(Debian package espeak-ng)");
    if (encode) {
        if ((ffmpeg = FindTool("ffmpeg")).empty()) {
            problems.Add("", 0, "encode_clips needs the ffmpeg program (Debian package ffmpeg)");
        } else if (const std::string missing = MissingEncoders(ffmpeg); !missing.empty()) {
            problems.Add("", 0, "encode_clips needs " + missing + " in " + ffmpeg);
        }
    }
    if (!options.checkOnly && options.out.empty())
        problems.Add("", 0, "no output folder (--out DIR)");

    // The files are looked at whatever else is wrong, so that one run reports every problem.
    try {
        checker.Media(plan, jobs, progress);
    } catch (const std::exception& e) {
        problems.Add("", 0, e.what());
    }
    if (!problems.Empty() || options.checkOnly) {
        report.summary =
            Count(plan.packCount, "pack") + ", " + Count(plan.cardCount, "card") + " checked";
        return finish(true);
    }

    try {
        // Sibling and RemoveStale work in the target's parent folder, and a bare name such as
        // "deck" has none until it is made absolute.
        const fs::path out = fs::absolute(options.out).lexically_normal();
        const fs::path bucketTarget = options.bucketOut.empty()
                                          ? fs::path()
                                          : fs::absolute(options.bucketOut).lexically_normal();
        fs::create_directories(out.parent_path());
        RemoveStale(out);
        TemporaryFolder content{Sibling(out, "partial")};
        // Its path stays empty when the bucket goes inside the content folder, and the destructor
        // then has nothing to remove.
        TemporaryFolder bucketFolder;
        fs::path bucket = content.path / "bucket";
        if (!bucketTarget.empty()) {
            fs::create_directories(bucketTarget.parent_path());
            RemoveStale(bucketTarget);
            bucketFolder.path = Sibling(bucketTarget, "partial");
            bucket = bucketFolder.path;
        }
        // Scratch space for speaking words. It lies inside the partial folder, so a failed build
        // clears it too; a good one must delete it before Replace, or it would end up in the
        // output.
        const fs::path work = content.path / ".work";
        for (const fs::path& folder : {content.path / "Images", content.path / "Sounds",
                                       content.path / "Localization", bucket / "videos", work})
            fs::create_directories(folder);
        // The premium run fetches the same clips from premiums/: one folder serves both paths.
        fs::create_directory_symlink("videos", bucket / "premiums");

        progress.Begin("copying the interface", interfaceFiles.size());
        for (const std::string& file : interfaceFiles) {
            Copy(fs::path(interface) / file, content.path / file);
            progress.Advance();
        }

        // The entries point at the pictures inside the plan, so plan.sprites must not grow or
        // shrink until the atlas is packed.
        std::vector<NamedPicture> sprites;
        for (const SpriteJob& s : plan.sprites) sprites.push_back({s.name, &s.picture});
        const Atlas atlas = PackAtlas(sprites);
        WriteText(content.path / "Images/Cards.json", AtlasManifest("Cards", atlas));

        // The long steps side by side, the slowest kind first: encoding when clips are encoded,
        // else the atlas pages' compression.
        std::vector<std::function<void()>> steps, pageSteps;
        // Counted while the steps are lined up, on this thread, so the workers do not touch these
        // numbers.
        int spoken = 0, encoded = 0;
        for (ClipJob& clip : plan.clips) {
            const fs::path stored = bucket / "videos" / clip.fileName;
            const std::string source = manifest.SourcePath(clip.file.value);
            // The step runs after the loop has ended. `clip` refers to an element of plan.clips,
            // which is still there, but `stored` and `source` are locals of one turn and have to
            // be copied into the lambda.
            steps.push_back([&, stored, source] {
                try {
                    if (encode) {
                        EncodeClip(ffmpeg, source, clip.hasAudio, stored.string());
                    } else {
                        Copy(source, stored);
                    }
                } catch (const ToolError& e) {
                    throw BuildFailure(manifest.file + ":" + std::to_string(clip.file.line) +
                                       ": the clip \"" + clip.file.value + "\": " + e.what());
                }
                // Hashed from the stored file, since an encoded clip differs from its source and
                // the bucket manifest has to match what is in the bucket. The results go into this
                // step's own ClipJob, so no lock is needed.
                ObjectDigest digest(ObjectDigest::kSha256);
                if (!ObjectDigest::HashFile(stored.string(), digest))
                    throw BuildFailure(stored.string() + ": cannot read it back");
                clip.digest = digest.Sha256Hex();
                clip.size = fs::file_size(stored);
            });
            encoded += encode ? 1 : 0;
        }
        for (const SoundJob& sound : plan.sounds) {
            const fs::path stored = content.path / "Sounds" / (sound.name + sound.extension);
            if (sound.file.Given()) {
                steps.push_back(
                    [&, stored] { Copy(manifest.SourcePath(sound.file.value), stored); });
                continue;
            }
            ++spoken;
            steps.push_back([&, stored] {
                try {
                    // `language` has to be set here. Structure reports an unknown language as a
                    // problem, and a build with a problem on record does not get this far.
                    SpeakWord(espeak, sound.word, *sound.language, stored.string(), work.string());
                } catch (const ToolError& e) {
                    throw BuildFailure("the word of the card with the sound " + sound.name + ": " +
                                       e.what());
                }
            });
        }
        // `i` is captured by value because the loop goes on changing it. The files are named
        // Cards_0.png, Cards_1.png and so on, the pattern by which PackPart knows them in a later
        // build.
        for (size_t i = 0; i < atlas.pages.size(); ++i) {
            pageSteps.push_back([&, i] {
                SavePng(
                    atlas.pages[i],
                    (content.path / "Images" / ("Cards_" + std::to_string(i) + ".png")).string());
            });
        }
        // With 3 clips, 2 sounds and 2 pages, the pages become steps 5 and 6 when clips are
        // encoded, and steps 0 and 1 when they are not.
        steps.insert(encode ? steps.end() : steps.begin(), pageSteps.begin(), pageSteps.end());
        progress.Begin(encode ? "encoding clips, speaking words, drawing the atlas"
                              : "writing the atlas, sounds and clips",
                       steps.size());
        ParallelFor(steps.size(), jobs, [&](size_t i) {
            steps[i]();
            progress.Advance();
        });
        progress.End();

        // These texts wait until the steps are done, because the bucket manifest needs the digest
        // and size that each clip step sets.
        WriteText(content.path / "Catalogue.json", CatalogueText(plan.catalogue));
        WriteText(content.path / "Localization" / kPackTexts, PackTexts(plan.rows));
        WriteText(bucket / "manifest.json", BucketManifest(plan.clips));
        fs::remove_all(work);
        // Reads the partial folder, so a failure here still leaves the earlier content and bucket
        // as they were.
        Verify(content.path, plan);

        if (!bucketTarget.empty()) {
            // A separate bucket goes in before the content. The other way round, the new content
            // would for a while stand beside a bucket with the old clips, and would stay so if
            // this replacement failed.
            Replace(bucketFolder.path, bucketTarget);
            bucketFolder.kept = true;
        }
        Replace(content.path, out);
        content.kept = true;
        // The path is put together from `out` again, because `bucket` still names the partial
        // folder, which the rename has moved away.
        report.summary = "wrote " + out.string() + ": " + Count(plan.packCount, "pack") + ", " +
                         Count(plan.cardCount, "card") + ", " +
                         Count(atlas.pages.size(), "card atlas page") + ", " +
                         Count(plan.sounds.size(), "word sound") + " (" + std::to_string(spoken) +
                         " spoken), " + Count(plan.clips.size(), "clip") + " (" +
                         std::to_string(encoded) + " encoded) in " +
                         (bucketTarget.empty() ? (out / "bucket").string() : bucketTarget.string());
    } catch (const std::exception& e) {
        // The exception may have come in the middle of a progress phase, which is closed here
        // before the report is made.
        progress.End();
        problems.Add("", 0, e.what());
        return finish(false);
    }
    return finish(true);
}

}  // namespace sc::pack
