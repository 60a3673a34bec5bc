// SPDX-License-Identifier: Apache-2.0
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapters/sdl/SdlHost.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/RuntimeInput.h"

namespace sc {
namespace {

constexpr int kW = 320, kH = 180;

// Motion and button events use different members of the SDL_Event union, so the position goes into
// the one that matches the type. Passing SDL_TOUCH_MOUSEID as `which` marks the event as one SDL
// made from a touch.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.which = which;
        e.motion.x = x, e.motion.y = y;
    } else {
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x, e.button.y = y;
    }
    return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, with y running down, not as
// pixels. The touch device is the same for all events here, so only the finger id tells them
// apart.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x, e.tfinger.y = y;
    return e;
}

// Only the scancode is filled in; the key symbol stays 0, so a key has to be recognised by its
// scancode.
SDL_Event Key(Uint32 type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    return e;
}

// Keeps each scroll delta in order of arrival, so a test can check both how many came and their
// signs.
struct WheelProbe : Component, IScrollHandler {
    std::vector<Vec2> deltas;
    void OnScroll(PointerEventData& e) override { deltas.push_back(e.scrollDelta); }
};

// A canvas at 1:1 scale with two buttons: `low` centred at (60, 40) and `high` at (60, 140),
// in y-up screen pixels.
class SdlHostTest : public ::testing::Test {
protected:
    SdlHostTest()
        : host({.headless = true, .width = kW, .height = kH}),
          rt({.screenWidth = kW, .screenHeight = kH}) {
        Node& canvas = rt.CreateRoot("canvas");
        canvas.AddCanvas().referenceResolution = {kW, kH};
        low = &AddButton(canvas, "low", {60, 40}, lowClicks);
        high = &AddButton(canvas, "high", {60, 140}, highClicks);
        wheel = &low->AddComponent<WheelProbe>();
        // Creating the window can queue events of its own. They are dropped here so that the first
        // Pump sees just what its test pushed.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // Lays the canvas out once, so the buttons have their places before the first press is
        // tested against them.
        rt.RunFrame();
    }
    Node& AddButton(Node& canvas, const char* name, Vec2 centre, int& clicks) {
        Node& b = canvas.CreateChild(name);
        b.SetSize(40, 40);
        // The anchored position counts from the canvas centre, here (160, 90), so a button at (60,
        // 40) gets (-100, -50).
        b.anchoredPosition = centre - Vec2{kW / 2.0f, kH / 2.0f};
        b.AddImage();
        b.AddButton().onClick = [&clicks] { ++clicks; };
        return b;
    }
    // Runs one turn of the main loop: queue the events, let the host pass them to the runtime,
    // then run a frame so the results can be checked. Returns what PumpEvents said, which is false
    // once a quit event was among them.
    bool Pump(const std::vector<SDL_Event>& events) {
        for (SDL_Event e : events) SDL_PushEvent(&e);
        RuntimeInput input(rt);
        const bool running = host.PumpEvents(input);
        rt.RunFrame();
        return running;
    }

    // The host is declared before the runtime, so it is built first and destroyed last.
    SdlHost host;
    Runtime rt;
    Node* low;
    Node* high;
    WheelProbe* wheel;
    int lowClicks = 0, highClicks = 0;
};

TEST_F(SdlHostTest, MouseAndTouchBecomeYUpPointerEvents) {
    // SDL's window coordinates run down: the low button's centre is at row 180 - 40 = 140.
    const float fx = 60.0f / kW, fy = 140.0f / kH;
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        int low, high;
    };
    // Window row 140 hits `low` and row 40 hits `high`, so a missing flip of y would swap the
    // counts. Where a release was lost, the first press on `high` must not click, since the second
    // press replaces it. In the drag case the mouse is released over the button again, yet moving
    // 100 pixels away has already cancelled the click.
    const std::vector<Case> cases = {
        {"mouse click",
         {Mouse(SDL_MOUSEBUTTONDOWN, 60, 140), Mouse(SDL_MOUSEBUTTONUP, 60, 140)},
         1,
         0},
        {"mouse at the mirrored row",
         {Mouse(SDL_MOUSEBUTTONDOWN, 60, 40), Mouse(SDL_MOUSEBUTTONUP, 60, 40)},
         0,
         1},
        {"finger tap", {Finger(SDL_FINGERDOWN, 1, fx, fy), Finger(SDL_FINGERUP, 1, fx, fy)}, 1, 0},
        {"mouse events made from touches are ignored",
         {Mouse(SDL_MOUSEBUTTONDOWN, 60, 140, SDL_TOUCH_MOUSEID),
          Mouse(SDL_MOUSEBUTTONUP, 60, 140, SDL_TOUCH_MOUSEID), Finger(SDL_FINGERDOWN, 1, fx, fy),
          Finger(SDL_FINGERUP, 1, fx, fy)},
         1,
         0},
        {"a second finger taps while the first is down",
         {Finger(SDL_FINGERDOWN, 1, fx, fy), Finger(SDL_FINGERDOWN, 2, fx, 40.0f / kH),
          Finger(SDL_FINGERUP, 2, fx, 40.0f / kH), Finger(SDL_FINGERUP, 1, fx, fy)},
         1,
         1},
        {"a press whose release was lost gives way to the next one",
         {Mouse(SDL_MOUSEBUTTONDOWN, 60, 40), Mouse(SDL_MOUSEBUTTONDOWN, 60, 140),
          Mouse(SDL_MOUSEBUTTONUP, 60, 140)},
         1,
         0},
        {"a finger whose release was lost gives way to its next press",
         {Finger(SDL_FINGERDOWN, 1, fx, 40.0f / kH), Finger(SDL_FINGERDOWN, 1, fx, fy),
          Finger(SDL_FINGERUP, 1, fx, fy)},
         1,
         0},
        {"a drag away from the button cancels the click",
         {Mouse(SDL_MOUSEBUTTONDOWN, 60, 140), Mouse(SDL_MOUSEMOTION, 160, 140),
          Mouse(SDL_MOUSEBUTTONUP, 60, 140)},
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so the counters start again for each. Every case also ends
        // with its pointers released, leaving nothing held for the next.
        lowClicks = highClicks = 0;
        EXPECT_TRUE(Pump(c.events));
        EXPECT_EQ(lowClicks, c.low);
        EXPECT_EQ(highClicks, c.high);
    }
}

SDL_Event Window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

SDL_Event App(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// What the host tells the sink, as words: "down 1", "up 0", "background", ...
struct RecordingSink : IInputSink {
    // Positions are dropped and only pointer ids kept: the mouse is 0 and fingers count from 1.
    // Wheel, back key and resize calls leave no word, so they cannot disturb a comparison.
    std::vector<std::string> said;
    void PointerDown(Vec2, int id) override { said.push_back("down " + std::to_string(id)); }
    void PointerMove(Vec2, int id) override { said.push_back("move " + std::to_string(id)); }
    void PointerUp(Vec2, int id) override { said.push_back("up " + std::to_string(id)); }
    void Wheel(Vec2, Vec2) override {}
    void BackKey() override {}
    void ScreenResized(int, int) override {}
    void WentToBackground() override { said.push_back("background"); }
    void CameToForeground() override { said.push_back("foreground"); }
};

TEST(SdlHostWindowTest, LeavingTheAppIsToldOnceAndForgetsTheHeldPointers) {
    SdlHost host({.headless = true, .width = kW, .height = kH});
    using Said = std::vector<std::string>;
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        Said said;
    };
    // Several system events may describe one departure, but each departure and each return gives
    // one word. Held pointers vanish without an "up", and their later motion or release is
    // ignored. That also frees their ids: finger 2 is "down 2" before the focus loss and "down 1"
    // when it presses again afterwards.
    const Case cases[] = {
        {"the focus lost and found again",
         {Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_FOCUS_GAINED)},
         {"background", "foreground"}},
        {"minimised: back once restored and focused",
         {Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_MINIMIZED),
          Window(SDL_WINDOWEVENT_RESTORED), Window(SDL_WINDOWEVENT_FOCUS_GAINED)},
         {"background", "foreground"}},
        {"hidden (a browser tab in the background) and shown",
         {Window(SDL_WINDOWEVENT_HIDDEN), Window(SDL_WINDOWEVENT_SHOWN)},
         {"background", "foreground"}},
        {"a phone's system sends the app away",
         {App(SDL_APP_WILLENTERBACKGROUND), App(SDL_APP_DIDENTERBACKGROUND),
          App(SDL_APP_WILLENTERFOREGROUND), App(SDL_APP_DIDENTERFOREGROUND)},
         {"background", "foreground"}},
        {"fingers held when the focus goes have no release; a finger that presses again is new",
         {Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), Finger(SDL_FINGERDOWN, 2, 0.2f, 0.5f),
          Window(SDL_WINDOWEVENT_FOCUS_LOST), Finger(SDL_FINGERUP, 1, 0.5f, 0.5f),
          Finger(SDL_FINGERMOTION, 2, 0.3f, 0.5f), Window(SDL_WINDOWEVENT_FOCUS_GAINED),
          Finger(SDL_FINGERDOWN, 2, 0.2f, 0.5f), Finger(SDL_FINGERUP, 2, 0.2f, 0.5f)},
         {"down 1", "down 2", "background", "foreground", "down 1", "up 1"}},
        {"the mouse held when the window is minimised has no release",
         {Mouse(SDL_MOUSEBUTTONDOWN, 60, 140), Window(SDL_WINDOWEVENT_MINIMIZED),
          Mouse(SDL_MOUSEBUTTONUP, 60, 140), Window(SDL_WINDOWEVENT_RESTORED)},
         {"down 0", "background", "foreground"}},
        {"a press on a visible window that never said it had the focus brings the app back",
         {Window(SDL_WINDOWEVENT_FOCUS_LOST), Mouse(SDL_MOUSEBUTTONDOWN, 60, 140),
          Mouse(SDL_MOUSEBUTTONUP, 60, 140)},
         {"background", "foreground", "down 0", "up 0"}},
        {"but not on a minimised one",
         {Window(SDL_WINDOWEVENT_MINIMIZED), Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f),
          Window(SDL_WINDOWEVENT_RESTORED)},
         {"background", "down 1", "foreground"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The host and SDL's queue outlive a single case, so leftovers are removed before the next
        // events go in.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        for (SDL_Event e : c.events) SDL_PushEvent(&e);
        RecordingSink sink;
        host.PumpEvents(sink);
        // A finger left down by the case is forgotten with the next focus loss.
        host.PostWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        // Regaining the focus puts the host back in the foreground, the state in which the next
        // case has to start.
        host.PostWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        host.PumpEvents(sink);
        // Cuts off the "background" and "foreground" that the extra focus loss and return just
        // added, leaving the words of the case itself.
        sink.said.resize(sink.said.size() - 2);
        EXPECT_EQ(sink.said, c.said);
        EXPECT_FALSE(host.InBackground());
    }
}

TEST_F(SdlHostTest, WheelKeysQuitAndResize) {
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.mouseX = 60, w.wheel.mouseY = 140;  // over the low button
    w.wheel.preciseY = 2, w.wheel.y = 2;
    SDL_Event flipped = w;
    // With the flipped direction SDL reports the amount with its sign reversed, so the host has to
    // negate it: the same 2 arrives as -2.
    flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    Pump({w, flipped});
    // A fatal check, because the next lines index both entries. Two wheel events in one pump must
    // stay two deltas and not be summed.
    ASSERT_EQ(wheel->deltas.size(), 2u);
    EXPECT_EQ(wheel->deltas[0], (Vec2{0, 2}));
    EXPECT_EQ(wheel->deltas[1], (Vec2{0, -2}));

    Pump({Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE)});
    EXPECT_FALSE(rt.Input().BackKeyReleasedThisFrame()) << "the back key acts on release";
    for (SDL_Scancode code : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_AC_BACK}) {
        Pump({Key(SDL_KEYUP, code)});
        EXPECT_TRUE(rt.Input().BackKeyReleasedThisFrame()) << SDL_GetScancodeName(code);
    }

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(Pump({quit}));
    // The quit answer belongs to the pump that met the event; the next one reports running again.
    EXPECT_TRUE(Pump({}));

    SDL_SetWindowSize(host.Window(), 400, 300);
    // Nothing is pushed by the test: this pump picks up the events SDL queued itself for the new
    // size, and the runtime learns its screen size from them.
    Pump({});
    EXPECT_EQ(host.OutputWidth(), 400);
    EXPECT_EQ(rt.ScreenWidth(), 400);
    EXPECT_EQ(rt.ScreenHeight(), 300);
    EXPECT_TRUE(host.TakeRedrawRequest()) << "a resized window is drawn again";
}

TEST_F(SdlHostTest, WaitingHandsOverWhatArrivesAndWindowsThatLostTheirPixelsAreDrawnAgain) {
    RuntimeInput input(rt);
    // Clears a request that may be left from start-up, so the check after the wait speaks for the
    // wait alone.
    host.TakeRedrawRequest();
    // True means the app keeps running, not that an event came, so a wait that times out returns
    // it as well.
    EXPECT_TRUE(host.WaitEvents(input, 0.002));  // nothing arrives: back after the wait
    EXPECT_FALSE(host.TakeRedrawRequest());

    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&exposed);
    SDL_Event down = Mouse(SDL_MOUSEBUTTONDOWN, 60, 140), up = Mouse(SDL_MOUSEBUTTONUP, 60, 140);
    SDL_PushEvent(&down);
    SDL_PushEvent(&up);
    // One call hands over everything queued: the exposed event asks for a redraw, and the press
    // and release make the click.
    EXPECT_TRUE(host.WaitEvents(input, 10.0));  // returns with what is waiting, not after 10 s
    rt.RunFrame();
    EXPECT_EQ(lowClicks, 1);
    EXPECT_TRUE(host.TakeRedrawRequest());
    // Taking the request also clears it, so one lost picture leads to one redraw.
    EXPECT_FALSE(host.TakeRedrawRequest()) << "once";

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // A quit event ends the wait early and gives false, just as it does through PumpEvents.
    EXPECT_FALSE(host.WaitEvents(input, 10.0));
}

}  // namespace
}  // namespace sc
