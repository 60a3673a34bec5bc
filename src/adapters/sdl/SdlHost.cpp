// SPDX-License-Identifier: Apache-2.0
#include "adapters/sdl/SdlHost.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "base/Log.h"

namespace sc {
namespace {

// Whether the machine offers a graphics processor to draw with. On Linux that is a render node of
// the kernel's graphics drivers; elsewhere it is taken for granted.
bool HasGraphicsProcessor() {
#ifdef __linux__
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    }
    return false;
#else
    return true;
#endif
}

// Whether an OpenGL renderer draws on the CPU (Mesa's llvmpipe and softpipe, other software
// rasterisers), read from its GL_RENDERER string.
bool DrawsOnTheCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
        std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
    if (!name) return false;
    const std::string text = name;
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (text.find(soft) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

SdlHost::SdlHost(SdlHostOptions options) : options_(std::move(options)) {
    if (options_.width <= 0) options_.width = 1920;
    if (options_.height <= 0) options_.height = 1080;
    if (options_.headless) {
        // Overrides SDL_VIDEODRIVER from the environment too: a headless run never opens a display.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        // Otherwise SDL presents the software frame through an EGL renderer (Mesa's llvmpipe
        // here), which costs a texture upload per frame and leaks at exit.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    }
    // Touches arrive as finger events only; without these each tap would come twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The back key of phones arrives as SDL_SCANCODE_AC_BACK instead of ending the activity.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (!options_.headless && !options_.appId.empty()) {
        // SDL names the window's class (X11) and app id (Wayland) from these when video starts;
        // a value the user set is kept.
        SDL_setenv("SDL_VIDEO_X11_WMCLASS", options_.appId.c_str(), 0);
        SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", options_.appId.c_str(), 0);
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        throw RenderError(std::string("SDL video could not start: ") + SDL_GetError());
    }

    Uint32 windowFlags = 0;
    RectI place{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), options_.width,
                options_.height};
    std::optional<RectI> usable;
    if (!options_.headless) {
        windowFlags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options_.fullscreen) windowFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_Rect bounds{};
        if (options_.fit != WindowFit::Exact && SDL_GetDisplayUsableBounds(0, &bounds) == 0 &&
            bounds.w > 0 && bounds.h > 0) {
            usable = RectI{bounds.x, bounds.y, bounds.w, bounds.h};
            place = PlaceWindow(options_.width, options_.height, options_.fit, *usable, {});
        }
    }
    window_ =
        SDL_CreateWindow(options_.title.c_str(), place.x, place.y, place.w, place.h, windowFlags);
    if (!window_) {
        const std::string error = SDL_GetError();
        SDL_Quit();
        throw RenderError("window could not be created: " + error);
    }
    windowedWidth_ = place.w;
    windowedHeight_ = place.h;
    if (!options_.headless) {
        SetIcon();
        if (usable && !options_.fullscreen) FitFrame(*usable);
    }

    SDL_Renderer* renderer = nullptr;
    // A renderer asked for by name (SDL_RENDER_DRIVER) is taken as it is.
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool chosen = asked && *asked;
    if (!options_.headless && (chosen || HasGraphicsProcessor())) {
        renderer =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!renderer) {
            log::Warn("No accelerated renderer ({}); drawing in software", SDL_GetError());
        } else if (!chosen && DrawsOnTheCpu(renderer)) {
            log::Info("OpenGL draws on the CPU here; drawing with SDL's software renderer");
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
    }
    if (!renderer) {
        // The software frame goes to the window as it is, not through an OpenGL texture.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
        // No vsync: the frame loop paces itself, and SDL would otherwise sleep in every present.
        renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        const std::string error = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_Quit();
        throw RenderError("renderer could not be created: " + error);
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    rendererName_ = info.name ? info.name : "?";
    log::Info("Renderer: {} ({}, {}x{})", rendererName_, SDL_GetCurrentVideoDriver(),
              windowedWidth_, windowedHeight_);
    renderer_ = std::make_unique<SdlRenderer>(renderer, options_.fonts);
}

void SdlHost::FitFrame(const RectI& usable) {
    // The window manager frames a window after it is shown and then says how (X11's
    // _NET_FRAME_EXTENTS, which SDL reads as it pumps events): openbox does in about 15 ms.
    // Without a window manager the frame stays empty and the wait ends after 0.2 s; where SDL
    // cannot tell (Wayland) it ends at once.
    WindowFrame frame;
    const Uint64 shown = SDL_GetTicks64(), until = shown + 200;
    while (true) {
        SDL_PumpEvents();
        if (SDL_GetWindowBordersSize(window_, &frame.top, &frame.left, &frame.bottom,
                                     &frame.right) != 0)
            return;
        if (frame.top + frame.left + frame.bottom + frame.right > 0) break;
        if (SDL_GetTicks64() >= until) return;
        SDL_Delay(5);
    }
    const RectI place = PlaceWindow(options_.width, options_.height, options_.fit, usable, frame);
    if (place.w != windowedWidth_ || place.h != windowedHeight_) {
        SDL_SetWindowSize(window_, place.w, place.h);
        windowedWidth_ = place.w;
        windowedHeight_ = place.h;
    }
    SDL_SetWindowPosition(window_, place.x, place.y);
    log::Info(
        "Window: {}x{} in a frame of {},{},{},{} (framed after {} ms) inside the display's {}x{} "
        "usable area",
        place.w, place.h, frame.left, frame.top, frame.right, frame.bottom,
        SDL_GetTicks64() - shown, usable.w, usable.h);
}

void SdlHost::SetIcon() {
    if (options_.iconFile.empty()) return;
    SDL_Surface* icon = IMG_Load(options_.iconFile.c_str());
    if (!icon) {
        log::Warn("{}: the window's icon could not be read: {}", options_.iconFile, IMG_GetError());
        return;
    }
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

void SdlHost::SetFullscreen(bool fullscreen) {
    if (options_.headless || fullscreen == Fullscreen()) return;
    if (fullscreen) SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        log::Warn("Full screen could not be {}: {}", fullscreen ? "entered" : "left",
                  SDL_GetError());
    redrawRequested_ = true;
}

bool SdlHost::Fullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

int SdlHost::WindowedWidth() const {
    int width = windowedWidth_, height = 0;
    if (!Fullscreen()) SDL_GetWindowSize(window_, &width, &height);
    return width;
}

int SdlHost::WindowedHeight() const {
    int width = 0, height = windowedHeight_;
    if (!Fullscreen()) SDL_GetWindowSize(window_, &width, &height);
    return height;
}

SdlHost::~SdlHost() {
    renderer_.reset();
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

Vec2 SdlHost::MouseToScreen(int x, int y) const {
    int winW = 0, winH = 0;
    SDL_GetWindowSize(window_, &winW, &winH);
    const float outW = static_cast<float>(OutputWidth()), outH = static_cast<float>(OutputHeight());
    // Window coordinates differ from pixels on high-density screens.
    const float sx = winW > 0 ? outW / winW : 1.0f, sy = winH > 0 ? outH / winH : 1.0f;
    return {x * sx, outH - y * sy};
}

Vec2 SdlHost::FingerToScreen(float x, float y) const {
    const float outW = static_cast<float>(OutputWidth()), outH = static_cast<float>(OutputHeight());
    return {x * outW, outH - y * outH};
}

bool SdlHost::PumpEvents(IInputSink& input) {
    bool keepRunning = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (!HandleEvent(e, input)) keepRunning = false;
    }
    return keepRunning;
}

bool SdlHost::WaitEvents(IInputSink& input, double seconds) {
    SDL_Event e;
    // SDL waits in whole milliseconds; a shorter wait only looks for events already there.
    const int ms = seconds > 0 ? static_cast<int>(std::floor(seconds * 1000.0)) : 0;
    bool keepRunning = true;
    if ((ms > 0 ? SDL_WaitEventTimeout(&e, ms) : SDL_PollEvent(&e)) == 1) {
        if (!HandleEvent(e, input)) keepRunning = false;
    }
    return PumpEvents(input) && keepRunning;
}

bool SdlHost::TakeRedrawRequest() {
    const bool requested = redrawRequested_;
    redrawRequested_ = false;
    return requested;
}

void SdlHost::PostWindowEvent(int windowEvent) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window_);
    e.window.event = static_cast<Uint8>(windowEvent);
    SDL_PushEvent(&e);
}

int SdlHost::FingerPointer(int64_t touchId, int64_t fingerId) const {
    for (const HeldFinger& f : fingers_) {
        if (f.touchId == touchId && f.fingerId == fingerId) return f.pointerId;
    }
    return -1;
}

int SdlHost::NewFingerPointer(int64_t touchId, int64_t fingerId) {
    int id = kTouchPointerId;
    while (std::any_of(fingers_.begin(), fingers_.end(),
                       [id](const HeldFinger& f) { return f.pointerId == id; }))
        ++id;
    fingers_.push_back({touchId, fingerId, id});
    return id;
}

void SdlHost::UpdateBackground(IInputSink& input) {
    const bool background = !focused_ || minimized_ || hidden_ || suspended_;
    if (background == background_) return;
    background_ = background;
    if (background) {
        fingers_.clear();
        mouseHeld_ = false;
        input.WentToBackground();
    } else {
        redrawRequested_ = true;
        input.CameToForeground();
    }
}

void SdlHost::PressArrives(IInputSink& input) {
    if (!background_ || minimized_ || hidden_ || suspended_) return;
    focused_ = true;
    UpdateBackground(input);
}

void SdlHost::HandleWindowEvent(int windowEvent, IInputSink& input) {
    switch (windowEvent) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            input.ScreenResized(OutputWidth(), OutputHeight());
            redrawRequested_ = true;
            break;
        case SDL_WINDOWEVENT_SHOWN:
            hidden_ = false;
            redrawRequested_ = true;
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            hidden_ = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            minimized_ = false;
            redrawRequested_ = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            minimized_ = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            redrawRequested_ = true;
            break;
        default:
            break;
    }
    UpdateBackground(input);
}

bool SdlHost::HandleEvent(const SDL_Event& e, IInputSink& input) {
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            return false;

        // A new press of a pointer whose release never came (the mouse let go outside the
        // window) is handed on as it is: the input system ends the lost gesture.
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            PressArrives(input);
            mouseHeld_ = true;
            input.PointerDown(MouseToScreen(e.button.x, e.button.y), kMousePointerId);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseHeld_) break;
            input.PointerMove(MouseToScreen(e.motion.x, e.motion.y), kMousePointerId);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                !mouseHeld_) {
                break;
            }
            mouseHeld_ = false;
            input.PointerUp(MouseToScreen(e.button.x, e.button.y), kMousePointerId);
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            const float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            input.Wheel(MouseToScreen(e.wheel.mouseX, e.wheel.mouseY),
                        {e.wheel.preciseX * sign, e.wheel.preciseY * sign});
            break;
        }

        case SDL_FINGERDOWN: {
            PressArrives(input);
            int id = FingerPointer(e.tfinger.touchId, e.tfinger.fingerId);
            if (id < 0) id = NewFingerPointer(e.tfinger.touchId, e.tfinger.fingerId);
            input.PointerDown(FingerToScreen(e.tfinger.x, e.tfinger.y), id);
            break;
        }
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const int id = FingerPointer(e.tfinger.touchId, e.tfinger.fingerId);
            if (id < 0) break;
            const Vec2 p = FingerToScreen(e.tfinger.x, e.tfinger.y);
            if (e.type == SDL_FINGERMOTION) {
                input.PointerMove(p, id);
            } else {
                std::erase_if(fingers_, [id](const HeldFinger& f) { return f.pointerId == id; });
                input.PointerUp(p, id);
            }
            break;
        }

        case SDL_KEYDOWN:
            if (e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat)
                SetFullscreen(!Fullscreen());
            break;
        case SDL_KEYUP:
            if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE ||
                e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
                input.BackKey();
            }
            break;

        case SDL_WINDOWEVENT:
            HandleWindowEvent(e.window.event, input);
            break;
        // A phone's system sends the app away and brings it back.
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            suspended_ = true;
            UpdateBackground(input);
            break;
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
            suspended_ = false;
            UpdateBackground(input);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            redrawRequested_ = true;
            break;

        default:
            break;
    }
    return true;
}

}  // namespace sc
