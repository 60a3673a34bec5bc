// SPDX-License-Identifier: Apache-2.0
#pragma once
// SdlHost: owns SDL's video set-up, the window and its renderer, and turns SDL's input events into
// the engine's pointer, wheel and back-key events. A headless host renders on SDL's offscreen
// driver with the software renderer, so it runs and takes screenshots without a display.
// The mouse is pointer 0 and each finger on the screen a pointer of its own (1, 2, ...), so
// several fingers act at once. The app is in the background while its window has lost focus, is
// minimised or hidden (a browser tab in the background hides it), or the system has sent it to
// the background: the sink hears when that starts and ends, and the pointers held then are
// forgotten (their releases will not come).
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
#include <string>
#include <vector>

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
    // Pointer ids handed to the input system: the mouse, and the first finger (a finger takes
    // the lowest id no other finger holds).
    static constexpr int kMousePointerId = 0;
    static constexpr int kTouchPointerId = 1;
    // Queues a window event (an SDL_WINDOWEVENT_* id) as the system would send it, for
    // automation; it is handled with the other events of the next pump.
    void PostWindowEvent(int windowEvent);
    bool InBackground() const { return background_; }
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
    struct HeldFinger {
        int64_t touchId = 0;  // the touch device and the finger
        int64_t fingerId = 0;
        int pointerId = kTouchPointerId;
    };
    // False for a quit request.
    bool HandleEvent(const SDL_Event& e, IInputSink& input);
    // Once the window manager has framed the new window, moves and sizes it so that the frame
    // fits the usable area too.
    void FitFrame(const RectI& usable);
    void SetIcon();
    void HandleWindowEvent(int windowEvent, IInputSink& input);
    // Tells the sink when leaving the app starts or ends.
    void UpdateBackground(IInputSink& input);
    // A press proves the user is here: a window manager that gave focus without saying so.
    void PressArrives(IInputSink& input);
    // The pointer id of a held finger, or -1; a new one for a finger that presses.
    int FingerPointer(int64_t touchId, int64_t fingerId) const;
    int NewFingerPointer(int64_t touchId, int64_t fingerId);
    Vec2 MouseToScreen(int x, int y) const;
    Vec2 FingerToScreen(float x, float y) const;

    SdlHostOptions options_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::vector<HeldFinger> fingers_;
    bool mouseHeld_ = false;
    bool focused_ = true, minimized_ = false, hidden_ = false, suspended_ = false;
    bool background_ = false;
    std::string rendererName_;
    bool redrawRequested_ = false;
    int windowedWidth_ = 0, windowedHeight_ = 0;  // the size before full screen
};

}  // namespace sc
