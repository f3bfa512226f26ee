#pragma once

#include "platform/platform.h"
#include "platform/settings.h"
#ifdef FC_HAVE_SDL
#include "platform/sdl/screenshot.h"
#endif

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// A folder under the system's temporary directory, removed with everything in it when the object goes.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "fc-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The repository's root, where data/ and the resources live.
std::filesystem::path sourceDir();

// An environment that holds these variables and no others.
platform::EnvironmentLookup environmentOf(std::map<std::string, std::string> variables);

struct HarnessOptions {
    int screenWidth = 640;
    int screenHeight = 960;
    std::filesystem::path resource;             // the repository when empty
    std::optional<platform::Settings> settings; // the repository's config/settings.json when absent
    bool fakeHttp = false;                      // a FakeHttpTransport in place of libcurl
    platform::HttpOptions http;
};

// A headless platform on a virtual clock with its own folders, and the helpers that drive it like a player.
class Harness {
public:
    explicit Harness(HarnessOptions options = {});
    ~Harness();

    platform::Platform& platform() { return *platform_; }
    platform::Display& display() { return platform_->display(); }
    platform::VirtualClock& clock() { return *clock_; }
    // The sound stand-in: sounds last fixed times on the virtual clock.
    platform::RecordingAudio& audio() { return *audio_; }
    const platform::Directories& dirs() const { return platform_->dirs(); }
    platform::SceneManager& scenes() { return platform_->scenes(); }
    platform::Http& http() { return platform_->http(); }
    // The fake transport, when the options asked for one.
    platform::FakeHttpTransport* fakeHttp() { return fakeHttp_; }

    // Files, device and phone stand-ins, to script and to inspect.
    platform::FaultyFiles& files() { return *files_; }
    platform::DeviceInfo& device() { return platform_->device(); }
    platform::NativeUi& nativeUi() { return platform_->nativeUi(); }
    platform::Notifications& notifications() { return platform_->notifications(); }
    // The social network's stand-in on the shipped data file, to script logins.
    platform::StandInSocialNetwork& social() { return *social_; }
    const platform::Settings& settings() const { return settings_; }
    // Raises a system event (suspend, resume, exit, low memory) or a shake, delivered in one frame.
    void systemEvent(platform::SystemEvent event);
    void shake();

    // Advances the clock one frame at a time and runs each frame.
    void frames(int n = 1);
    // Runs as many frames as it takes for at least ms to pass.
    void advanceMs(double ms);
    // Runs frames, pausing a millisecond of real time between them, until done answers true or the real
    // time runs out (for answers from real sockets); answers done().
    bool framesUntil(const std::function<bool()>& done, double realSeconds = 10);
    // The same with the clock standing still, for tests that must know the time an answer arrives at.
    bool stepsUntil(const std::function<bool()>& done, double realSeconds = 10);
    // Sends the request through the platform's client and runs frames until its answer comes from a real
    // socket; none when none came in time.
    std::optional<platform::HttpResponse> fetch(platform::HttpRequest request, double realSeconds = 10);

    void press(platform::Point at, int id = 0);
    void move(platform::Point to, int id = 0);
    void release(platform::Point at, int id = 0);
    void tap(platform::Point at, int id = 0);
    void drag(platform::Point from, platform::Point to, int steps = 5, int id = 0);
    void key(platform::Key key);
    void type(std::string_view utf8);

    // Texts on the stage whose string contains the part, in drawing order.
    std::vector<platform::Text*> findTexts(std::string_view part, bool visibleOnly = true) const;
    bool hasText(std::string_view part) const { return !findTexts(part).empty(); }
    platform::DisplayObject* findByName(std::string_view name) const;
    // One line per object, indented by depth, for failure messages.
    std::string outline() const;

#ifdef FC_HAVE_SDL
    // The present frame drawn in software (no display needed), as pixels or as a PNG file.
    std::optional<platform::sdl::Picture> capture();
    bool screenshot(const std::filesystem::path& file);
#endif

private:
    TempDir temp_;
    platform::VirtualClock* clock_ = nullptr;
    platform::FaultyFiles* files_ = nullptr;
    platform::Settings settings_;
    platform::FakeHttpTransport* fakeHttp_ = nullptr;
    platform::RecordingAudio* audio_ = nullptr;
    platform::StandInSocialNetwork* social_ = nullptr;
    std::unique_ptr<platform::Platform> platform_;
#ifdef FC_HAVE_SDL
    std::unique_ptr<platform::sdl::Screenshotter> shots_;
#endif
};

std::string outline(const platform::DisplayObject& root);
// The pictures under the root whose path holds the part, visible ones only, in drawing order.
std::vector<const platform::Image*> findImages(const platform::DisplayObject& root, std::string_view part);
// Texts on the display's stage whose string contains the part, in drawing order.
std::vector<platform::Text*> findTexts(const platform::Display& display, std::string_view part,
                                       bool visibleOnly = true);
// The first object on the display's stage with that name, in drawing order; none without one.
platform::DisplayObject* findByName(const platform::Display& display, std::string_view name);

// Saves the present frame as shots/<name>.png under the working directory (the test's build folder, for a
// look); true without SDL, where nothing is drawn.
bool saveShot(platform::Platform& platform, const std::string& name);

// Runs step, pausing a millisecond of real time after each, until done answers true or the real time runs
// out; answers done().
bool runUntil(const std::function<bool()>& done, double realSeconds, const std::function<void()>& step);

} // namespace support
