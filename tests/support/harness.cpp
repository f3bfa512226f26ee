/*
 * Builds a headless platform whose clock, sound, files and social network are test doubles, and
 * drives it from test code. The constructor hands the doubles to the platform but keeps plain
 * pointers to them, so tests can script and inspect what the platform owns. Input helpers queue
 * events and then run frames, each moving the virtual clock before stepping the platform. The
 * waiting helpers share one loop bounded by real time, and the search and outline functions read
 * the display tree parent first.
 */
#include "support/harness.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace support {

using namespace platform;

TempDir::TempDir(std::string_view prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp overwrites the six X's in place with a unique ending, so the pattern is a mutable
    // string and path_ is set only afterwards.
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure instead of throwing, and an exception leaving
    // a destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path sourceDir() {
    if (const char* env = std::getenv("FC_SOURCE_DIR")) return env;
#ifdef FC_SOURCE_DIR
    return FC_SOURCE_DIR;
#else
    return std::filesystem::current_path();
#endif
}

EnvironmentLookup environmentOf(std::map<std::string, std::string> variables) {
    // The closure owns the map, so the lookup outlives the caller's variables. A variable set to
    // an empty string is still found, unlike a missing one.
    return [vars = std::move(variables)](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

Harness::Harness(HarnessOptions o) {
    PlatformOptions po;
    po.dirs.resource = o.resource.empty() ? sourceDir() : o.resource;
    po.dirs.documents = temp_.path() / "documents";
    po.dirs.temporary = temp_.path() / "tmp";
    std::filesystem::create_directories(po.dirs.documents);
    std::filesystem::create_directories(po.dirs.temporary);
    auto clock = std::make_unique<VirtualClock>();
    clock_ = clock.get();
    // The sound device is built from the clock, so it is made before the move below empties the
    // local pointer.
    auto audio = std::make_unique<RecordingAudio>(*clock);
    audio_ = audio.get();
    po.audio = std::move(audio);
    po.clock = std::move(clock);
    po.screenWidth = o.screenWidth;
    po.screenHeight = o.screenHeight;
    auto files = std::make_unique<FaultyFiles>(po.dirs);
    files_ = files.get();
    po.files = std::move(files);
    // The files object already belongs to the options here, but moving a unique_ptr leaves the
    // object in place, so files_ still reaches it.
    auto social = StandInSocialNetwork::fromResource(*files_);
    social_ = social.get();
    po.social = std::move(social);
    // The fallback reads from sourceDir() even when the options name another resource folder.
    if (o.settings) {
        settings_ = std::move(*o.settings);
    } else {
        auto loaded = loadSettingsOrReport(sourceDir() / "config" / "settings.json");
        if (!loaded) std::abort();
        settings_ = std::move(*loaded);
    }
    po.http = o.http;
    if (o.fakeHttp) {
        auto fake = std::make_unique<FakeHttpTransport>();
        fakeHttp_ = fake.get();
        po.httpTransport = std::move(fake);
    }
    platform_ = std::make_unique<Platform>(std::move(po));
}

Harness::~Harness() = default;

void Harness::frames(int n) {
    for (int i = 0; i < n; ++i) {
        clock_->advanceFrames(1);
        platform_->step();
    }
}

void Harness::advanceMs(double ms) {
    const double until = clock_->nowMs() + ms;
    // The tolerance keeps rounding in the summed frame times from adding an extra frame. The wait
    // can overshoot: if a frame took 40 ms, asking for 100 would run three and end at 120.
    while (clock_->nowMs() < until - 1e-9)
        frames(1);
}

bool runUntil(const std::function<bool()>& done, double realSeconds, const std::function<void()>& step) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    // done is asked before the first step, so a condition that already holds runs none. It is
    // asked again after the loop, so an answer from the last step counts even when time is up;
    // done must therefore bear repeated calls.
    while (!done() && std::chrono::steady_clock::now() < until) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

bool Harness::framesUntil(const std::function<bool()>& done, double realSeconds) {
    return runUntil(done, realSeconds, [this] { frames(1); });
}

bool Harness::stepsUntil(const std::function<bool()>& done, double realSeconds) {
    return runUntil(done, realSeconds, [this] { platform_->step(); });
}

std::optional<HttpResponse> Harness::fetch(HttpRequest request, double realSeconds) {
    std::optional<HttpResponse> answer;
    auto handle = http().request(std::move(request), [&](const HttpResponse& r) { answer = r; });
    framesUntil([&] { return answer.has_value(); }, realSeconds);
    return answer;
}

void Harness::press(Point at, int id) {
    platform_->input().queueTouch(TouchPhase::Began, at, id);
    frames(1);
}

void Harness::move(Point to, int id) {
    platform_->input().queueTouch(TouchPhase::Moved, to, id);
    frames(1);
}

void Harness::release(Point at, int id) {
    platform_->input().queueTouch(TouchPhase::Ended, at, id);
    frames(1);
}

// Press and release each run a frame, so a tap spans two, whereas key() queues down and up for the
// same one.
void Harness::tap(Point at, int id) {
    press(at, id);
    release(at, id);
}

void Harness::drag(Point from, Point to, int steps, int id) {
    press(from, id);
    for (int i = 1; i <= steps; ++i) {
        // Integer division would give 0 until the last step, hence the cast. From (0,0) to
        // (100,50) in 5 steps the moves are (20,10), (40,20), (60,30), (80,40) and (100,50); with
        // press and release that takes 7 frames. With 0 steps the loop is skipped and nothing is
        // divided.
        const double f = static_cast<double>(i) / steps;
        move({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}, id);
    }
    release(to, id);
}

void Harness::key(Key k) {
    platform_->input().queueKey(k, KeyPhase::Down);
    platform_->input().queueKey(k, KeyPhase::Up);
    frames(1);
}

void Harness::type(std::string_view utf8) {
    platform_->input().queueText(std::string(utf8));
    frames(1);
}

void Harness::systemEvent(SystemEvent event) {
    platform_->input().queueSystem(event);
    frames(1);
}

void Harness::shake() {
    platform_->input().queueShake();
    frames(1);
}

namespace {

// Visits parents before children and children in group order, hidden ones included, so callers
// filter for themselves. The kind check is what makes the cast to Group valid.
template <class Fn>
void walk(const DisplayObject& obj, Fn&& fn, int depth = 0) {
    fn(obj, depth);
    if (obj.kind() == DisplayObject::Kind::Group)
        for (const auto& c : static_cast<const Group&>(obj).children())
            walk(*c, fn, depth + 1);
}

const char* kindName(DisplayObject::Kind k) {
    switch (k) {
    case DisplayObject::Kind::Group: return "group";
    case DisplayObject::Kind::Image: return "image";
    case DisplayObject::Kind::Text: return "text";
    case DisplayObject::Kind::Rect: return "rect";
    case DisplayObject::Kind::RoundedRect: return "roundedRect";
    case DisplayObject::Kind::Circle: return "circle";
    case DisplayObject::Kind::Line: return "line";
    case DisplayObject::Kind::Polygon: return "polygon";
    }
    return "?";
}

} // namespace

std::vector<Text*> Harness::findTexts(std::string_view part, bool visibleOnly) const {
    return support::findTexts(platform_->display(), part, visibleOnly);
}

std::vector<Text*> findTexts(const platform::Display& display, std::string_view part, bool visibleOnly) {
    std::vector<Text*> out;
    walk(display.stage(), [&](const DisplayObject& o, int) {
        if (o.kind() != DisplayObject::Kind::Text) return;
        auto& t = const_cast<Text&>(static_cast<const Text&>(o));
        if (t.text().find(part) == std::string::npos) return;
        // A text can be visible on the stage and still show nothing, so an effective alpha of zero
        // excludes it too.
        if (visibleOnly && (!t.isVisibleOnStage() || t.effectiveAlpha() <= 0)) return;
        out.push_back(&t);
    });
    return out;
}

DisplayObject* Harness::findByName(std::string_view name) const {
    return support::findByName(platform_->display(), name);
}

DisplayObject* findByName(const platform::Display& display, std::string_view name) {
    DisplayObject* found = nullptr;
    walk(display.stage(), [&](const DisplayObject& o, int) {
        // walk cannot stop early, so the test on found keeps the first match while the rest of the
        // tree is still visited.
        if (!found && o.name() == name) found = const_cast<DisplayObject*>(&o);
    });
    return found;
}

std::string outline(const DisplayObject& root) {
    std::ostringstream out;
    walk(root, [&](const DisplayObject& o, int depth) {
        const Bounds b = o.contentBounds();
        out << std::string(depth * 2, ' ') << kindName(o.kind());
        if (!o.name().empty()) out << " '" << o.name() << "'";
        if (o.kind() == DisplayObject::Kind::Text) out << " \"" << static_cast<const Text&>(o).text() << "\"";
        if (o.kind() == DisplayObject::Kind::Image) out << " " << static_cast<const Image&>(o).path();
        // Position and size are rounded separately: a left edge at 10.4, a top at 20 and a size of
        // 99.6 by 30 print as [10,20 100x30].
        out << " [" << std::lround(b.xMin) << "," << std::lround(b.yMin) << " " << std::lround(b.width())
            << "x" << std::lround(b.height()) << "]";
        if (!o.isVisible()) out << " hidden";
        if (o.alpha() < 1) out << " alpha=" << o.alpha();
        if (o.hasTouchListeners()) out << " touch";
        out << "\n";
    });
    return out.str();
}

#ifdef FC_HAVE_SDL
std::optional<sdl::Picture> Harness::capture() {
    if (!shots_) shots_ = std::make_unique<sdl::Screenshotter>(platform_->dirs());
    return shots_->capture(platform_->display());
}

bool Harness::screenshot(const std::filesystem::path& file) {
    const auto picture = capture();
    return picture && sdl::writePng(*picture, file);
}
#endif

bool saveShot(platform::Platform& platform, const std::string& name) {
#ifdef FC_HAVE_SDL
    const auto dir = std::filesystem::current_path() / "shots";
    std::filesystem::create_directories(dir);
    // Both menu and menu.png give menu.png; a bare .png has only 4 characters, so it becomes
    // .png.png.
    const bool named = name.size() > 4 && name.ends_with(".png");
    return sdl::saveScreenshot(platform, dir / (named ? name : name + ".png"));
#else
    (void)platform, (void)name;
    return true;
#endif
}

std::string Harness::outline() const {
    return support::outline(platform_->display().stage());
}

std::vector<const platform::Image*> findImages(const platform::DisplayObject& root, std::string_view part) {
    using platform::DisplayObject;
    std::vector<const platform::Image*> out;
    // Visibility is tested on the image itself, and hidden groups are still descended into.
    if (root.kind() == DisplayObject::Kind::Image && root.isVisibleOnStage() &&
        static_cast<const platform::Image&>(root).path().find(part) != std::string::npos)
        out.push_back(static_cast<const platform::Image*>(&root));
    if (root.kind() == DisplayObject::Kind::Group)
        for (const auto& c : static_cast<const platform::Group&>(root).children())
            for (const auto* i : findImages(*c, part))
                out.push_back(i);
    return out;
}

} // namespace support
