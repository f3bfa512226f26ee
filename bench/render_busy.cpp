// The busy screen drawn through the display tree and, side by side on the same target, by hand-written SDL
// calls for the same primitives: in software at 640 x 960 and in a window of that size with each of SDL's
// renderers. Every variant first checks that the two frames differ in no pixel, then alternates them and
// reports the ms per frame of each and their ratio. The window variants need an X display (scripts/bench
// gives them a virtual one); without one they are skipped.
#include "platform/sdl/busyscene.h"
#include "platform/sdl/sdlutil.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using platform::sdl::BusyScene;

struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("fc-bench-" + std::to_string(getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
};

// CPU time of this thread: what drawing costs here, apart from the driver's own threads and waits.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Draws each way in turn, `present` after each frame, and reports both and their ratio.
template <class Present>
void alternate(benchmark::State& state, BusyScene& scene, Present present) {
    using clock = std::chrono::steady_clock;
    const long differing = scene.differingPixels();
    if (differing != 0) {
        const std::string why = std::to_string(differing) + " pixels differ between the two ways";
        return state.SkipWithError(why.c_str());
    }
    clock::duration tree{}, direct{};
    double treeCpu = 0, directCpu = 0;
    for (auto _ : state) {
        scene.animate();
        auto t0 = clock::now();
        const double c0 = threadCpuMs();
        scene.drawTree();
        present();
        auto t1 = clock::now();
        const double c1 = threadCpuMs();
        scene.drawDirect();
        present();
        auto t2 = clock::now();
        tree += t1 - t0;
        direct += t2 - t1;
        treeCpu += c1 - c0;
        directCpu += threadCpuMs() - c1;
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
    Folder dir;
    BusyScene scene(dir.path);
    if (!scene.ok()) return state.SkipWithError("no software renderer or fonts");
    alternate(state, scene, [] {});
}
BENCHMARK(BM_InSoftware)->Unit(benchmark::kMillisecond)->MinTime(2);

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
    if (!w.renderer || w.name != driver) return state.SkipWithError("no X display or no such renderer");
    Folder dir;
    BusyScene scene(dir.path, w.renderer.get());
    if (!scene.ok()) return state.SkipWithError("no fonts");
    alternate(state, scene, [&] { SDL_RenderPresent(w.renderer.get()); });
}
BENCHMARK_CAPTURE(BM_InWindow, software, "software")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_InWindow, opengl, "opengl")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_InWindow, opengles2, "opengles2")->Unit(benchmark::kMillisecond)->MinTime(2);

// The game's widget gallery in a window for two seconds, drawn by the given renderer: the most memory it
// held, all of it, the part of its own (anonymous) and the part mapped from files (libraries, shared with
// other programs).
struct Rss {
    double total = 0, anon = 0, file = 0; // MiB
};

Rss sample(pid_t pid) {
    Rss r;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        const auto mib = [&](const char* key, double& out) {
            if (line.rfind(key, 0) == 0) out = std::stod(line.substr(std::strlen(key))) / 1024;
        };
        mib("VmRSS:", r.total);
        mib("RssAnon:", r.anon);
        mib("RssFile:", r.file);
    }
    return r;
}

void BM_GalleryWindowMemory(benchmark::State& state, const char* renderer) {
    if (!std::getenv("DISPLAY")) return state.SkipWithError("no X display");
    Folder dir;
    Rss most;
    for (auto _ : state) {
        const std::string docs = (dir.path / "docs").string(), tmp = (dir.path / "tmp").string();
        const std::string choice = std::string("FC_RENDERER=") + renderer;
        std::vector<const char*> argv = {FC_GAME_EXE,  "--gallery",   "--frames",  "120",  "--documents",
                                         docs.c_str(), "--temporary", tmp.c_str(), nullptr};
        std::vector<const char*> env = {choice.c_str()};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "FC_RENDERER=", 12) != 0) env.push_back(*e);
        env.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, FC_GAME_EXE, nullptr, nullptr, const_cast<char**>(argv.data()),
                        const_cast<char**>(env.data())) != 0)
            return state.SkipWithError("cannot start the game");
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            const Rss now = sample(pid);
            if (now.total > most.total) most = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError("the game failed");
    }
    state.counters["rss_mib"] = most.total;
    state.counters["anon_mib"] = most.anon;
    state.counters["file_mib"] = most.file;
}
BENCHMARK_CAPTURE(BM_GalleryWindowMemory, accelerated, "")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_GalleryWindowMemory, software, "software")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
