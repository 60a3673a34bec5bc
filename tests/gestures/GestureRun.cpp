// SPDX-License-Identifier: Apache-2.0
#include "gestures/GestureRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "engine/automation/ScriptRunner.h"
#include "engine/input/EventSystem.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/Carousel.h"
#include "features/deck/DeckGestures.h"
#include "features/deck/SoundCard.h"
#include "features/deck/SoundCardDeck.h"
#include "features/packs/PackSelector.h"
#include "features/shell/ParentalGate.h"
#include "features/ui/Popup.h"
#include "features/video/AdjustVideo.h"
#include "gestures/AppInvariants.h"
#include "ports/VideoPlayer.h"
#include "support/HeadlessApp.h"
#include "support/HttpFaultServer.h"
#include "support/TempDir.h"

namespace sc::test {

namespace fs = std::filesystem;

namespace {

// Plays gestures into a headless app, frame by frame, until an invariant breaks or the list ends.
// The constructor sets up a clip folder, a server with faults and the app, all derived from the
// seed. Next chooses a gesture from the app's present state, Perform turns it into input events
// and calls to Frame, and Frame asks AppInvariants for a verdict. The first broken invariant is
// stored in failure_, which ends the loops of RunRandom and Replay; without one, both finish with
// GoHome, which checks that the pack screen can still be reached.
constexpr float kWidth = 1920, kHeight = 1080;
constexpr int kHomeFrames = 45;            // between the steps of the way home
constexpr double kHomeBudgetSeconds = 20;  // app time the way home may take

// Right-aligns a number: 12 at width 5 gets three spaces in front. The max with 0 keeps a number
// wider than the column from giving a negative count, which would turn into a huge size_t.
std::string Pad(long n, int width) {
    std::string s = std::to_string(n);
    return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(s.size()))), ' ') +
           s;
}

// An inactive node hides its whole subtree, so the walk stops there. A button that is too
// transparent is left out itself, but its children are still visited.
void Collect(Node& n, std::vector<Node*>& out) {
    if (!n.ActiveSelf()) return;
    if (n.button && n.GroupAlpha() > 0.01f) out.push_back(&n);
    for (const auto& c : n.Children()) Collect(*c, out);
}

}  // namespace

// The order matters: the folder is filled before the server serves it, the app needs the server's
// address, and the invariants need the app.
GestureRun::GestureRun(uint32_t seed, Network network) : seed_(seed), rng_(seed) {
    const bool faulty = network == Network::Faulty;
    // The bucket: the demo clips, linked, with a damaged one now and then.
    bucketDir_ = std::make_unique<TempDir>("gestures-bucket");
    const fs::path content = fs::path(SC_TEST_CONTENT_DIR) / "bucket";
    std::vector<std::string> videos;
    for (const char* folder : {"videos", "premiums"}) {
        fs::create_directories(bucketDir_->Path() / folder);
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(content / folder)) files.push_back(entry);
        // The order of a directory listing is unspecified. Sorting makes an index such as
        // videos[3] mean the same clip each time a seed is run.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            fs::create_symlink(file, bucketDir_->Path() / folder / file.filename());
            if (std::string(folder) == "videos") videos.push_back(file.filename().string());
        }
    }
    // The setup has its own generator, so its draws take nothing from rng_, which chooses the
    // gestures.
    std::mt19937 plan(seed ^ 0x5eed5eedu);
    // Gives 0 to n - 1; n must not be 0. An added, removed or reordered call changes the setup
    // that a seed stands for.
    const auto pick = [&](uint32_t n) { return static_cast<uint32_t>(plan() % n); };
    if (faulty && pick(4) == 0) {
        // The index runs from 0 to 7, so the videos folder must hold at least eight files.
        const fs::path damaged = bucketDir_->Path() / "videos" / videos[pick(8)];
        // The entry is a link to the shared test content. It must go before the write, which would
        // otherwise follow the link and overwrite the real clip.
        fs::remove(damaged);
        bucketDir_->Write(fs::relative(damaged, bucketDir_->Path()).string(), "not a video");
    }
    server_ = std::make_unique<HttpFaultServer>(bucketDir_->Path());
    // Some downloads fail or stall, once or twice, in every way the network can.
    for (const std::string& name : videos) {
        // Three clips in ten get a fault, as only draws of 0, 1 and 2 pass.
        if (!faulty || pick(10) >= 3) continue;
        // The byte count lies between 1000 and 60999. It is drawn before the switch, even for the
        // status fault, which does not use it.
        const int64_t after = 1000 + pick(60000);
        HttpFaultServer::Fault fault;
        switch (pick(5)) {
            case 0:
                fault = HttpFaultServer::Status(pick(2) ? 503 : 404);
                break;
            case 1:
                fault = HttpFaultServer::BreakAfter(after);
                break;
            case 2:
                fault = HttpFaultServer::ResetAfter(after);
                break;
            case 3:
                fault = HttpFaultServer::StallAfter(
                    after, std::chrono::milliseconds(200 + static_cast<int>(pick(900))));
                break;
            default:
                fault = HttpFaultServer::ShortBody(after);
                break;
        }
        server_->SetFault("/videos/" + name, fault.Times(1 + static_cast<int>(pick(2))));
    }
    if (faulty && pick(8) == 0)
        server_->SetFault("/premiums/" + videos[pick(8)], HttpFaultServer::Status(503));

    HeadlessAppOptions options;
    options.bucket = server_->BaseUrl();
    // Now and then the app is out of date, and the update notice comes (and comes back after OK).
    if (faulty && pick(6) == 0) options.appVersion = "0.0.1";
    app_ = std::make_unique<HeadlessApp>(options);
    // The data folder may start with a clip, good or damaged.
    if (!faulty) {
        // With a healthy network, the clips whose names start with "pack1_" are in the data folder
        // from the start, so they need no download first.
        for (const std::string& name : videos) {
            if (name.rfind("pack1_", 0) == 0) app_->InstallClip(name);
        }
    }
    // A healthy run goes straight to the default case without a draw. In a faulty one, 0 leaves a
    // damaged clip, 1 a good one, and 2 and 3 nothing.
    switch (faulty ? pick(4) : 3) {
        case 0: {
            std::ofstream(fs::path(app_->DataDir()) / videos[pick(8)], std::ios::binary)
                << "half a clip";
            break;
        }
        case 1:
            app_->InstallClip(videos[pick(8)]);
            break;
        default:
            break;
    }
    invariants_ = std::make_unique<AppInvariants>(*app_);
}

// AppInvariants holds references to parts of the app, so it is released before it. The clip folder
// is a member released after this body, when the server no longer reads from it.
GestureRun::~GestureRun() {
    // The app goes first: its transfers end while the server still answers.
    invariants_.reset();
    app_.reset();
    server_.reset();
}

// Gives 0 to n - 1. With n = 0 it returns 0 and draws nothing, so the random sequence does not
// move.
uint32_t GestureRun::Random(uint32_t n) {
    return n == 0 ? 0 : static_cast<uint32_t>(rng_() % n);
}

// The shift leaves 24 bits of a 32-bit draw, as many as a float holds exactly. Divided by 2^24
// they give a fraction from 0 to just below 1, which is scaled to the range.
float GestureRun::Uniform(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(rng_() >> 8) / static_cast<float>(1u << 24);
}

// Runs one frame and checks it. After a failure frames still run, so a gesture can finish its
// releases, but the checks stop and failure_ keeps the first finding.
void GestureRun::Frame() {
    app_->Frames(1);
    ++frames_;
    if (!failure_.empty()) return;
    std::string broken = invariants_->Check(app_->Rt().Input().IsPointerDown());
    if (broken.empty()) return;
    failure_ = Report(broken);
    // SC_GESTURE_SHOTS=FOLDER keeps a picture of the moment each failure is found.
    if (const char* folder = std::getenv("SC_GESTURE_SHOTS"); folder && *folder) {
        const std::string file =
            (fs::path(folder) / ("seed-" + std::to_string(seed_) + ".png")).string();
        app_->Host().Screenshot(file);
        failure_ += "picture: " + file + "\n";
    }
}

std::string GestureRun::Report(const std::string& failure) const {
    std::ostringstream out;
    out << "seed " << seed_ << ", frame " << frames_ << ", after gesture " << done_.size() << ": "
        << failure << "\nlast log lines:\n"
        << invariants_->RecentLog() << "replay with the gestures:\n";
    // The gestures are numbered from 1. The number is only for the reader: ParseGestures expects a
    // line to start with the gesture's word.
    for (size_t i = 0; i < done_.size(); ++i)
        out << Pad(static_cast<long>(i + 1), 5) << "  " << done_[i].Text() << "\n";
    return out.str();
}

void GestureRun::Perform(const Gesture& g) {
    // Recorded before it is played, so a failure in the middle of a gesture lists that gesture as
    // the last one.
    done_.push_back(g);
    EventSystem& input = app_->Rt().Input();
    switch (g.kind) {
        case Gesture::Kind::Wait:
            // Only a wait can stop at a failure, since it has no finger to lift.
            for (int i = 0; i < g.frames && failure_.empty(); ++i) Frame();
            break;
        case Gesture::Kind::Back:
            input.BackKey();
            Frame();
            break;
        case Gesture::Kind::Tap:
            input.PointerDown(g.at);
            // Must come before the next Frame: a clip that starts without a touch since the return
            // to the app counts as broken.
            invariants_->NoteTouch();
            // At least one frame passes between press and release, even when the text says 0.
            for (int i = 0; i < std::max(1, g.frames); ++i) Frame();
            input.PointerUp(g.at);
            Frame();
            break;
        case Gesture::Kind::Drag: {
            input.PointerDown(g.at);
            invariants_->NoteTouch();
            Frame();
            const int steps = std::max(1, g.frames);
            for (int i = 1; i <= steps; ++i) {
                // The share of the way runs from 1/steps to 1. For a movement of -300 over 9
                // frames, the first step is at -33.3 and the ninth at -300, where the release
                // follows.
                const float t = static_cast<float>(i) / static_cast<float>(steps);
                input.PointerMove({g.at.x + g.by.x * t, g.at.y + g.by.y * t});
                Frame();
            }
            for (int i = 0; i < g.hold; ++i) Frame();
            input.PointerUp({g.at.x + g.by.x, g.at.y + g.by.y});
            Frame();
            break;
        }
        case Gesture::Kind::Press:
            input.PointerDown(g.at, g.pointer);
            invariants_->NoteTouch();
            for (int i = 0; i < std::max(1, g.frames); ++i) Frame();
            break;
        case Gesture::Kind::Pair: {
            // Taps and drags use pointer 0, so the two fingers of a pair have numbers of their
            // own.
            constexpr int kFirst = 1, kSecond = 2;
            input.PointerDown(g.at, kFirst);
            invariants_->NoteTouch();
            Frame();
            const int steps = std::max(1, g.frames);
            bool secondDown = false;
            for (int i = 1; i <= steps; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(steps);
                input.PointerMove({g.at.x + g.by.x * t, g.at.y + g.by.y * t}, kFirst);
                // With start 5 and hold 3 the second finger goes down before the frame of step 5
                // and up before that of step 8. A start beyond the last step means it never
                // presses.
                if (i == g.start) input.PointerDown(g.at2, kSecond), secondDown = true;
                if (secondDown && i == g.start + g.hold)
                    input.PointerUp(g.at2, kSecond), secondDown = false;
                Frame();
            }
            // The hold may outlast the drag: with 4 steps, start 4 and hold 3, step 7 never comes,
            // so the finger is lifted here.
            if (secondDown) input.PointerUp(g.at2, kSecond);
            input.PointerUp({g.at.x + g.by.x, g.at.y + g.by.y}, kFirst);
            Frame();
            break;
        }
        case Gesture::Kind::Window:
            // A name that WindowChangeNamed does not know changes nothing, but the frame still
            // runs.
            if (auto change = WindowChangeNamed(g.change)) app_->Host().ChangeWindow(*change);
            Frame();
            break;
    }
}

// Lists the buttons that show, including those that cannot be pressed now; callers that want only
// pressable ones filter with IsClickable.
std::vector<Node*> GestureRun::TapTargets() const {
    std::vector<Node*> out;
    for (const auto& root : app_->Rt().Roots()) Collect(*root, out);
    // The exit confirmation's yes ends the app, and with it the run.
    Popup& popup = Find<Popup>(*app_);
    if (popup.Type() == PopupType::ExitConfirm) {
        std::erase_if(out, [](Node* n) { return n->Name() == "buttonYes"; });
    }
    return out;
}

// The cases are tried in order and the first that applies returns. Each draw moves rng_, so a new
// or reordered Chance gives every existing seed a different run.
Gesture GestureRun::Next() {
    Gesture g;
    // Away from the app nothing is touched: it waits, and the user comes back.
    if (app_->Rt().InBackground()) {
        // Half of the picks wait 10 to 209 frames; the other half bring the app back.
        if (Chance(0.5f)) {
            g.kind = Gesture::Kind::Wait;
            g.frames = 10 + static_cast<int>(Random(200));
        } else {
            g.kind = Gesture::Kind::Window;
            g.change = "restore";
        }
        return g;
    }
    if (Chance(0.03f)) {
        static const char* const kLeave[] = {"lose-focus", "minimise", "hide"};
        g.kind = Gesture::Kind::Window;
        g.change = kLeave[Random(3)];
        return g;
    }
    // A grown-up holds the gate's button long enough, now and then.
    if (ParentalGate& gate = Find<ParentalGate>(*app_); gate.IsOpen() && Chance(0.4f)) {
        g.kind = Gesture::Kind::Tap;
        g.at = CentreOf(*gate.buttonHold) + Vec2{Uniform(-30, 30), Uniform(-30, 30)};
        // Seven holds in ten last 185 to 199 frames, the rest 1 to 170, so long and short holds do
        // not overlap.
        g.frames =
            Chance(0.7f) ? 185 + static_cast<int>(Random(15)) : 1 + static_cast<int>(Random(170));
        return g;
    }
    SoundCardDeck& deck = Find<SoundCardDeck>(*app_);
    // The deck is where most of the moments are: on the pack screen the child soon opens a pack.
    const bool packScreen = invariants_->OnPackScreen() && !invariants_->DialogOpen();
    // A docked card is there to be played or sung, and a clip to be watched to its end.
    std::vector<Node*> commands;
    for (Node* b : {deck.buttonPlay, deck.buttonSing, deck.buttonPause}) {
        if (EventSystem::IsClickable(*b)) commands.push_back(b);
    }
    const bool playing = Find<AdjustVideo>(*app_).videoPlayer->IsPlaying();
    // Chance stands last so that it draws only while a clip plays with no dialog open. The wait is
    // 120 to 319 frames.
    if (!invariants_->DialogOpen() && playing && Chance(0.25f)) {
        g.kind = Gesture::Kind::Wait;
        g.frames = 120 + static_cast<int>(Random(200));
        return g;
    }
    if (!invariants_->DialogOpen() && !commands.empty() && Chance(0.3f)) {
        g.kind = Gesture::Kind::Tap;
        g.at = CentreOf(*commands[Random(static_cast<uint32_t>(commands.size()))]);
        g.frames = 1 + static_cast<int>(Random(3));
        return g;
    }
    // Exactly 0 is the mark for tapping the start button, set in about a third of the picks on the
    // pack screen. Otherwise r is an even draw, and the limits below are running totals: 0.30 to
    // 0.36, for example, is a 6% share.
    const float r = packScreen && Chance(0.35f) ? 0.0f : Uniform(0, 1);
    if (packScreen && r == 0.0f) {
        Node* start = Find<SoundCardDeck>(*app_).packSelector->buttonStart;
        g.kind = Gesture::Kind::Tap;
        g.at = CentreOf(*start) + Vec2{Uniform(-20, 20), Uniform(-10, 10)};
        g.frames = 1 + static_cast<int>(Random(3));
    } else if (r < 0.30f) {
        // A tap on something that shows: mostly what can be pressed now, sometimes what cannot.
        std::vector<Node*> targets = TapTargets();
        if (Chance(0.75f)) {
            std::vector<Node*> pressable;
            for (Node* n : targets) {
                if (EventSystem::IsClickable(*n)) pressable.push_back(n);
            }
            // If nothing can be pressed, the full list stays, so the tap still lands on something
            // that shows.
            if (!pressable.empty()) targets = pressable;
        }
        g.kind = Gesture::Kind::Tap;
        if (targets.empty()) {
            g.at = {Uniform(0, kWidth), Uniform(0, kHeight)};
        } else {
            Node* target = targets[Random(static_cast<uint32_t>(targets.size()))];
            g.at = CentreOf(*target) + Vec2{Uniform(-12, 12), Uniform(-12, 12)};
        }
        g.frames = 1 + static_cast<int>(Random(4));
    } else if (r < 0.36f) {
        g.kind = Gesture::Kind::Tap;
        g.at = {Uniform(0, kWidth), Uniform(0, kHeight)};
        g.frames = 1 + static_cast<int>(Random(6));
    } else if (r < 0.78f) {
        // A pull or a swipe on a card: mostly the centred one, sometimes its neighbours.
        std::vector<CarouselCell*> cells = deck.scroller->ActiveCells();
        CarouselCell* cell = nullptr;
        if (!cells.empty()) {
            cell = cells[Random(static_cast<uint32_t>(cells.size()))];
            // The random cell gives way to the one nearest to x = 0, the row's centre: of cells at
            // -600, 0 and 600, the middle one wins.
            if (Chance(0.7f)) {
                for (CarouselCell* c : cells) {
                    if (std::fabs(c->GetNode().LocalPosition().x) <
                        std::fabs(cell->GetNode().LocalPosition().x))
                        cell = c;
                }
            }
        }
        // Without an active cell the drag starts around (960, 540). The cast relies on the deck's
        // cells being SoundCards.
        const Vec2 centre =
            cell ? CentreOf(*static_cast<SoundCard*>(cell)->image) : Vec2{kWidth / 2, kHeight / 2};
        g.kind = Gesture::Kind::Drag;
        g.at = centre + Vec2{Uniform(-120, 120), Uniform(-150, 150)};
        const float pull = Uniform(0, 1);
        // Of the 42% spent on cards, 26% are vertical pulls and 16% sideways swipes. Y points up,
        // so a negative movement goes down.
        if (r < 0.62f) {
            if (pull < 0.55f)
                g.by = {Uniform(-15, 15), -Uniform(120, 420)};  // down into the dock
            else if (pull < 0.75f)
                g.by = {Uniform(-10, 10), -Uniform(10, 90)};  // a short pull
            else
                g.by = {Uniform(-15, 15), Uniform(20, 300)};  // up, out of the dock
        } else {
            g.by = {(Chance(0.5f) ? -1.0f : 1.0f) * Uniform(20, 1100), Uniform(-40, 40)};
        }
        g.frames = 1 + static_cast<int>(Random(40));
        g.hold = Chance(0.4f) ? static_cast<int>(Random(12)) : 0;
        // A second finger taps something while the first pulls or swipes, or a pull's release
        // is lost (the window was left between the press and the release).
        const float second = Uniform(0, 1);
        // The pull or swipe chosen above is kept as the first finger's part; 12% of them gain a
        // second finger and a further 4% become a press without a release.
        if (second < 0.12f) {
            std::vector<Node*> targets = TapTargets();
            std::erase_if(targets, [](Node* n) { return !EventSystem::IsClickable(*n); });
            g.kind = Gesture::Kind::Pair;
            g.frames = std::max(g.frames, 4);
            g.at2 = targets.empty()
                        ? Vec2{Uniform(0, kWidth), Uniform(0, kHeight)}
                        : CentreOf(*targets[Random(static_cast<uint32_t>(targets.size()))]);
            // The start lies within 1 to g.frames, so the second finger does press during the
            // drag.
            g.start = 1 + static_cast<int>(Random(static_cast<uint32_t>(g.frames)));
            g.hold = 1 + static_cast<int>(Random(6));
        } else if (second < 0.16f) {
            g.kind = Gesture::Kind::Press;
            // Pointer 0 is the one taps and drags use, and 1 the first finger of a pair, so a
            // later gesture can meet a pointer that is still down.
            g.pointer = static_cast<int>(Random(2));
            g.frames = 1 + static_cast<int>(Random(30));
        }
    } else if (r < 0.83f) {
        g.kind = Gesture::Kind::Drag;
        g.at = {Uniform(0, kWidth), Uniform(0, kHeight)};
        g.by = {Uniform(-900, 900), Uniform(-600, 600)};
        g.frames = 1 + static_cast<int>(Random(30));
        g.hold = static_cast<int>(Random(6));
    } else if (r < 0.89f) {
        g.kind = Gesture::Kind::Back;
    } else {
        g.kind = Gesture::Kind::Wait;
        const float w = Uniform(0, 1);
        // Six waits in ten last 1 to 40 frames, three 40 to 149 and one 150 to 399.
        g.frames = w < 0.6f   ? 1 + static_cast<int>(Random(40))
                   : w < 0.9f ? 40 + static_cast<int>(Random(110))
                              : 150 + static_cast<int>(Random(250));
    }
    // A finger stays on the screen.
    g.at = {std::clamp(g.at.x, 1.0f, kWidth - 1), std::clamp(g.at.y, 1.0f, kHeight - 1)};
    return g;
}

// The count covers the gestures chosen by Next. The waits between them are extra, but they are
// recorded too, because a replay needs the same timing.
std::string GestureRun::RunRandom(int count) {
    for (int i = 0; i < count && failure_.empty(); ++i) {
        // Bursts land during whatever the last gesture started; between bursts the app rests a
        // little.
        if (burst_ > 0) {
            --burst_;
        } else if (Chance(0.15f)) {
            // A burst of n gives n turns with a short gap, this one included: with 2, this turn
            // and the next wait 0 to 2 frames, and the one after that 0 to 19 again.
            burst_ = 2 + static_cast<int>(Random(5));
        }
        const int gap = burst_ > 0 ? static_cast<int>(Random(3)) : static_cast<int>(Random(20));
        if (gap > 0) {
            // A new Gesture is a wait by default, so only its length is set.
            Gesture wait;
            wait.frames = gap;
            Perform(wait);
        }
        // The wait itself may have broken an invariant; then no further gesture is chosen.
        if (failure_.empty()) {
            Perform(Next());
            ++performed_;
        }
    }
    if (!failure_.empty()) return failure_;
    return GoHome();
}

std::string GestureRun::Replay(const std::vector<Gesture>& gestures) {
    for (const Gesture& g : gestures) {
        if (!failure_.empty()) break;
        Perform(g);
    }
    if (!failure_.empty()) return failure_;
    return GoHome();
}

// Looks at the state, takes one step, rests 45 frames and looks again. It returns an empty string
// once the pack screen is free, and otherwise a report.
std::string GestureRun::GoHome() {
    SoundCardDeck& deck = Find<SoundCardDeck>(*app_);
    Runtime& rt = app_->Rt();
    // The limit is counted on the app's clock, which the frames played here move on.
    const double deadline = rt.Time() + kHomeBudgetSeconds;
    const size_t before = done_.size();
    while (failure_.empty()) {
        const bool deckShown = rt.UI().IsVisible("PlayerMode");
        if (invariants_->OnPackScreen() && !invariants_->DialogOpen() && !deck.isDocked &&
            !rt.InBackground()) {
            // Only success trims the list. If a step breaks an invariant or the time runs out, the
            // steps home stay in the report.
            done_.resize(before);  // the way home is not part of the replay
            return {};
        }
        if (rt.Time() > deadline) break;
        Gesture g;
        if (rt.InBackground()) {
            g.kind = Gesture::Kind::Window;
            g.change = "restore";
        } else if (invariants_->DialogOpen() || deck.isDocked || !deckShown) {
            // Back closes a dialog, releases a docked card or leaves another screen, one step per
            // round. Only a free deck is left by its home button.
            g.kind = Gesture::Kind::Back;
        } else {
            g.kind = Gesture::Kind::Tap;
            g.at = CentreOf(*deck.buttonHome);
        }
        Perform(g);
        Gesture wait;
        wait.frames = kHomeFrames;
        Perform(wait);
    }
    if (!failure_.empty()) return failure_;
    std::ostringstream state;
    state << "stuck: the back key and home do not lead to the pack screen (lobby "
          << rt.UI().IsVisible("LobbyMode") << ", deck " << rt.UI().IsVisible("PlayerMode")
          << ", docked " << deck.isDocked << ", dialogs open:";
    for (const std::string& d : invariants_->OpenDialogs()) state << " " << d;
    state << ")";
    // The time ran out with no invariant broken, so the report is built here from the state and
    // returned without being stored in failure_.
    return Report(state.str());
}

}  // namespace sc::test
