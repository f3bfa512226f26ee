// The window's renderer when nobody names one: the machine's word first, a kept answer next, a GL made in a
// child process last.
#include "platform/sdl/rendererchoice.h"
#include "support/harness.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

using namespace platform;
namespace fs = std::filesystem;

namespace {

EnvironmentLookup environment(std::map<std::string, std::string> values) {
    return [values](const char* name) -> std::optional<std::string> {
        if (auto it = values.find(name); it != values.end()) return it->second;
        return std::nullopt;
    };
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A machine's /dev, /sys, /proc and /etc, as far as the choice reads them.
struct FakeMachine {
    support::TempDir root{"fc-glsystem"};
    FakeMachine() {
        write(root.path() / "proc/sys/kernel/osrelease", "6.1.0-test\n");
        write(root.path() / "etc/ld.so.cache", "libraries");
    }
    void renderNode(const std::string& node, const std::string& driver) {
        write(root.path() / "dev/dri" / node, "");
        write(root.path() / "sys/bus/pci/drivers" / driver / "bind", "");
        const fs::path device = root.path() / "sys/class/drm" / node / "device";
        fs::create_directories(device);
        fs::create_symlink(root.path() / "sys/bus/pci/drivers" / driver, device / "driver");
    }
    sdl::GlSystem read(std::map<std::string, std::string> env = {}) const {
        return sdl::readGlSystem(environment(std::move(env)), root.path());
    }
};

TEST(GlSystem, TellsRenderNodesNvidiaAndMesasSoftwareSwitchAndPrintsTheDrivers) {
    FakeMachine m;
    EXPECT_FALSE(m.read().renderNode);
    EXPECT_FALSE(m.read().nvidia);
    m.renderNode("renderD128", "i915");
    write(m.root.path() / "dev/dri/card0", "");
    const sdl::GlSystem intel = m.read({{"DISPLAY", ":0"}});
    EXPECT_TRUE(intel.renderNode);
    EXPECT_NE(intel.fingerprint.find("renderD128=i915"), std::string::npos) << intel.fingerprint;
    EXPECT_NE(intel.fingerprint.find("6.1.0-test"), std::string::npos) << intel.fingerprint;
    EXPECT_EQ(m.read({{"DISPLAY", ":0"}}).fingerprint, intel.fingerprint) << "the same machine";
    // Another display, a new kernel, a library installed: the answer is asked again.
    EXPECT_NE(m.read({{"DISPLAY", ":1"}}).fingerprint, intel.fingerprint);
    fs::last_write_time(m.root.path() / "etc/ld.so.cache",
                        fs::last_write_time(m.root.path() / "etc/ld.so.cache") + std::chrono::seconds(5));
    EXPECT_NE(m.read({{"DISPLAY", ":0"}}).fingerprint, intel.fingerprint);
    write(m.root.path() / "dev/nvidiactl", "");
    EXPECT_TRUE(m.read().nvidia);
    for (const auto& [value, on] : std::initializer_list<std::pair<const char*, bool>>{{"1", true},
                                                                                       {"true", true},
                                                                                       {"yes", true},
                                                                                       {"Y", true},
                                                                                       {"0", false},
                                                                                       {"false", false},
                                                                                       {"", false}})
        EXPECT_EQ(m.read({{"LIBGL_ALWAYS_SOFTWARE", value}}).alwaysSoftware, on) << value;
}

// What the choice asks of a probe that counts its calls.
struct Choosing {
    support::Harness h;
    Files files{h.dirs()};
    int probes = 0;
    std::optional<sdl::GlAnswer> answer = sdl::GlAnswer{"opengl", "llvmpipe (LLVM 15.0.6, 256 bits)"};
    sdl::RendererChoice choose(const sdl::GlSystem& system, bool keep = true) {
        return sdl::chooseRenderer(system, keep ? &files : nullptr, [this] {
            ++probes;
            return answer;
        });
    }
};

TEST(RendererChoice, TheMachinesWordNeedsNoGl) {
    const struct {
        sdl::GlSystem system;
        const char* why; // none: the machine does not tell
    } cases[] = {
        {{}, "no GPU render node: GL would draw on the CPU"},
        {{.renderNode = true, .alwaysSoftware = true}, "LIBGL_ALWAYS_SOFTWARE: GL would draw on the CPU"},
        {{.renderNode = true}, nullptr},
        // NVIDIA's own GL needs no render node and heeds no Mesa switch.
        {{.nvidia = true}, nullptr},
        {{.nvidia = true, .alwaysSoftware = true}, nullptr},
    };
    for (const auto& c : cases) {
        const auto told = sdl::cpuGlOfTheSystem(c.system);
        EXPECT_EQ(told.value_or(""), c.why ? c.why : "");
        Choosing s;
        const auto choice = s.choose(c.system);
        EXPECT_EQ(s.probes, c.why ? 0 : 1);
        // Else the probe's GL, on the CPU too, tells.
        EXPECT_EQ(choice.preference, "software");
        EXPECT_EQ(choice.why,
                  c.why ? c.why : "opengl would draw on the CPU (llvmpipe (LLVM 15.0.6, 256 bits))");
    }
}

TEST(RendererChoice, AGlsAnswerIsKeptForTheSameDriversAndAskedAgainForOthers) {
    Choosing s;
    const sdl::GlSystem gpu{.renderNode = true, .fingerprint = "renderD128=i915;kernel=6.1"};
    auto first = s.choose(gpu);
    EXPECT_EQ(first.preference, "software");
    EXPECT_EQ(first.why, "opengl would draw on the CPU (llvmpipe (LLVM 15.0.6, 256 bits))");
    EXPECT_EQ(s.probes, 1);
    EXPECT_TRUE(s.files.exists(sdl::kKeptGlAnswer, BaseDirectory::Documents));
    // The next start on the same drivers makes no GL.
    auto second = s.choose(gpu);
    EXPECT_EQ(s.probes, 1);
    EXPECT_EQ(second.preference, "software");
    EXPECT_EQ(second.why, first.why + ", as found at an earlier start");
    // Other drivers are asked, and their GL on a GPU leaves the first accelerated driver.
    s.answer = sdl::GlAnswer{"opengl", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"};
    const sdl::GlSystem upgraded{.renderNode = true, .fingerprint = "renderD128=i915;kernel=6.2"};
    EXPECT_EQ(s.choose(upgraded).preference, "");
    EXPECT_EQ(s.choose(upgraded).preference, "");
    EXPECT_EQ(s.probes, 2);
    // A kept file that is no answer is asked again; without a place to keep it, every start asks.
    ASSERT_TRUE(s.files.write(sdl::kKeptGlAnswer, BaseDirectory::Documents, "{\"fingerprint\": 3"));
    s.choose(upgraded);
    EXPECT_EQ(s.probes, 3);
    s.choose(upgraded, false);
    s.choose(upgraded, false);
    EXPECT_EQ(s.probes, 5);
}

TEST(RendererChoice, AProbeThatCannotTellLeavesTheAcceleratedDriverAndKeepsNothing) {
    Choosing s;
    s.answer.reset();
    const sdl::GlSystem gpu{.renderNode = true, .fingerprint = "x"};
    const auto choice = s.choose(gpu);
    EXPECT_EQ(choice.preference, "");
    EXPECT_EQ(choice.why, "");
    EXPECT_FALSE(s.files.exists(sdl::kKeptGlAnswer, BaseDirectory::Documents));
    s.choose(gpu);
    EXPECT_EQ(s.probes, 2);
}

} // namespace
