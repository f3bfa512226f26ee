// The desktop window: what a person's mouse, keys and window do to the platform's input.
#include "platform/sdl/window.h"
#include "support/harness.h"
#include "support/process.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using namespace platform;
using Sim = platform::sdl::Window::Simulated;
using K = Sim::Kind;

namespace {

class WindowTest : public ::testing::Test {
protected:
    support::TempDir temp{"fc-window"};
    std::unique_ptr<sdl::Window> window;
    std::unique_ptr<Platform> platform;
    VirtualClock* clock = nullptr;
    std::vector<std::string> seen;
    std::vector<Subscription> subs;

    void SetUp() override {
        PlatformOptions o;
        o.dirs.resource = temp.path();
        auto c = std::make_unique<VirtualClock>();
        clock = c.get();
        o.clock = std::move(c);
        // 800 x 960: bands of 80 pixels beside the content area.
        window = sdl::Window::open({.width = 800, .height = 960, .videoDriver = "dummy"}, o);
        if (!window) GTEST_SKIP() << "no dummy video driver";
        platform = std::make_unique<Platform>(std::move(o));
        Input& in = platform->input();
        subs.push_back(in.addKeyListener([this](const KeyEvent& k) {
            seen.push_back(std::string(keyName(k.key)) + (k.phase == KeyPhase::Down ? " down" : " up"));
            return true;
        }));
        subs.push_back(in.addSystemListener([this](SystemEvent e) { seen.push_back(systemEventName(e)); }));
        subs.push_back(in.addShakeListener([this] { seen.push_back("shake"); }));
    }

    std::vector<std::string> send(std::initializer_list<Sim> events) {
        seen.clear();
        for (const Sim& e : events)
            window->simulate(e);
        window->pumpEvents(*platform);
        clock->advanceFrames(1);
        platform->step();
        return seen;
    }
};

TEST_F(WindowTest, MouseIsATouchInContentCoordinates) {
    auto pad = platform->display().newRect(nullptr, 0, 0, 640, 960);
    pad->addTouchListener([this](const TouchEvent& t) {
        static const char* phases[] = {"began", "moved", "ended", "cancelled"};
        std::ostringstream s;
        s << phases[static_cast<int>(t.phase)] << " " << t.x << "," << t.y;
        seen.push_back(s.str());
        return true;
    });
    EXPECT_EQ(send({{K::Move, 100, 100},
                    {K::Press, 130, 50},
                    {K::Move, 180, 60},
                    {K::Release, 200, 70},
                    {K::Move, 300, 300}}),
              (std::vector<std::string>{"began 50,50", "moved 100,60", "ended 120,70"}));
    // Losing the window in the middle of a press cancels the touch.
    EXPECT_EQ(send({{K::Press, 130, 50}, {K::FocusLost}}),
              (std::vector<std::string>{"began 50,50", "cancelled 0,0", "applicationSuspend"}));
}

TEST_F(WindowTest, KeysBecomeThePhonesKeysUnlessTextIsTyped) {
    EXPECT_EQ(send({{K::KeyDown, 0, 0, "Escape"},
                    {K::KeyUp, 0, 0, "Escape"},
                    {K::KeyDown, 0, 0, "F1"},
                    {K::KeyDown, 0, 0, "="},
                    {K::KeyDown, 0, 0, "-"},
                    {K::KeyDown, 0, 0, "F2"},
                    {K::KeyDown, 0, 0, "A"}}),
              (std::vector<std::string>{"back down", "back up", "menu down", "volumeUp down",
                                        "volumeDown down", "shake"}));
    std::string typed;
    auto text = platform->input().addTextListener([&](const std::string& t) { typed += t; });
    EXPECT_EQ(send({{K::KeyDown, 0, 0, "-"},
                    {K::Text, 0, 0, "-x"},
                    {K::KeyDown, 0, 0, "Backspace"},
                    {K::KeyDown, 0, 0, "Return"},
                    {K::KeyDown, 0, 0, "Escape"}}),
              std::vector<std::string>{"back down"});
    EXPECT_EQ(typed, "-x\b\n");
}

TEST_F(WindowTest, FocusSuspendsAndResumesOnceAndClosingExits) {
    EXPECT_EQ(send({{K::FocusLost}, {K::FocusLost}, {K::FocusGained}, {K::FocusGained}, {K::Close}}),
              (std::vector<std::string>{"applicationSuspend", "applicationResume", "applicationExit"}));
}

TEST_F(WindowTest, ResizingLetterboxesAgain) {
    send({{K::Resize, 640, 480}});
    EXPECT_EQ(platform->display().pixelWidth(), 640);
    EXPECT_DOUBLE_EQ(platform->display().scale(), 0.5);
    EXPECT_DOUBLE_EQ(platform->display().bandWidth(), 320);
}

// The game itself in a real window on a virtual X server, for a few frames.
std::filesystem::path onPath(const std::string& program) {
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string dir; std::getline(path, dir, ':');)
        if (!dir.empty() && access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0)
            return std::filesystem::path(dir) / program;
    return {};
}

TEST(GameWindow, RunsUnderXvfbAndExitsCleanly) {
    const auto xvfbRun = onPath("xvfb-run");
    if (xvfbRun.empty()) GTEST_SKIP() << "xvfb-run is not installed";
    support::TempDir dir{"fc-xvfb"};
    const auto r = support::runProgram(
        {xvfbRun.string(), "-a", FC_GAME_EXE, "--frames", "30", "--documents", (dir.path() / "docs").string(),
         "--temporary", (dir.path() / "tmp").string()},
        // The X libraries leak a little at exit; the window code itself is leak-checked in the tests above.
        {"ASAN_OPTIONS=detect_leaks=0", "FC_SETTINGS=", "HOME=" + dir.path().string()}, support::sourceDir());
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

} // namespace
