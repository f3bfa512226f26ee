/*
 * Decides whether to draw with SDL's software renderer because GL would run on the CPU anyway.
 * chooseRenderer first asks cpuGlOfTheSystem, which needs just the facts readGlSystem gathered,
 * then looks for an answer kept under the same fingerprint, and last calls the probe it was
 * handed. probeGl creates a renderer in a child process and pipes its name back, so it has to run
 * before this process starts SDL's video. A fresh answer is kept for later starts.
 */
#include "platform/sdl/rendererchoice.h"

#include "platform/json.h"
#include "platform/sdl/sdlutil.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::sdl {

namespace fs = std::filesystem;

// A driver whose query fails is left out, so a position in this list need not be SDL's index;
// driverIndex asks SDL for that.
std::vector<RenderDriver> renderDrivers() {
    std::vector<RenderDriver> drivers;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0)
            drivers.push_back({info.name, (info.flags & SDL_RENDERER_ACCELERATED) != 0});
    }
    return drivers;
}

// Gives -1 for an unknown name, which SDL_CreateRenderer takes as leave to pick the first driver
// that fits the flags.
int driverIndex(const std::string& name) {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && name == info.name) return i;
    }
    return -1;
}

// The preferred driver comes first, then the other accelerated ones in their given order, and
// software last as the fallback. With opengl preferred among opengles2, opengl and software, the
// order is opengl, opengles2, software. An empty or unknown preference matches nothing and changes
// nothing.
std::vector<std::string> rendererOrder(std::string_view preference,
                                       const std::vector<RenderDriver>& available) {
    if (preference == "software") return {"software"};
    std::vector<std::string> order;
    for (const auto& d : available)
        if (d.accelerated && d.name == preference) order.push_back(d.name);
    for (const auto& d : available)
        if (d.accelerated && d.name != preference) order.push_back(d.name);
    order.emplace_back("software");
    return order;
}

// Looks for the names anywhere in the lower-cased text, since a GL may add versions and other
// details around them. An empty name counts as no CPU rasteriser.
bool cpuRasteriser(std::string_view glRenderer) {
    std::string name(glRenderer);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* cpu : {"llvmpipe", "softpipe", "swiftshader", "software rasterizer"})
        if (name.find(cpu) != std::string::npos) return true;
    return false;
}

std::string glRendererOfCurrentContext() {
    if (!SDL_GL_GetCurrentContext()) return {};
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    // Looked up at run time through SDL, so this code needs no GL library at link time; the lookup
    // needs the current context checked above.
    const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get ? get(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

namespace {

// The first line of a small file of the system, empty when there is none.
std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Mesa's reading of a yes-or-no variable.
bool mesaTrue(const std::optional<std::string>& value) {
    if (!value) return false;
    std::string v = *value;
    std::transform(v.begin(), v.end(), v.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return v == "1" || v == "true" || v == "y" || v == "yes";
}

} // namespace

// All paths are taken below `root`, so another directory tree can stand in for the system. A file
// that can't be read leaves its part of the fingerprint empty.
GlSystem readGlSystem(const EnvironmentLookup& env, const fs::path& root) {
    GlSystem s;
    std::error_code ec;
    s.nvidia = fs::exists(root / "dev/nvidiactl", ec);
    s.alwaysSoftware = mesaTrue(env("LIBGL_ALWAYS_SOFTWARE"));
    // Each render node with the kernel driver behind it, the kernel and NVIDIA's versions, the time the
    // library cache last changed (any library installed or upgraded, a GL's among them), SDL's version and
    // the display: a GL's answer holds for the same.
    std::vector<std::string> nodes;
    for (const auto& entry : fs::directory_iterator(root / "dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) != 0) continue;
        const auto driver = fs::read_symlink(root / "sys/class/drm" / name / "device/driver", ec);
        nodes.push_back(name + "=" + driver.filename().string());
    }
    // A directory lists its entries in no fixed order; sorted, the same nodes give the same
    // fingerprint at every start.
    std::sort(nodes.begin(), nodes.end());
    s.renderNode = !nodes.empty();
    std::string print;
    for (const auto& n : nodes)
        print += n + ";";
    print += "kernel=" + firstLine(root / "proc/sys/kernel/osrelease") + ";";
    print += "nvidia=" + firstLine(root / "proc/driver/nvidia/version") + ";";
    const auto libraries = fs::last_write_time(root / "etc/ld.so.cache", ec);
    // `ec` here is that of last_write_time alone, which clears it on success, so earlier failures
    // don't count; without a cache file the time is 0.
    print += "libraries=" + std::to_string(ec ? 0 : libraries.time_since_epoch().count()) + ";";
    SDL_version sdl{};
    SDL_GetVersion(&sdl);
    print += "sdl=" + std::to_string(sdl.major) + "." + std::to_string(sdl.minor) + "." +
             std::to_string(sdl.patch) + ";";
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        print += std::string(name) + "=" + env(name).value_or("") + ";";
    s.fingerprint = std::move(print);
    return s;
}

std::optional<std::string> cpuGlOfTheSystem(const GlSystem& system) {
    // Both are Mesa's: NVIDIA's own GL heeds neither.
    if (system.nvidia) return std::nullopt;
    if (system.alwaysSoftware) return "LIBGL_ALWAYS_SOFTWARE: GL would draw on the CPU";
    if (!system.renderNode) return "no GPU render node: GL would draw on the CPU";
    return std::nullopt;
}

// Tries GL in a child, so that a driver that crashes or hangs takes down the child and not this
// process. The answer is the driver's name, a newline and the GL renderer's name; nothing comes
// back when no accelerated renderer could be made.
std::optional<GlAnswer> probeGl() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return std::nullopt; // a child would share our display connection
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Holds no newline, so if it is sent unchanged the parent finds no answer in it.
        std::string name = "?";
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
            SDL_Window* w = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
            for (const std::string& driver : rendererOrder("", renderDrivers())) {
                // Software ends the order, so reaching it means that no accelerated driver worked.
                if (driver == "software" || !w) break;
                if (SDL_CreateRenderer(w, driverIndex(driver), SDL_RENDERER_ACCELERATED)) {
                    name = driver + "\n" + glRendererOfCurrentContext();
                    break;
                }
            }
        }
        const ssize_t written = write(fds[1], name.data(), name.size());
        // _exit leaves out the exit handlers and the flushing of stdio buffers that the child
        // inherited from its parent.
        _exit(written >= 0 ? 0 : 1);
    }
    // While the parent held its own writing end open, read would never report the end of the pipe,
    // and the loop below would run to its deadline.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return std::nullopt;
    }
    std::string answer;
    char buf[256];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fds[0], POLLIN, 0};
        // Waits at most 100 ms at a time, so the five-second deadline is still checked when the
        // child stays silent.
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        answer.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    kill(pid, SIGKILL); // gone already, unless it hangs in a driver
    // Reaps the child, which would otherwise stay as a zombie; after the kill this wait is short.
    waitpid(pid, nullptr, 0);
    // Cuts at the first newline: "opengl\nllvmpipe" becomes driver "opengl" and gl "llvmpipe". The
    // GL name may be empty, the newline may not be missing.
    const auto cut = answer.find('\n');
    if (cut == std::string::npos) return std::nullopt;
    return GlAnswer{answer.substr(0, cut), answer.substr(cut + 1)};
}

namespace {

// An answer counts only under the very fingerprint it was kept with, so a changed driver, kernel
// or display leads to a new probe. Text that doesn't parse or names no driver is treated as no
// answer.
std::optional<GlAnswer> keptAnswer(Files& kept, const std::string& fingerprint) {
    const auto text = kept.read(kKeptGlAnswer, BaseDirectory::Documents);
    const auto j = text ? parseJson(*text) : std::nullopt;
    if (!j || stringMember(*j, "fingerprint") != fingerprint) return std::nullopt;
    GlAnswer a{stringMember(*j, "driver"), stringMember(*j, "gl")};
    if (a.driver.empty()) return std::nullopt;
    return a;
}

} // namespace

void keepGlAnswer(Files& kept, const std::string& fingerprint, const GlAnswer& answer) {
    const nlohmann::json j = {{"fingerprint", fingerprint}, {"driver", answer.driver}, {"gl", answer.gl}};
    kept.write(kKeptGlAnswer, BaseDirectory::Documents, writeJson(j));
}

// A default choice means that nothing here speaks for software. It is also the result when no
// answer can be had, and that failure is not kept, so the next start probes again.
RendererChoice chooseRenderer(const GlSystem& system, Files* kept, const GlProbe& probe) {
    if (auto why = cpuGlOfTheSystem(system)) return {"software", *why};
    auto answer = kept ? keptAnswer(*kept, system.fingerprint) : std::nullopt;
    // Noted before the probe can fill `answer`: it keeps a stored answer from being written again
    // and words the reason below.
    const bool found = answer.has_value();
    if (!answer && probe) answer = probe();
    if (!answer) return {};
    if (!found && kept) keepGlAnswer(*kept, system.fingerprint, *answer);
    if (!cpuRasteriser(answer->gl)) return {};
    return {"software", answer->driver + " would draw on the CPU (" + answer->gl + ")" +
                            (found ? ", as found at an earlier start" : "")};
}

} // namespace platform::sdl
