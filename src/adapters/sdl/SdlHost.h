// SPDX-License-Identifier: Apache-2.0
#pragma once
// SdlHost: owns SDL's video set-up, the window and its renderer, and turns SDL's input events into
// the engine's pointer, wheel and back-key events. A headless host renders on SDL's offscreen
// driver with the software renderer, so it runs and takes screenshots without a display.
// One pointer is followed at a time: the first mouse button or finger down owns the gesture until
// it is released, and other fingers are ignored meanwhile.
//
// A window (not a headless host) opens at a size that fits the display's usable area with its
// frame, carries the application's class and icon, and goes full screen (the desktop's resolution)
// when asked or with F11.
//
// A window draws with an accelerated renderer when the machine has a graphics processor. Where
// OpenGL is only a CPU rasteriser (no GPU, a virtual display), SDL's own software renderer draws
// instead: the same pictures at a fraction of the processor time and memory.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "adapters/sdl/SdlRenderer.h"
#include "adapters/sdl/WindowFit.h"
#include "ports/Input.h"

struct SDL_Window;
union SDL_Event;

namespace sc {

struct SdlHostOptions {
    bool headless = false;
    // The window's size in screen units, or the shape and size `fit` starts from; a headless
    // host draws exactly this many pixels.
    int width = 1920;
    int height = 1080;
    WindowFit fit = WindowFit::Exact;
    bool fullscreen = false;
    std::string title = "Sound Cards";
    // The window's class (X11) and app id (Wayland): the name of the desktop entry.
    std::string appId{};
    std::string iconFile{};  // a PNG shown as the window's icon; "" for none
    FontFiles fonts{};
};

class SdlHost {
public:
    // Throws RenderError when SDL, the window or the renderer cannot be set up.
    explicit SdlHost(SdlHostOptions options);
    ~SdlHost();
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // Hands every waiting SDL event to `input`; false once the user or the system asks the
    // application to quit.
    bool PumpEvents(IInputSink& input);
    // Waits up to `seconds` for an event (returning at once when one is waiting), then hands
    // every waiting event to `input`. False once the application is asked to quit.
    bool WaitEvents(IInputSink& input, double seconds);
    // True once after the window lost what it showed (shown again, exposed, resized, the renderer
    // reset): the next frame must be drawn even if nothing in it changed.
    bool TakeRedrawRequest();

    IRenderer& Renderer() { return *renderer_; }
    SdlRenderer& GetSdlRenderer() { return *renderer_; }
    SDL_Window* Window() const { return window_; }
    bool Headless() const { return options_.headless; }
    // The renderer's name ("software", "opengl", ...).
    const std::string& RendererName() const { return rendererName_; }
    // Pointer ids handed to the input system.
    static constexpr int kMousePointerId = 0;
    static constexpr int kTouchPointerId = 1;
    // Drawing surface size in pixels (larger than the window's size on high-density screens).
    int OutputWidth() const { return renderer_->OutputWidth(); }
    int OutputHeight() const { return renderer_->OutputHeight(); }

    // Full screen at the desktop's resolution, or back to the window's last size (F11).
    void SetFullscreen(bool fullscreen);
    bool Fullscreen() const;
    // The window's size out of full screen, in screen units: what to open at next time.
    int WindowedWidth() const;
    int WindowedHeight() const;

private:
    struct ActivePointer {
        bool mouse = false;
        int64_t touchId = 0;  // the touch device and finger of a finger gesture
        int64_t fingerId = 0;
    };
    // False for a quit request.
    bool HandleEvent(const SDL_Event& e, IInputSink& input);
    // Once the window manager has framed the new window, moves and sizes it so that the frame
    // fits the usable area too.
    void FitFrame(const RectI& usable);
    void SetIcon();
    Vec2 MouseToScreen(int x, int y) const;
    Vec2 FingerToScreen(float x, float y) const;

    SdlHostOptions options_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::optional<ActivePointer> pointer_;
    std::string rendererName_;
    bool redrawRequested_ = false;
    int windowedWidth_ = 0, windowedHeight_ = 0;  // the size before full screen
};

}  // namespace sc
