#pragma once

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/directories.h"
#include "platform/diskwriter.h"
#include "platform/display.h"
#include "platform/eventbus.h"
#include "platform/files.h"
#include "platform/fontprovider.h"
#include "platform/http.h"
#include "platform/imagesource.h"
#include "platform/input.h"
#include "platform/listeners.h"
#include "platform/nativeui.h"
#include "platform/notifications.h"
#include "platform/quorvik.h"
#include "platform/renderer.h"
#include "platform/scenemanager.h"
#include "platform/social.h"
#include "platform/store.h"
#include "platform/timers.h"
#include "platform/tweens.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace platform {

struct PlatformOptions {
    Directories dirs;
    std::unique_ptr<Clock> clock;        // the real clock when absent
    std::unique_ptr<FontProvider> fonts; // fixed metrics when absent
    std::unique_ptr<ImageSource> images; // image headers from the directories when absent
    std::unique_ptr<Renderer> renderer;  // draws nothing when absent
    std::unique_ptr<AudioDevice> audio;  // a RecordingAudio on the platform's clock when absent
    int screenWidth = 640;
    int screenHeight = 960;

    // Files, device and phone services.
    std::unique_ptr<Files> files;     // plain files in dirs when absent (give one built on the same dirs)
    std::optional<DeviceInfo> device; // the fixed test device when absent
    UrlOpener openUrl;                // addresses are only recorded when absent
    // The stand-in on the resource directory's data file when absent.
    std::unique_ptr<SocialNetwork> social;
    // Makes the store on the platform's timers and clock; a stand-in on the device's target store and the
    // resource directory's catalogue, with no key and no ledger, when absent.
    std::function<std::unique_ptr<Store>(Timers&, const Clock&)> makeStore;
    // The recording stand-in when absent.
    std::unique_ptr<Quorvik> quorvik;

    // Scenes and HTTP.
    HttpOptions http;
    std::unique_ptr<HttpTransport> httpTransport; // libcurl with the http options when absent
};

// Everything the phone's 2D engine gives one app: display, time, input and the frame loop.
class Platform {
public:
    // What one press of a volume key changes of the master volume, when no listener of the app takes it.
    static constexpr double kVolumeStep = 0.1;

    explicit Platform(PlatformOptions options);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    Clock& clock() { return *clock_; }
    const Directories& dirs() const { return dirs_; }
    FontProvider& fonts() { return fonts_; }
    ImageSource& images() { return *images_; }
    Display& display() { return *display_; }
    Input& input() { return *input_; }
    Timers& timers() { return *timers_; }
    Tweens& tweens() { return *tweens_; }
    EventBus& events() { return events_; }
    Renderer& renderer() { return *renderer_; }
    AudioDevice& audio() { return *audio_; }
    void setRenderer(std::unique_ptr<Renderer> renderer);
    // The font metrics of a real renderer; call before any text is made.
    void setFonts(std::unique_ptr<FontProvider> fonts);

    // Files, device and phone services.
    Files& files() { return *files_; }
    // The writer thread of the saves; on a simulated clock each frame ends once its writes are done.
    DiskWriter& diskWriter() { return *diskWriter_; }
    DeviceInfo& device() { return device_; }
    NativeUi& nativeUi() { return *nativeUi_; }
    Notifications& notifications() { return *notifications_; }
    SocialNetwork& social() { return *social_; }
    Store& store() { return *store_; }
    // The tracking plug-in.
    Quorvik& quorvik() { return *quorvik_; }

    // Scenes and HTTP.
    SceneManager& scenes() { return *scenes_; }
    Http& http() { return *http_; }

    // Per-frame listeners get the frame time in ms.
    [[nodiscard]] Subscription onEnterFrame(std::function<void(double)> fn) {
        return frames_.add(std::move(fn));
    }

    // One frame: queued input, HTTP answers, finished writes, sound completions, social-network events, due
    // timers, tweens, per-frame listeners, render.
    void step();
    std::uint64_t frameCount() const { return frameCount_; }

private:
    Directories dirs_;
    std::unique_ptr<Clock> clock_;
    // Forwards to the provider of the moment, so a renderer can bring its fonts after the display exists.
    // Screens measure the same words again and again: the widths measured are kept, by font and text.
    class FontSwitch final : public FontProvider {
    public:
        void use(std::unique_ptr<FontProvider> provider);
        double lineWidth(std::string_view utf8, const FontSpec& font) override;
        double lineHeight(const FontSpec& font) override { return impl_->lineHeight(font); }

    private:
        static constexpr std::size_t kKeptWidths = 50000;
        std::unique_ptr<FontProvider> impl_;
        std::unordered_map<std::string, double> widths_;
        std::string key_; // reused for the look-ups
    };
    FontSwitch fonts_;
    std::unique_ptr<ImageSource> images_;
    std::unique_ptr<Display> display_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Timers> timers_;
    std::unique_ptr<Tweens> tweens_;
    ListenerList<void(double)> frames_;
    EventBus events_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<AudioDevice> audio_;
    Subscription systemVolume_;
    std::uint64_t frameCount_ = 0;

    // Files, device and phone services.
    std::unique_ptr<Files> files_;
    // After the files it writes, so that it finishes its work first.
    std::unique_ptr<DiskWriter> diskWriter_;
    DeviceInfo device_;
    std::unique_ptr<NativeUi> nativeUi_;
    std::unique_ptr<Notifications> notifications_;
    std::unique_ptr<SocialNetwork> social_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Quorvik> quorvik_;

    // Scenes and HTTP: after everything they use, so they go first.
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<Http> http_;
};

} // namespace platform
