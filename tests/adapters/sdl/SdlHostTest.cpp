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

SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x, e.tfinger.y = y;
    return e;
}

SDL_Event Key(Uint32 type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    return e;
}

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
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        rt.RunFrame();
    }
    Node& AddButton(Node& canvas, const char* name, Vec2 centre, int& clicks) {
        Node& b = canvas.CreateChild(name);
        b.SetSize(40, 40);
        b.anchoredPosition = centre - Vec2{kW / 2.0f, kH / 2.0f};
        b.AddImage();
        b.AddButton().onClick = [&clicks] { ++clicks; };
        return b;
    }
    bool Pump(const std::vector<SDL_Event>& events) {
        for (SDL_Event e : events) SDL_PushEvent(&e);
        RuntimeInput input(rt);
        const bool running = host.PumpEvents(input);
        rt.RunFrame();
        return running;
    }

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
        {"a second finger is ignored during a gesture",
         {Finger(SDL_FINGERDOWN, 1, fx, fy), Finger(SDL_FINGERDOWN, 2, fx, 40.0f / kH),
          Finger(SDL_FINGERUP, 2, fx, 40.0f / kH), Finger(SDL_FINGERUP, 1, fx, fy)},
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
        lowClicks = highClicks = 0;
        EXPECT_TRUE(Pump(c.events));
        EXPECT_EQ(lowClicks, c.low);
        EXPECT_EQ(highClicks, c.high);
    }
}

TEST_F(SdlHostTest, WheelKeysQuitAndResize) {
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.mouseX = 60, w.wheel.mouseY = 140;  // over the low button
    w.wheel.preciseY = 2, w.wheel.y = 2;
    SDL_Event flipped = w;
    flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    Pump({w, flipped});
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
    EXPECT_TRUE(Pump({}));

    SDL_SetWindowSize(host.Window(), 400, 300);
    Pump({});
    EXPECT_EQ(host.OutputWidth(), 400);
    EXPECT_EQ(rt.ScreenWidth(), 400);
    EXPECT_EQ(rt.ScreenHeight(), 300);
    EXPECT_TRUE(host.TakeRedrawRequest()) << "a resized window is drawn again";
}

TEST_F(SdlHostTest, WaitingHandsOverWhatArrivesAndWindowsThatLostTheirPixelsAreDrawnAgain) {
    RuntimeInput input(rt);
    host.TakeRedrawRequest();
    EXPECT_TRUE(host.WaitEvents(input, 0.002));  // nothing arrives: back after the wait
    EXPECT_FALSE(host.TakeRedrawRequest());

    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&exposed);
    SDL_Event down = Mouse(SDL_MOUSEBUTTONDOWN, 60, 140), up = Mouse(SDL_MOUSEBUTTONUP, 60, 140);
    SDL_PushEvent(&down);
    SDL_PushEvent(&up);
    EXPECT_TRUE(host.WaitEvents(input, 10.0));  // returns with what is waiting, not after 10 s
    rt.RunFrame();
    EXPECT_EQ(lowClicks, 1);
    EXPECT_TRUE(host.TakeRedrawRequest());
    EXPECT_FALSE(host.TakeRedrawRequest()) << "once";

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(host.WaitEvents(input, 10.0));
}

}  // namespace
}  // namespace sc
