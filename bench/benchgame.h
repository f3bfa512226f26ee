#pragma once

// The running game of a benchmark: an App on folders of its own under the temporary directory, with no
// server (requests never answer). `Game` also loads a new player and puts the header on screen. Its clock
// moves a frame at a time; with `writerBeside` the save writer runs beside the frames as in the window, else
// every frame waits for its writes as on any simulated clock.
#include "app.h"
#include "premise.h"
#ifdef FC_HAVE_SDL
#include "platform/sdl/screenshot.h"
#include "platform/sdl/sdlrenderer.h"
#include "platform/sdl/ttffonts.h"
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace bench {

// An App on the folder's documents and temporary folders and the source tree's resources, answered by no
// server, with the repository's settings.
inline std::unique_ptr<app::App> newApp(const std::filesystem::path& folder, platform::PlatformOptions o) {
    namespace fs = std::filesystem;
    fs::create_directories(folder / "documents");
    fs::create_directories(folder / "temporary");
    o.dirs = {FC_SOURCE_DIR, folder / "documents", folder / "temporary"};
    o.httpTransport = std::make_unique<platform::FakeHttpTransport>();
    auto settings = platform::loadSettingsOrReport(fs::path(FC_SOURCE_DIR) / "config" / "settings.json");
    return std::make_unique<app::App>(std::move(o), std::move(*settings));
}

// An App on a simulated clock that moves a frame at a time.
struct SimulatedApp {
    Folder folder;
    platform::VirtualClock* clock = nullptr;
    std::unique_ptr<app::App> app;

    explicit SimulatedApp(const std::string& name) : folder(name) {
        platform::PlatformOptions o;
        auto c = std::make_unique<platform::VirtualClock>();
        clock = c.get();
        o.clock = std::move(c);
        app = newApp(folder.path, std::move(o));
    }
    ~SimulatedApp() { app.reset(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock->advanceFrames(1);
            app->step();
        }
    }
};

// Visits the tree as the SDL renderer does, without drawing: every visible object's place on screen, and
// counts the leaves it would draw.
class CountingRenderer final : public platform::Renderer {
public:
    void render(const platform::Display& d) override {
        drawn_ = 0;
        const double s = d.scale();
        visit(d.stage(), {s, 0, 0, s, d.bandWidth() * s, d.bandHeight() * s}, 1);
    }
    std::size_t drawn() const { return drawn_; }
    double checksum() const { return sum_; }

private:
    void visit(const platform::DisplayObject& obj, const platform::Affine& parent, double parentAlpha) {
        if (!obj.isVisible()) return;
        const double alpha = parentAlpha * obj.alpha();
        if (alpha <= 0) return;
        const platform::Affine m = parent * obj.localTransform();
        if (obj.kind() == platform::DisplayObject::Kind::Group) {
            for (const auto& c : static_cast<const platform::Group&>(obj).children())
                visit(*c, m, alpha);
            return;
        }
        const platform::Bounds b = obj.localBox();
        sum_ += m.apply({b.xMin, b.yMin}).x + m.apply({b.xMax, b.yMax}).y;
        ++drawn_;
    }
    std::size_t drawn_ = 0;
    double sum_ = 0;
};

// A virtual clock that is not a simulated one, so that the writer thread is not waited for.
class SteppedClock final : public platform::Clock {
public:
    double nowMs() const override { return static_cast<double>(frames_) * platform::kFrameMs; }
    std::int64_t wallTimeMs() const override {
        return platform::VirtualClock::kDefaultWallStartMs + static_cast<std::int64_t>(nowMs());
    }
    void advanceFrames(std::int64_t n) { frames_ += n; }

private:
    std::int64_t frames_ = 0;
};

struct GameOptions {
    // The save writer beside the frames, as in the window.
    bool writerBeside = false;
    // A renderer that walks what would be drawn and counts it, where frames are timed as a whole.
    bool counted = false;
    // The desktop's fonts for the layout, and every frame drawn in software, as the window draws it.
    bool drawn = false;
};

struct Game {
    Folder folder;
    platform::VirtualClock* simulated = nullptr;
    SteppedClock* stepped = nullptr;
    CountingRenderer* renderer = nullptr;
    std::unique_ptr<app::App> app;
#ifdef FC_HAVE_SDL
    std::unique_ptr<platform::sdl::Screenshotter> painter;
#endif

    explicit Game(const std::string& name, GameOptions options = {}) : folder(name) {
        platform::PlatformOptions o;
        if (options.writerBeside) {
            auto c = std::make_unique<SteppedClock>();
            stepped = c.get();
            o.clock = std::move(c);
        } else {
            auto c = std::make_unique<platform::VirtualClock>();
            simulated = c.get();
            o.clock = std::move(c);
        }
        if (options.counted || options.drawn) {
            auto r = std::make_unique<CountingRenderer>();
            renderer = r.get();
            o.renderer = std::move(r);
        }
#ifdef FC_HAVE_SDL
        if (options.drawn) {
            auto fonts = platform::sdl::TtfFonts::open();
            if (fonts) {
                o.fonts = platform::sdl::TtfFonts::provider(fonts);
                painter = std::make_unique<platform::sdl::Screenshotter>(
                    platform::Directories{FC_SOURCE_DIR, folder.path / "documents",
                                          folder.path / "temporary"},
                    fonts);
                // Pictures decoded off the frame, as the window decodes them.
                painter->decodeInBackground();
            }
        }
#endif
        app = newApp(folder.path, std::move(o));
        app->model().player().LoadPlayerFromHDD();
        app->platform().events().dispatch("rightAfterUIDLoaded");
        app->gameGlobal().SetHeaderMode(true);
        // Past the first values' animations.
        frames(60);
    }
    ~Game() {
#ifdef FC_HAVE_SDL
        painter.reset();
#endif
        app.reset();
    }
    void frame() {
        if (simulated) simulated->advanceFrames(1);
        if (stepped) stepped->advanceFrames(1);
        app->step();
#ifdef FC_HAVE_SDL
        if (painter) painter->capture(app->platform().display());
#endif
    }
    bool drawn() const {
#ifdef FC_HAVE_SDL
        return painter != nullptr;
#else
        return false;
#endif
    }
    // Whether the last frame drew every picture it showed: a frame the window shows, where it holds back one
    // with pictures still to read.
    bool whole() const {
#ifdef FC_HAVE_SDL
        return !painter || painter->drewEverything();
#else
        return true;
#endif
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    // One frame, in ms of this thread's CPU time: what the frame costs the main thread, apart from the waits
    // of a machine busy with other work.
    double timedFrame() {
        const double start = threadCpuMs();
        frame();
        return threadCpuMs() - start;
    }
};

} // namespace bench
