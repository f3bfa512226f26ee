#pragma once

// Which of SDL's renderers the window draws with when nobody names one: the first accelerated one, unless its
// GL would rasterise on the CPU, where SDL's software renderer draws faster and maps no driver. Making a GL
// to ask costs a start some 100 ms and a child process, so the machine is asked first, and a GL's answer is
// kept for the next start on the same drivers.
#include "platform/directories.h"
#include "platform/files.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sdl {

struct RenderDriver {
    std::string name;
    bool accelerated = false;
};

// The render drivers SDL was built with, in its order.
std::vector<RenderDriver> renderDrivers();
// SDL's index of a render driver, -1 for none.
int driverIndex(const std::string& name);

// The render drivers to try, in order, for a renderer option: "software", a driver's name first, or empty
// for the accelerated ones in SDL's order; software last.
std::vector<std::string> rendererOrder(std::string_view preference,
                                       const std::vector<RenderDriver>& available);

// Whether a GL implementation, by the name it gives (GL_RENDERER), rasterises on the CPU: Mesa's llvmpipe,
// softpipe and classic software rasteriser, SwiftShader.
bool cpuRasteriser(std::string_view glRenderer);

// The GL implementation behind the current renderer, empty for none.
std::string glRendererOfCurrentContext();

// What the machine tells of its GL before one is made.
struct GlSystem {
    bool renderNode = false;     // a DRI render node (dev/dri/renderD*), through which Mesa reaches a GPU
    bool nvidia = false;         // NVIDIA's own driver (dev/nvidiactl), whose GL needs no render node
    bool alwaysSoftware = false; // LIBGL_ALWAYS_SOFTWARE, which turns Mesa to its CPU rasteriser
    // The drivers and their versions, and the display: a GL's answer holds while this stays the same.
    std::string fingerprint;
};
// Read under `root` ("/" but in tests).
GlSystem readGlSystem(const EnvironmentLookup& env, const std::filesystem::path& root = "/");

// Why the GL would draw on the CPU when the machine alone tells it; none when only a GL made can.
std::optional<std::string> cpuGlOfTheSystem(const GlSystem& system);

// The first accelerated render driver and the GL it runs on.
struct GlAnswer {
    std::string driver;
    std::string gl; // GL_RENDERER
};

// Asks a child process, before this one opens the video subsystem, so that a GL drawn on the CPU is never
// mapped here; none when the child cannot tell.
std::optional<GlAnswer> probeGl();

// The profile's file, among its documents, that keeps a GL's answer between starts.
inline constexpr std::string_view kKeptGlAnswer = "renderer.json";

// Keeps a GL's answer for the next start on the same fingerprint.
void keepGlAnswer(Files& kept, const std::string& fingerprint, const GlAnswer& answer);

// The renderer to ask for when none is named: software, with why, where the GL would draw on the CPU; else
// empty (the first accelerated driver). The machine's own word comes first, then the answer kept in `kept`
// (none: nothing kept) for the same fingerprint, and only then `probe`, whose answer is kept.
struct RendererChoice {
    std::string preference;
    std::string why;
};
using GlProbe = std::function<std::optional<GlAnswer>()>;
RendererChoice chooseRenderer(const GlSystem& system, Files* kept, const GlProbe& probe);

} // namespace platform::sdl
