#pragma once

#include "platform/platform.h"
#include "platform/sdl/rendererchoice.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sdl {

struct WindowOptions {
    std::string title = "Fight Career";
    int width = 480; // the 640 x 960 content area at three quarters
    int height = 720;
    std::string videoDriver; // SDL's choice when empty; tests pass "dummy"
    // "software", an SDL render driver's name ("opengl", "opengles2", ...), or empty for the faster one: the
    // first accelerated driver, unless its GL is drawn on the CPU (see chooseRenderer), where software is
    // faster (SDL_RENDER_DRIVER, when set, names one). Whatever cannot be made falls back to the next
    // accelerated driver, then to software.
    std::string renderer;
    // What the machine tells of its GL; read from it when none (tests give their own).
    std::optional<GlSystem> glSystem;
};

// The console's line for the renderer the window draws with and, when it is not the one asked for or the
// first accelerated one, why.
std::string rendererReport(std::string_view name, std::string_view why);

// The desktop window: it draws the platform's display every frame, letterboxed into a window of any size, and
// turns the mouse into a touch, Escape into the back key, F1 into the menu key, + and - into the volume keys
// (unless something takes typed text), F2 into a shake, focus into suspend and resume, closing into exit, and
// typed text into Input::queueText.
class Window {
public:
    // Opens the window and equips the options with its renderer, the real fonts and the sound device. None
    // (with the reason on stderr) when there is no display.
    static std::unique_ptr<Window> open(const WindowOptions& window, PlatformOptions& platform);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The render driver the window draws with.
    const std::string& rendererName() const;
    bool accelerated() const;
    // The console's line for it (see rendererReport).
    std::string rendererReport() const;

    // Moves the events that arrived into the platform's input.
    void pumpEvents(Platform& platform);

    // Puts an event on SDL's queue as if the person had caused it, for tests and scripted runs. Points are
    // window coordinates; keys are SDL key names ("Escape", "F1", "+").
    struct Simulated {
        enum class Kind { Press, Move, Release, KeyDown, KeyUp, Text, FocusLost, FocusGained, Close, Resize };
        Kind kind;
        int x = 0, y = 0; // a point, or the new size
        std::string text; // a key name or typed text
    };
    void simulate(const Simulated& event);
    // What one shown frame cost: from the first event poll of the turns whose work it shows (one, or more
    // when a turn's frame was held back) to the return of its present, the main thread's CPU time over them,
    // how many they were, and when it was shown (steady clock, ms).
    struct FrameTiming {
        double wallMs = 0;
        double cpuMs = 0;
        int turns = 1;
        double shownAtMs = 0;
    };
    // Runs frames in real time, 60 a second: events, then `step`, until `done` answers true or `frames`
    // frames have run (-1: no limit). `timed`, when given, hears what each shown frame cost.
    void run(Platform& platform, long frames, const std::function<void()>& step,
             const std::function<bool()>& done, const std::function<void(const FrameTiming&)>& timed = {});

private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::sdl
