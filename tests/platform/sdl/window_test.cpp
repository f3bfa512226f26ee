// The desktop window: what a person's mouse, keys and window do to the platform's input.
#include "platform/sdl/sdlrenderer.h"
#include "platform/sdl/sdlutil.h"
#include "platform/sdl/ttffonts.h"
#include "platform/sdl/window.h"
#include "support/harness.h"
#include "support/process.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

using namespace platform;
using Sim = platform::sdl::Window::Simulated;
using K = Sim::Kind;

namespace {

// Opens a window on SDL's dummy video driver and joins it to a Platform with a hand-driven clock.
// Listeners write what reaches the input into one list of strings, in order of arrival, so a test
// compares a batch of simulated events with the whole list it should cause.
class WindowTest : public ::testing::Test {
protected:
    support::TempDir temp{"fc-window"};
    // Members are destroyed from the last to the first: the subscriptions go before the platform
    // that they listen to, and the platform, which takes over the options that the window filled
    // in, goes before the window.
    std::unique_ptr<sdl::Window> window;
    std::unique_ptr<Platform> platform;
    // Borrowed: the clock itself moves into the options and then into the platform, so this
    // pointer is good only while the platform lives.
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
        // A skip in SetUp also keeps the test's body from running, so no test meets a null window
        // or platform.
        if (!window) GTEST_SKIP() << "no dummy video driver";
        // The platform comes after the window because opening the window fills in the options, the
        // renderer among them, and they are moved away here.
        platform = std::make_unique<Platform>(std::move(o));
        Input& in = platform->input();
        subs.push_back(in.addKeyListener([this](const KeyEvent& k) {
            seen.push_back(std::string(keyName(k.key)) + (k.phase == KeyPhase::Down ? " down" : " up"));
            return true;
        }));
        subs.push_back(in.addSystemListener([this](SystemEvent e) { seen.push_back(systemEventName(e)); }));
        subs.push_back(in.addShakeListener([this] { seen.push_back("shake"); }));
    }

    // Runs one batch: forgets what was seen before, simulates all the events, lets the window pass
    // them to the platform, then steps a single frame. The result is a copy, so a later batch does
    // not change it. Events in one call therefore share a frame.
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

// At 800 x 960 the content is drawn at scale 1 behind a band of 80 pixels, so a press at window x
// 130 is a touch at 130 - 80 = 50, while y stays as it is. Moves before the press and after the
// release belong to no touch and must leave no entry.
TEST_F(WindowTest, MouseIsATouchInContentCoordinates) {
    // Covers the whole content area, so that each touch in it has an object to land on.
    auto pad = platform->display().newRect(nullptr, 0, 0, 640, 960);
    pad->addTouchListener([this](const TouchEvent& t) {
        // Indexed by the phase's number, so the names must stay in the order of the phase
        // enumeration.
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
    // Only Escape is released here, so only it shows an "up". F2 arrives as a shake and not as a
    // key, and A, which stands for none of the phone's keys, adds nothing.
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
    // The returned subscription has to be held: the listener's presence is what turns the keyboard
    // over to typing for the rest of this test.
    auto text = platform->input().addTextListener([&](const std::string& t) { typed += t; });
    EXPECT_EQ(send({{K::KeyDown, 0, 0, "-"},
                    {K::Text, 0, 0, "-x"},
                    {K::KeyDown, 0, 0, "Backspace"},
                    {K::KeyDown, 0, 0, "Return"},
                    {K::KeyDown, 0, 0, "Escape"}}),
              std::vector<std::string>{"back down"});
    // The minus sign appears once, from the Text event, and its key press neither repeats it nor
    // turns the volume down. Backspace and Return come as the characters \b and \n, while Escape
    // still goes to the key listener.
    EXPECT_EQ(typed, "-x\b\n");
}

TEST_F(WindowTest, FocusSuspendsAndResumesOnceAndClosingExits) {
    // A repeated loss or gain of focus changes nothing, so five events make three entries.
    EXPECT_EQ(send({{K::FocusLost}, {K::FocusLost}, {K::FocusGained}, {K::FocusGained}, {K::Close}}),
              (std::vector<std::string>{"applicationSuspend", "applicationResume", "applicationExit"}));
}

TEST_F(WindowTest, ResizingLetterboxesAgain) {
    // The content is 640 x 960, so the smaller of 640 / 640 and 480 / 960 sets the scale: 0.5. It
    // then fills 320 of the window's 640 pixels across, and the rest is bands.
    send({{K::Resize, 640, 480}});
    EXPECT_EQ(platform->display().pixelWidth(), 640);
    EXPECT_DOUBLE_EQ(platform->display().scale(), 0.5);
    EXPECT_DOUBLE_EQ(platform->display().bandWidth(), 320);
}

TEST(WindowRenderer, OrderPutsTheChosenThenAcceleratedDriversBeforeSoftware) {
    // The flag tells whether a driver is accelerated; the order is worked out from this list
    // alone, so no real driver is needed.
    const std::vector<sdl::RenderDriver> drivers = {
        {"opengl", true}, {"opengles2", true}, {"software", false}};
    struct Case {
        const char* preference;
        std::vector<std::string> order;
    };
    // Asking for software leaves no other driver to try, whereas a preferred GL driver only moves
    // to the front and keeps the others as fallbacks.
    const Case cases[] = {
        {"", {"opengl", "opengles2", "software"}},
        {"opengles2", {"opengles2", "opengl", "software"}},
        {"software", {"software"}},
        {"direct3d", {"opengl", "opengles2", "software"}}, // not here: the usual order
    };
    for (const auto& c : cases)
        EXPECT_EQ(sdl::rendererOrder(c.preference, drivers), c.order) << c.preference;
    EXPECT_EQ(sdl::rendererOrder("", {{"software", false}}), std::vector<std::string>{"software"});
}

TEST(WindowRenderer, GlDrawnOnTheCpuIsKnownByItsName) {
    // The AMD name contains "LLVM" although a GPU draws it, so a match on that word alone would be
    // wrong. An empty name is no proof of drawing on the CPU.
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Google SwiftShader", true},
        {"Mesa X11 Software Rasterizer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 580 Series (radeonsi, polaris10, LLVM 15.0.6, DRM 3.49)", false},
        {"", false},
    };
    for (const auto& [name, cpu] : cases)
        EXPECT_EQ(sdl::cpuRasteriser(name), cpu) << name;
    // Without a reason the brackets are left out as well.
    EXPECT_EQ(sdl::rendererReport("opengl", ""), "renderer: opengl");
    EXPECT_EQ(sdl::rendererReport("software", "opengl would draw on the CPU (llvmpipe)"),
              "renderer: software (opengl would draw on the CPU (llvmpipe))");
}

TEST(WindowRenderer, WithoutAnAcceleratedRendererTheWindowDrawsInSoftware) {
    // The dummy video driver has no accelerated renderer to give, even when one is asked for by name; where
    // the machine tells that its GL would draw on the CPU, none is tried.
    const struct {
        const char* asked;
        // Handed to the window in place of what the host would tell, so the expected report does
        // not depend on the machine that runs the test.
        sdl::GlSystem system;
        const char* report;
    } cases[] = {
        {"", {.renderNode = true}, "renderer: software (opengl could not be made)"},
        {"opengl", {.renderNode = true}, "renderer: software (opengl could not be made)"},
        {"software", {.renderNode = true}, "renderer: software"},
        {"", {}, "renderer: software (no GPU render node: GL would draw on the CPU)"},
        {"opengl", {}, "renderer: software (opengl could not be made)"},
    };
    for (const auto& c : cases) {
        PlatformOptions o;
        auto window =
            sdl::Window::open({.videoDriver = "dummy", .renderer = c.asked, .glSystem = c.system}, o);
        if (!window) GTEST_SKIP() << "no dummy video driver";
        EXPECT_EQ(window->rendererName(), "software") << c.asked;
        EXPECT_FALSE(window->accelerated()) << c.asked;
        // The options must receive a renderer even when the window has fallen back to software.
        EXPECT_TRUE(o.renderer) << c.asked;
        // With no render node, the window that names no driver reports the machine's word, but the
        // one that asks for opengl reports a failed attempt: a driver asked for by name is tried
        // whatever the machine tells.
        EXPECT_EQ(window->rendererReport(), c.report) << c.asked;
    }
}

// The game itself in a real window on a virtual X server, for a few frames.
std::filesystem::path onPath(const std::string& program) {
    // An unset PATH becomes an empty string, since a std::string may not be built from a null
    // pointer; the loop then finds nothing.
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    // The first directory that holds an executable of this name wins, as in a shell, and empty
    // entries are passed over.
    for (std::string dir; std::getline(path, dir, ':');)
        if (!dir.empty() && access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0)
            return std::filesystem::path(dir) / program;
    // An empty path means not found, and the callers skip their test on it.
    return {};
}

TEST(GameWindow, RunsUnderXvfbAndExitsCleanly) {
    const auto xvfbRun = onPath("xvfb-run");
    if (xvfbRun.empty()) GTEST_SKIP() << "xvfb-run is not installed";
    support::TempDir dir{"fc-xvfb"};
    // The option -a lets xvfb-run look for a free display number, so that runs side by side do not
    // collide. Documents, temporary files and HOME all lie in the test's own directory, which
    // keeps the user's profile out of the run.
    const auto r = support::runProgram(
        {xvfbRun.string(), "-a", FC_GAME_EXE, "--frames", "30", "--documents", (dir.path() / "docs").string(),
         "--temporary", (dir.path() / "tmp").string()},
        // The X libraries leak a little at exit; the window code itself is leak-checked in the tests above.
        {"ASAN_OPTIONS=detect_leaks=0", "FC_SETTINGS=", "HOME=" + dir.path().string()}, support::sourceDir());
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

// The simulator's console names the renderer the game's window chose, and why.
TEST(GameWindow, TheSimulatorsConsoleNamesTheRenderer) {
    const auto xvfbRun = onPath("xvfb-run");
    if (xvfbRun.empty()) GTEST_SKIP() << "xvfb-run is not installed";
    support::TempDir dir{"fc-xvfb"};
    std::ifstream base(support::sourceDir() / "config" / "settings.json");
    // With exceptions turned off, a missing or broken file gives a discarded value that is no
    // object, so the next line fails the test instead of a throw.
    auto values = nlohmann::json::parse(base, nullptr, false);
    ASSERT_TRUE(values.is_object());
    values["environment"] = "simulator";
    // The unnamed stream closes at the end of this statement, so the settings are fully on disk
    // before the game starts.
    std::ofstream(dir.path() / "settings.json") << values.dump();
    const auto r = support::runProgram(
        {xvfbRun.string(), "-a", "-s", "-screen 0 1280x1024x24", FC_GAME_EXE, "--frames", "5", "--settings",
         (dir.path() / "settings.json").string(), "--documents", (dir.path() / "docs").string(),
         "--temporary", (dir.path() / "tmp").string()},
        {"ASAN_OPTIONS=detect_leaks=0",
         "FC_SETTINGS=", "FC_RENDERER=", "SDL_RENDER_DRIVER=", "HOME=" + dir.path().string()},
        support::sourceDir());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // Xvfb's GL is Mesa's, drawn on the CPU: the machine says so where it has no render node.
    const bool told = sdl::cpuGlOfTheSystem(sdl::readGlSystem(processEnvironment())).has_value();
    EXPECT_THAT(r.output, ::testing::HasSubstr(told ? "renderer: software (no GPU render node"
                                                    : "renderer: software (opengl would draw on the CPU ("));
}

// Run again, on their own, under a virtual X server whose GL is Mesa's (see WindowRenderer.UnderXvfb).
bool underXvfb() {
    // Only the variable's presence counts, not its value. WindowRenderer.UnderXvfb sets it for the
    // child run.
    return std::getenv("FC_TEST_UNDER_XVFB") != nullptr;
}

// Xvfb's GL is Mesa's on the CPU: the window draws in software unless a GL driver is asked for by name. On
// a machine that does not tell so by itself, a GL made in a child process tells, once: the answer is kept
// among the profile's documents for the next start.
TEST(AcceleratedWindow, DrawsInSoftwareWhereGlRunsOnTheCpuUnlessGlIsAsked) {
    if (!underXvfb()) GTEST_SKIP() << "runs under WindowRenderer.UnderXvfb";
    for (const char* asked : {"", "software", "opengl"}) {
        PlatformOptions o;
        auto window = sdl::Window::open({.renderer = asked}, o);
        ASSERT_TRUE(window);
        const bool gl = std::string_view(asked) == "opengl";
        // Accelerated here speaks of the SDL driver in use, not of a GPU: GL asked for by name
        // counts as accelerated even where Mesa draws it on the CPU.
        EXPECT_EQ(window->accelerated(), gl) << window->rendererReport();
        EXPECT_EQ(window->rendererName(), gl ? "opengl" : "software") << window->rendererReport();
        // Only the start of the reason is compared, since either the machine's word or the GL made
        // in the child process may have decided.
        if (!*asked) {
            EXPECT_THAT(window->rendererReport(), ::testing::StartsWith("renderer: software ("));
        }
    }
}

TEST(AcceleratedWindow, AGlOnTheCpuIsFoundOnceAndKept) {
    if (!underXvfb()) GTEST_SKIP() << "runs under WindowRenderer.UnderXvfb";
    support::Harness h;
    // A render node without more keeps the machine from deciding by itself, so a GL has to be
    // asked. The fixed fingerprint makes both starts look like the same drivers.
    const sdl::GlSystem gpu{.renderNode = true, .fingerprint = "renderD128=test"};
    std::vector<std::string> reports;
    for (int start = 0; start < 2; ++start) {
        PlatformOptions o;
        // Each start gets a new Files on the same directories, so the answer can pass from the
        // first to the second only through what was written to disk.
        o.files = std::make_unique<Files>(h.dirs());
        auto window = sdl::Window::open({.glSystem = gpu}, o);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->rendererName(), "software");
        reports.push_back(window->rendererReport());
    }
    EXPECT_THAT(reports[0],
                ::testing::StartsWith("renderer: software (opengl would draw on the CPU (llvmpipe"));
    // The closing bracket is cut off and put back after the addition: "software (X)" becomes
    // "software (X, as found at an earlier start)".
    EXPECT_EQ(reports[1], reports[0].substr(0, reports[0].size() - 1) + ", as found at an earlier start)");
}

// What an accelerated target shows of a screen with every kind of object, against a software screenshot
// of it: the pictures agree but for the rounding of edges.
TEST(AcceleratedWindow, DrawsWhatTheSoftwareScreenshotShows) {
    if (!underXvfb()) GTEST_SKIP() << "runs under WindowRenderer.UnderXvfb";
    support::TempDir res{"fc-accel"};
    const auto write = [&](const char* name, int w, int h, auto argb) {
        sdl::Picture p{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.argb[static_cast<std::size_t>(y) * w + x] = argb(x, y);
        ASSERT_TRUE(sdl::writePng(p, res.path() / name));
    };
    // The left half is red; the right half is blue with green rising by one each row, up to
    // 0xFF0013FF in row 19, so a region cut or turned wrongly shows in the colours.
    write("sheet.png", 40, 20, [](int x, int y) { return x < 20 ? 0xFFFF0000u : 0xFF0000FFu + y * 0x100u; });
    // A disc of radius 14, the root of 200, at about three quarters opacity on clear ground, so
    // its blending is compared as well.
    write("ball.png", 32, 32,
          [](int x, int y) { return (x - 16) * (x - 16) + (y - 16) * (y - 16) < 200 ? 0xC0FFFFFFu : 0u; });
    write("mask.png", 100, 100, [](int x, int) { return x < 50 ? 0xFFFFFFFFu : 0xFF000000u; });
    support::Harness h({.resource = res.path()});
    Display& d = h.display();
    d.newRect(nullptr, 0, 0, 640, 960)->setFillGradient({20, 40, 60, 255}, {200, 120, 40, 255});
    auto g = d.newGroup();
    g->setAlpha(0.8);
    // Twelve balls from x 40 to 568, each turned 30 degrees further; numbers 3, 7 and 11 are also
    // mirrored and widened.
    for (int i = 0; i < 12; ++i) {
        auto ball = d.newImage(g.get(), "ball.png");
        ball->setPosition(40 + i * 48, 60);
        ball->setFillColor({255, 80.0 + i * 10, 40, 255});
        ball->setRotation(i * 30);
        if (i % 4 == 3) ball->setXScale(-1.5);
    }
    d.newImageRegion(nullptr, "sheet.png", {20, 0, 20, 20}, 80, 80)->setPosition(100, 200);
    d.newEmbossedText(nullptr, {.text = "Embossed", .x = 320, .y = 200, .fontSize = 30});
    d.newText(nullptr, {.text = "Plain text", .x = 320, .y = 260, .fontSize = 24, .color = {0, 255, 0, 255}});
    auto round = d.newRoundedRect(nullptr, 400, 300, 160, 80, 16);
    round->setFillColor({0, 0, 255, 180});
    round->setStrokeColor({255, 255, 0, 255});
    round->setStrokeWidth(4);
    d.newCircle(nullptr, 100, 400, 50)->setFillColor({255, 0, 255, 255});
    d.newPolygon(nullptr, 300, 400, {{0, -50}, {40, 40}, {0, 10}, {-40, 40}})
        ->setFillColor({0, 200, 200, 255});
    auto line = d.newLine(nullptr, {50, 500}, {590, 520});
    line->setStrokeWidth(6);
    line->setStrokeColor({255, 255, 255, 255});
    auto add = d.newRect(nullptr, 50, 560, 200, 100);
    add->setFillColor({100, 50, 0, 255});
    add->setBlendMode(BlendMode::Add);
    auto masked = d.newGroup();
    masked->setPosition(450, 650);
    ASSERT_TRUE(masked->setMask("mask.png"));
    // The rectangle is 120 wide and the mask 100, so the mask's outer border is compared as well
    // as the edge between its halves.
    d.newRect(masked.get(), -60, -60, 120, 120)->setFillColor({255, 255, 255, 255});
    auto turned = d.newGroup();
    turned->setPosition(320, 820);
    turned->setRotation(20);
    turned->setXScale(2); // sheared: drawn as triangles
    d.newImage(turned.get(), "sheet.png");

    const auto software = h.capture();
    ASSERT_TRUE(software);
    // The guard, window, SDL renderer and drawing object are made in order of need, so they are
    // destroyed in reverse and none outlives what it draws with.
    sdl::SubsystemGuard video{SDL_INIT_VIDEO};
    sdl::WindowPtr window(SDL_CreateWindow("compare", 0, 0, 640, 960, SDL_WINDOW_HIDDEN));
    ASSERT_TRUE(window);
    // The value -1 takes the first driver that has the flag asked for, so software cannot stand in
    // unnoticed: the result would be null.
    sdl::RendererPtr gl(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED));
    ASSERT_TRUE(gl);
    sdl::SdlRenderer renderer(gl.get(), h.dirs(), sdl::TtfFonts::open());
    renderer.render(d);
    std::vector<std::uint32_t> pixels(640 * 960);
    ASSERT_EQ(SDL_RenderReadPixels(gl.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), 640 * 4), 0);
    int off = 0;
    // Shifts 0, 8 and 16 compare blue, green and red, and alpha is left out. A channel of 100
    // against 140 still agrees, against 141 it does not; the break counts a pixel once however
    // many channels differ.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        for (int sh = 0; sh < 24; sh += 8)
            if (std::abs(int((pixels[i] >> sh) & 0xFF) - int((software->argb[i] >> sh) & 0xFF)) > 40) {
                ++off;
                break;
            }
    // Half a percent of the picture, 3072 pixels, may differ, which leaves room for edges but not
    // for a missing object.
    EXPECT_LT(off, 640 * 960 / 200) << "pixels far from the screenshot";
}

// A picture turned is sampled smoothly even when the same picture is next drawn pixel for pixel: SDL's queued
// draws take the scale mode the texture has when they are carried out.
TEST(AcceleratedWindow, ATurnedPictureStaysSmoothWhenThePictureIsNextDrawnUpright) {
    if (!underXvfb()) GTEST_SKIP() << "runs under WindowRenderer.UnderXvfb";
    support::TempDir res{"fc-accel-smooth"};
    sdl::Picture checker{64, 64, std::vector<std::uint32_t>(64 * 64)};
    // Column plus row decides the colour: k = 1 is white, and k = 65, column 1 of row 1, is black
    // again. Neighbours always differ, so smoothing shows everywhere.
    for (int k = 0; k < 64 * 64; ++k)
        checker.argb[static_cast<std::size_t>(k)] = (k % 64 + k / 64) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    ASSERT_TRUE(sdl::writePng(checker, res.path() / "checker.png"));
    support::Harness h({.resource = res.path()});
    Display& d = h.display();
    auto turned = d.newImage(nullptr, "checker.png");
    turned->setPosition(200, 200);
    turned->setRotation(45);
    // Made after the turned picture so that it is drawn later, and placed far enough away not to
    // cover the pixels read back.
    d.newImage(nullptr, "checker.png")->setPosition(400, 200);

    sdl::SubsystemGuard video{SDL_INIT_VIDEO};
    sdl::WindowPtr window(SDL_CreateWindow("smooth", 0, 0, 640, 960, SDL_WINDOW_HIDDEN));
    ASSERT_TRUE(window);
    sdl::RendererPtr gl(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED));
    ASSERT_TRUE(gl);
    sdl::SdlRenderer renderer(gl.get(), h.dirs(), sdl::TtfFonts::open());
    renderer.render(d);
    const SDL_Rect middle{190, 190, 20, 20}; // inside the turned picture

    std::vector<std::uint32_t> pixels(20 * 20);
    ASSERT_EQ(SDL_RenderReadPixels(gl.get(), &middle, SDL_PIXELFORMAT_ARGB8888, pixels.data(), 20 * 4), 0);
    // Smoothly, neighbouring black and white pixels blend to greys; pixel for pixel they stay black or white.
    const auto grey = std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) {
        // One channel is enough, because blends of black and white have equal red, green and blue.
        const auto v = p & 0xFF;
        return v > 40 && v < 215;
    });
    EXPECT_GT(grey, 20 * 20 / 2);
}

TEST(WindowRenderer, UnderXvfb) {
    // Keeps a run that is already under the virtual server from starting another one inside it.
    if (underXvfb()) GTEST_SKIP() << "already under it";
    const auto xvfbRun = onPath("xvfb-run");
    if (xvfbRun.empty()) GTEST_SKIP() << "xvfb-run is not installed";
    // The link names the running test program, which starts itself again with only the
    // AcceleratedWindow tests.
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    const auto r =
        support::runProgram({xvfbRun.string(), "-a", "-s", "-screen 0 1280x1024x24", self.string(),
                             "--gtest_filter=AcceleratedWindow.*"},
                            {"ASAN_OPTIONS=detect_leaks=0", "FC_TEST_UNDER_XVFB=1", "SDL_RENDER_DRIVER="});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // Skipped tests are not counted as passed and would leave the exit code at 0, so the number is
    // checked too. It must change whenever an AcceleratedWindow test is added or removed.
    EXPECT_THAT(r.output, ::testing::HasSubstr("[  PASSED  ] 4 tests"));
}

} // namespace
