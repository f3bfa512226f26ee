#include "platform/sdl/window.h"

#include "platform/sdl/sdlaudio.h"
#include "platform/sdl/sdlrenderer.h"
#include "platform/sdl/sdlutil.h"
#include "platform/sdl/ttffonts.h"
#include "platform/sdl/webpanel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform::sdl {

namespace {

// Draws into the window and shows the frame, with the web view, which Linux lacks, as a plain panel that
// shows its address where the page would be.
class WindowRenderer final : public Renderer {
public:
    WindowRenderer(SDL_Renderer* target, Directories dirs, std::shared_ptr<TtfFonts> fonts)
        : target_(target), fonts_(fonts), inner_(target, std::move(dirs), std::move(fonts)) {
        inner_.decodeInBackground();
    }
    void frameStarted(std::chrono::steady_clock::time_point at) { started_ = at; }
    void render(const Display& display) override {
        inner_.render(display);
        noteScreen();
        if (holding()) return;
        if (ui_ && ui_->webView()) drawWebView(display, *ui_->webView(), ui_->webViewArea());
        SDL_RenderPresent(target_);
        ++presents_;
    }
    long presents() const { return presents_; }
    std::size_t textureBytes() const override { return inner_.textureBytes(); }
    PictureHold prepare(const std::string& path, BaseDirectory base) override {
        return inner_.prepare(path, base);
    }
    void watch(const NativeUi* ui, const SceneManager* scenes) {
        ui_ = ui;
        scenes_ = scenes;
    }

private:
    void drawWebView(const Display& d, const std::string& url, const Bounds& area) {
        drawWebPanel(target_, fonts_.get(), d, url, area);
    }

    // A new screen whose pictures are still being decoded stays unshown for a frame at most, the screen
    // before kept in the window meanwhile, so that it mostly appears whole and still within a few frames of
    // the tap; what is not decoded by then appears as it comes. Frames run on while it is held. The first
    // frame of all is never held.
    bool holding() {
        // Without a scene manager the name is compared with itself, so no hold can begin.
        const std::string& scene = scenes_ ? scenes_->currentSceneName() : shownScene_;
        const auto now = std::chrono::steady_clock::now();
        // A change of scene begins a hold, and holdingSince_ carries it on. Pictures missing later
        // in a scene already shown do not hold a frame.
        if (presented_ && !inner_.drewEverything() && (holdingSince_ || scene != shownScene_)) {
            // Counted from the start of the turn, so the time spent on events and the step is part
            // of it. A hold begun at 0 ms still stands at 6 ms and ends with the first render at
            // 15 ms or later, or sooner if everything is drawn.
            if (!holdingSince_) holdingSince_ = started_;
            if (now - *holdingSince_ < kMostHeld) return true;
        }
        presented_ = true;
        holdingSince_.reset();
        // Set only when a frame goes out, so a screen being held still counts as new on the next
        // turn.
        shownScene_ = scene;
        return false;
    }

    // Tells the renderer when another screen is drawn alone, its transition over.
    void noteScreen() {
        if (!scenes_ || scenes_->inTransition() || scenes_->currentSceneName() == drawnScene_) return;
        drawnScene_ = scenes_->currentSceneName();
        inner_.screenChanged();
    }

    SDL_Renderer* target_;
    std::shared_ptr<TtfFonts> fonts_;
    static constexpr std::chrono::milliseconds kMostHeld{15};
    SdlRenderer inner_;
    const NativeUi* ui_ = nullptr;
    const SceneManager* scenes_ = nullptr;
    bool presented_ = false;
    std::string shownScene_, drawnScene_;
    std::optional<std::chrono::steady_clock::time_point> holdingSince_;
    long presents_ = 0;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

// The phone key a keyboard key stands for, or none. While text is being typed, plus, minus and
// equals are left to arrive as characters instead of changing the volume.
std::optional<Key> phoneKey(SDL_Keycode code, bool typing) {
    switch (code) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Back;
    case SDLK_F1:
    case SDLK_MENU: return Key::Menu;
    case SDLK_KP_PLUS:
    case SDLK_PLUS:
    case SDLK_EQUALS: // + without shift on most layouts
        return typing ? std::nullopt : std::optional(Key::VolumeUp);
    case SDLK_KP_MINUS:
    case SDLK_MINUS: return typing ? std::nullopt : std::optional(Key::VolumeDown);
    default: return std::nullopt;
    }
}

// Processor time of the calling thread, without its sleeps or the work of other threads. Only the
// difference between two readings means something.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

} // namespace

// For example "renderer: software (opengl could not be made)"; without a reason the brackets are
// left out.
std::string rendererReport(std::string_view name, std::string_view why) {
    std::string line = "renderer: " + std::string(name);
    if (!why.empty()) line += " (" + std::string(why) + ")";
    return line;
}

struct Window::Impl {
    // Members go in reverse order, so the renderer is destroyed before its window, and the window
    // before the video subsystem.
    SubsystemGuard video{SDL_INIT_VIDEO};
    WindowPtr window;
    RendererPtr renderer;
    std::string rendererName;
    bool accelerated = false;
    WindowRenderer* drawing = nullptr; // the platform owns it

    // The first renderer of the order that can be made; for no preference, software in place of a GL that
    // draws on the CPU.
    bool makeRenderer(const std::string& preference, const WindowOptions& o) {
        // Few state changes and draw calls are what make an accelerated frame cheap.
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        const auto order = rendererOrder(preference, renderDrivers());
        for (const std::string& name : order) {
            const bool software = name == "software";
            // A software frame goes to the window by shared memory, not through a texture of another driver.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, software ? "0" : "1");
            renderer.reset(SDL_CreateRenderer(window.get(), driverIndex(name),
                                              software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED));
            // A driver that cannot be made is no failure yet: the next name in the order gets its
            // turn.
            if (!renderer) continue;
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(renderer.get(), &info);
            rendererName = info.name;
            accelerated = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
            const std::string gl = accelerated ? glRendererOfCurrentContext() : "";
            // A renderer asked for by name is kept even if it draws on the CPU. This also ends the
            // recursion: the second call passes "software", so it cannot come in here again.
            if (preference.empty() && cpuRasteriser(gl)) {
                why = rendererName + " would draw on the CPU (" + gl + ")";
                cpuGl = GlAnswer{rendererName, gl};
                // A new window without GL, so that the driver's memory goes with the old one.
                renderer.reset();
                window.reset();
                if (!openWindow(o)) return false;
                return makeRenderer("software", o);
            }
            // Only when no reason is known yet: one given by the earlier choice, or by the CPU
            // check, says more than this.
            if (why.empty() && name != order.front()) why = order.front() + " could not be made";
            return true;
        }
        return false;
    }

    bool openWindow(const WindowOptions& o) {
        // Hidden until it has its renderer, so that a window made again for another renderer never shows.
        window.reset(SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      o.width, o.height,
                                      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN));
        return window != nullptr;
    }

    std::string why;               // why the renderer is not the one asked for, when it is not
    std::optional<GlAnswer> cpuGl; // a GL made and found to draw on the CPU
    // True between a left press passed on as a touch and its end; moves and releases outside that
    // time are dropped.
    bool pressed = false;
    // Minimising can bring both a minimised and a focus event; with this flag they make one
    // Suspend, and one Resume later.
    bool suspended = false;
    std::map<SDL_Keycode, Key> down; // keys whose press went out as a phone key

    Point toContent(const Display& display, int x, int y) const {
        // Mouse positions are in window units, but the display counts output pixels. With a window
        // 400 wide and an output of 800, x = 100 becomes 200. The sizes start at 1 so that one
        // left unset cannot cause a division by zero.
        int ww = 1, wh = 1, pw = 1, ph = 1;
        SDL_GetWindowSize(window.get(), &ww, &wh);
        SDL_GetRendererOutputSize(renderer.get(), &pw, &ph);
        return display.screenToContent({x * double(pw) / ww, y * double(ph) / wh});
    }

    void handle(const SDL_Event& e, Platform& platform) {
        Input& input = platform.input();
        switch (e.type) {
        case SDL_QUIT: input.queueSystem(SystemEvent::Exit); break;
        case SDL_WINDOWEVENT: windowEvent(e.window, platform); break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            pressed = true;
            input.queueTouch(TouchPhase::Began, toContent(platform.display(), e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (pressed)
                input.queueTouch(TouchPhase::Moved, toContent(platform.display(), e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            // After a cancelled touch the button may still come up; without a press on record that
            // release is ignored.
            if (e.button.button != SDL_BUTTON_LEFT || !pressed) break;
            pressed = false;
            input.queueTouch(TouchPhase::Ended, toContent(platform.display(), e.button.x, e.button.y));
            break;
        case SDL_KEYDOWN: key(e.key, input); break;
        case SDL_KEYUP:
            // The key sent at the press is looked up rather than worked out again, so a volume key
            // gets its Up even if typing began while it was held. Keys that sent no Down send no
            // Up.
            if (auto it = down.find(e.key.keysym.sym); it != down.end()) {
                input.queueKey(it->second, KeyPhase::Up);
                down.erase(it);
            }
            break;
        case SDL_TEXTINPUT: input.queueText(e.text.text); break;
        default: break;
        }
    }

    void key(const SDL_KeyboardEvent& k, Input& input) {
        // Holding backspace goes on deleting; other held keys count once.
        if (k.repeat) {
            if (k.keysym.sym == SDLK_BACKSPACE) input.queueText("\b");
            return;
        }
        switch (k.keysym.sym) {
        // SDL sends no text event for backspace or return, so they join the text as control
        // characters.
        case SDLK_BACKSPACE: input.queueText("\b"); return;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: input.queueText("\n"); return;
        case SDLK_F2: input.queueShake(); return;
        default: break;
        }
        if (auto phone = phoneKey(k.keysym.sym, input.hasTextListeners())) {
            down[k.keysym.sym] = *phone;
            input.queueKey(*phone, KeyPhase::Down);
        }
    }

    void windowEvent(const SDL_WindowEvent& w, Platform& platform) {
        Input& input = platform.input();
        switch (w.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            // The release may go to another window, so the touch ends here as cancelled.
            if (pressed) {
                pressed = false;
                input.queueTouch(TouchPhase::Cancelled, {});
            }
            if (!suspended) input.queueSystem(SystemEvent::Suspend);
            suspended = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            if (suspended) input.queueSystem(SystemEvent::Resume);
            suspended = false;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            int pw = 0, ph = 0;
            // Asked of the renderer because the event carries window units, which differ from
            // pixels on a high density screen.
            SDL_GetRendererOutputSize(renderer.get(), &pw, &ph);
            platform.display().setScreenSize(pw, ph);
            break;
        }
        default: break;
        }
    }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

std::unique_ptr<Window> Window::open(const WindowOptions& o, PlatformOptions& platform) {
    // Has to come before the Impl is made, since that starts the video subsystem.
    if (!o.videoDriver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, o.videoDriver.c_str());
    std::string preference = o.renderer;
    // The options come first, then SDL's own hint, which may be set in the environment; only
    // without either is the machine examined.
    if (const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER); preference.empty() && hint) preference = hint;
    std::string why;
    // Stays empty when a renderer was asked for; then there is no fingerprint, and nothing is
    // remembered below.
    std::optional<GlSystem> system;
    if (preference.empty()) {
        system = o.glSystem ? *o.glSystem : readGlSystem(processEnvironment());
        const auto choice = chooseRenderer(*system, platform.files.get(), probeGl);
        preference = choice.preference;
        why = choice.why;
    }
    auto impl = std::make_unique<Impl>();
    impl->why = why;
    if (!impl->video.ok()) {
        std::fprintf(stderr, "no display: %s\n", SDL_GetError());
        return nullptr;
    }
    // `why` was handed over above, so makeRenderer can tell whether a reason already exists.
    if (!impl->openWindow(o) || !impl->makeRenderer(preference, o)) {
        std::fprintf(stderr, "cannot open the window: %s\n", SDL_GetError());
        return nullptr;
    }
    // A GL kept as drawing on a GPU that now draws on the CPU: the next start knows.
    if (impl->cpuGl && system && platform.files)
        keepGlAnswer(*platform.files, system->fingerprint, *impl->cpuGl);
    // The renderer is settled by now, so the window on show is the final one.
    SDL_ShowWindow(impl->window.get());
    // Typed characters come as SDL_TEXTINPUT only while text input is on.
    SDL_StartTextInput();
    auto fonts = TtfFonts::open();
    // Without fonts the platform keeps the provider it had, and the web panel shows no address.
    if (fonts) platform.fonts = TtfFonts::provider(fonts);
    auto drawing = std::make_unique<WindowRenderer>(impl->renderer.get(), platform.dirs, fonts);
    // The plain pointer has to be taken before ownership moves to the platform.
    impl->drawing = drawing.get();
    platform.renderer = std::move(drawing);
    SDL_GetRendererOutputSize(impl->renderer.get(), &platform.screenWidth, &platform.screenHeight);
    // Without sound output the stand-in keeps the sounds' timing.
    if (auto audio = openSdlAudio(platform.dirs)) platform.audio = std::move(audio);
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

const std::string& Window::rendererName() const {
    return impl_->rendererName;
}

bool Window::accelerated() const {
    return impl_->accelerated;
}

std::string Window::rendererReport() const {
    return sdl::rendererReport(impl_->rendererName, impl_->why);
}

void Window::pumpEvents(Platform& platform) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        impl_->handle(e, platform);
}

// Puts a made-up event into SDL's queue, so it takes the same way through handle() as a real one
// and has no effect until the next pumpEvents. Positions are in window units, not content units.
void Window::simulate(const Simulated& s) {
    using K = Simulated::Kind;
    SDL_Event e{};
    const Uint32 id = SDL_GetWindowID(impl_->window.get());
    switch (s.kind) {
    case K::Press:
    case K::Release:
        e.type = s.kind == K::Press ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button = {e.type, 0, id, 0, SDL_BUTTON_LEFT, Uint8(s.kind == K::Press), 1, 0, s.x, s.y};
        break;
    case K::Move:
        e.type = SDL_MOUSEMOTION;
        e.motion = {e.type, 0, id, 0, 0, s.x, s.y, 0, 0};
        break;
    case K::KeyDown:
    case K::KeyUp:
        e.type = s.kind == K::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = id;
        // Takes SDL's key names, such as "Escape" or "F2". A name SDL does not know gives the
        // unknown key, which handle() ignores as a press.
        e.key.keysym.sym = SDL_GetKeyFromName(s.text.c_str());
        break;
    case K::Text:
        e.type = SDL_TEXTINPUT;
        e.text.windowID = id;
        // Text too long for the event's fixed array is cut off, still ending in a zero.
        SDL_strlcpy(e.text.text, s.text.c_str(), sizeof e.text.text);
        break;
    case K::FocusLost:
    case K::FocusGained:
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id;
        e.window.event = s.kind == K::FocusLost ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED;
        break;
    case K::Close: e.type = SDL_QUIT; break;
    case K::Resize:
        // The size has to be set before the event is handled, since the handler reads the size
        // from the renderer and not from the event.
        SDL_SetWindowSize(impl_->window.get(), s.x, s.y);
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id;
        e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        break;
    }
    SDL_PushEvent(&e);
}

namespace {

// The pages the allocator keeps free after a screen or a fight has gone go back to the system, in a frame's
// spare time every few seconds; left to itself it keeps them for the next allocation.
class FreePages {
public:
    void giveBackIfIdle(long frame, std::chrono::steady_clock::duration spare) {
#ifdef __GLIBC__
        if (frame - last_ < kEveryFrames || spare < kSpareNeeded) return;
        last_ = frame;
        malloc_trim(0);
#else
        (void)frame;
        (void)spare;
#endif
    }

private:
    static constexpr long kEveryFrames = 300;
    static constexpr std::chrono::milliseconds kSpareNeeded{6};
    long last_ = 0;
};

} // namespace

void Window::run(Platform& platform, long frames, const std::function<void()>& step,
                 const std::function<bool()>& done, const std::function<void(const FrameTiming&)>& timed) {
    using namespace std::chrono;
    const auto frame = duration_cast<steady_clock::duration>(duration<double, std::milli>(kFrameMs));
    auto next = steady_clock::now();
    if (impl_->drawing) impl_->drawing->watch(&platform.nativeUi(), &platform.scenes());
    const auto ms = [](steady_clock::duration d) { return duration<double, std::milli>(d).count(); };
    // The turns since the last present: the next present shows what they did.
    std::optional<steady_clock::time_point> since;
    double cpuSince = 0;
    int turns = 0;
    FreePages freePages;
    for (long n = 0; frames < 0 || n < frames; ++n) {
        const auto start = steady_clock::now();
        const double cpu = threadCpuMs();
        if (!since) {
            since = start;
            cpuSince = cpu;
            turns = 0;
        }
        ++turns;
        const long presents = impl_->drawing ? impl_->drawing->presents() : 0;
        if (impl_->drawing) impl_->drawing->frameStarted(start);
        pumpEvents(platform);
        step();
        if (!impl_->drawing || impl_->drawing->presents() != presents) {
            const auto shown = steady_clock::now();
            if (timed)
                timed({ms(shown - *since), threadCpuMs() - cpuSince, turns, ms(shown.time_since_epoch())});
            since.reset();
        }
        if (done()) break;
        next += frame;
        const auto now = steady_clock::now();
        if (next < now - frame) next = now; // fell behind: do not race to catch up
        freePages.giveBackIfIdle(n, next - now);
        std::this_thread::sleep_until(next);
    }
}

} // namespace platform::sdl
