// The busy screen drawn through the display tree and, side by side on the same target, by hand-written SDL
// calls for the same primitives: in software at 640 x 960 and in a window of that size with each of SDL's
// renderers. In memory (software) the hand-written side turns its sprites with the renderer's own turned
// copy, as SDL has no fast one; the rest is SDL's. Every variant first checks that the two frames differ in
// no pixel, or on an accelerated renderer by no more than one step of a channel where turned sprites are
// sampled from corners worked out in double (tree) and single (SDL) precision, else it fails; it then
// alternates them and reports the ms per frame of each, their ratio and the main thread's CPU time of each.
// The same scene drawn by LOVE, in turns with the tree in one run, and the gallery's memory follow. The
// window variants need an X display (scripts/bench gives them a virtual one); without one they are skipped.
#include "platform/sdl/busyscene.h"
#include "platform/sdl/sdlutil.h"
#include "premise.h"
#include "process.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::Folder;
using platform::sdl::BusyScene;

// Draws each way in turn, `present` after each frame, and reports both and their ratio.
template <class Present>
void alternate(benchmark::State& state, BusyScene& scene, Present present) {
    using clock = std::chrono::steady_clock;
    const long differing = scene.differingPixels();
    if (!bench::expect(state, differing == 0,
                       std::to_string(differing) + " pixels differ between the two ways"))
        return;
    clock::duration tree{}, direct{};
    double treeCpu = 0, directCpu = 0;
    for (auto _ : state) {
        scene.animate();
        auto t0 = clock::now();
        const double c0 = bench::threadCpuMs();
        scene.drawTree();
        present();
        auto t1 = clock::now();
        const double c1 = bench::threadCpuMs();
        scene.drawDirect();
        present();
        auto t2 = clock::now();
        tree += t1 - t0;
        direct += t2 - t1;
        treeCpu += c1 - c0;
        directCpu += bench::threadCpuMs() - c1;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["tree_cpu_ms"] = treeCpu / runs;
    state.counters["direct_cpu_ms"] = directCpu / runs;
    const auto ms = [&](clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
    };
    state.counters["tree_ms"] = ms(tree);
    state.counters["direct_ms"] = ms(direct);
    state.counters["ratio"] = ms(tree) / ms(direct);
    state.counters["rasterised"] = static_cast<double>(scene.textRasterisations());
}

void BM_InSoftware(benchmark::State& state) {
    Folder dir("busy");
    BusyScene scene(dir.path);
    if (!bench::expect(state, scene.ok(), "no software renderer or fonts")) return;
    alternate(state, scene, [] {});
}

// A shown window of 640 x 960 drawn by the named render driver, made as the game's window makes it.
struct TestWindow {
    platform::sdl::SubsystemGuard video{SDL_INIT_VIDEO};
    platform::sdl::WindowPtr window;
    platform::sdl::RendererPtr renderer;
    std::string name;

    explicit TestWindow(const char* driver) {
        if (!video.ok() || !std::getenv("DISPLAY")) return;
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, std::string_view(driver) == "software" ? "0" : "1");
        window.reset(SDL_CreateWindow("bench", 0, 0, 640, 960, SDL_WINDOW_SHOWN));
        for (int i = 0; window && i < SDL_GetNumRenderDrivers(); ++i) {
            SDL_RendererInfo info{};
            if (SDL_GetRenderDriverInfo(i, &info) == 0 && name.empty() &&
                std::string_view(info.name) == driver)
                renderer.reset(SDL_CreateRenderer(window.get(), i, 0));
        }
        SDL_RendererInfo info{};
        if (renderer && SDL_GetRendererInfo(renderer.get(), &info) == 0) name = info.name;
    }
};

void BM_InWindow(benchmark::State& state, const char* driver) {
    TestWindow w(driver);
    if (!w.renderer || w.name != driver) return bench::skipped(state, "no X display or no such renderer");
    Folder dir("busy");
    BusyScene scene(dir.path, w.renderer.get());
    if (!bench::expect(state, scene.ok(), "no fonts")) return;
    alternate(state, scene, [&] { SDL_RenderPresent(w.renderer.get()); });
}

// The busy scene in a window of the named driver against LOVE drawing the same scene in a window of the
// same size, in turns within one run, so that both see the same machine: ms per frame of each, their ratio
// and the CPU: this thread's for the tree, the whole process's for LOVE (its GL rasterises on threads of its
// own). Skipped where LOVE is not installed.
void BM_AgainstLove(benchmark::State& state, const char* driver) {
    const auto love = bench::onPath("love");
    if (love.empty()) return bench::skipped(state, "love is not installed (Debian package love)");
    TestWindow w(driver);
    if (!w.renderer || w.name != driver) return bench::skipped(state, "no X display or no such renderer");
    Folder dir("busy");
    BusyScene scene(dir.path, w.renderer.get());
    if (!bench::expect(state, scene.ok(), "no fonts")) return;
    const long differing = scene.differingPixels();
    if (!bench::expect(state, differing == 0,
                       std::to_string(differing) + " pixels differ between the two ways"))
        return;
    const int kFrames = bench::runLength(300, 30);
    scene.writeLoveGame(kFrames);
    double treeMs = 0, treeCpu = 0, loveMs = 0, loveCpu = 0;
    std::string theirs;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = bench::threadCpuMs();
        for (int i = 0; i < kFrames; ++i) {
            scene.animate();
            scene.drawTree();
            SDL_RenderPresent(w.renderer.get());
        }
        treeMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
                  kFrames;
        treeCpu += (bench::threadCpuMs() - c0) / kFrames;
        bench::Child game({love.string(), dir.path.string()}, {});
        const std::string out = game.readAll(120);
        const int code = game.wait();
        const auto at = out.find("love_ms=");
        if (!bench::expect(state, code == 0 && at != std::string::npos, "love printed no timing: " + out))
            return;
        double ms = 0, cpu = 0;
        char renderer[256] = {};
        std::sscanf(out.c_str() + at, "love_ms=%lf love_cpu_ms=%lf renderer=%255[^\n]", &ms, &cpu, renderer);
        loveMs += ms;
        loveCpu += cpu;
        theirs = renderer;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["tree_ms"] = treeMs / runs;
    state.counters["tree_cpu_ms"] = treeCpu / runs;
    state.counters["love_ms"] = loveMs / runs;
    state.counters["love_cpu_ms"] = loveCpu / runs;
    state.counters["ratio"] = treeMs / loveMs;
    state.SetLabel("love on " + theirs);
}

// The game's widget gallery in a window for two seconds, drawn by the given renderer (the window's own
// choice for none): the most memory it held, all of it and the game's own, without the mapped driver and
// font files (shared with other programs).
void BM_GalleryWindowMemory(benchmark::State& state, const char* renderer) {
    if (!std::getenv("DISPLAY")) return bench::skipped(state, "no X display");
    Folder dir("busy");
    bench::Memory most;
    for (auto _ : state) {
        bench::Child game({FC_GAME_EXE, "--gallery", "--frames", std::to_string(bench::runLength(120, 30)),
                           "--documents", (dir.path / "docs").string(), "--temporary",
                           (dir.path / "tmp").string()},
                          {std::string("FC_RENDERER=") + renderer}, dir.path / "game.log");
        if (!bench::expect(state, game.started(), "cannot start the game")) return;
        while (game.running()) {
            const bench::Memory now = bench::memoryOf(game.pid());
            if (now.resident > most.resident) most = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    state.counters["rss_mib"] = most.resident;
    state.counters["own_mib"] = most.own;
}

void registerAll() {
    using benchmark::RegisterBenchmark;
    constexpr auto ms = benchmark::kMillisecond;
    bench::atLeast(RegisterBenchmark("BM_InSoftware", BM_InSoftware)->Unit(ms), 2);
    for (const char* driver : {"software", "opengl", "opengles2"})
        bench::atLeast(
            RegisterBenchmark((std::string("BM_InWindow/") + driver).c_str(), BM_InWindow, driver)->Unit(ms),
            2);
    for (const char* driver : {"software", "opengl"})
        RegisterBenchmark((std::string("BM_AgainstLove/") + driver).c_str(), BM_AgainstLove, driver)
            ->Unit(ms)
            ->Iterations(bench::runLength(3, 1));
    for (const auto& [name, renderer] :
         {std::pair{"chosen", ""}, std::pair{"opengl", "opengl"}, std::pair{"software", "software"}})
        RegisterBenchmark((std::string("BM_GalleryWindowMemory/") + name).c_str(), BM_GalleryWindowMemory,
                          renderer)
            ->Unit(ms)
            ->Iterations(1);
}

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, registerAll);
}
