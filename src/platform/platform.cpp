/*
 * Builds one app's engine services from the options, with a default for what the options leave
 * out, and advances them one frame per step(). The constructor runs in dependency order: the
 * clock, fonts and images come first because the display, input, timers and later services are
 * built on them. The display keeps measuring through the one font switch, so a renderer's fonts
 * can replace the first provider without rebuilding it. The switch remembers widths until its
 * provider changes or it is full.
 */
#include "platform/platform.h"

#include <algorithm>

namespace platform {

// The folders are moved out of the options here, so the defaults below must read dirs_, not
// o.dirs.
Platform::Platform(PlatformOptions o) : dirs_(std::move(o.dirs)) {
    clock_ = o.clock ? std::move(o.clock) : std::make_unique<RealClock>();
    fonts_.use(o.fonts ? std::move(o.fonts) : std::make_unique<FixedFontProvider>());
    images_ = o.images ? std::move(o.images) : std::make_unique<FileImageSource>(dirs_);
    display_ = std::make_unique<Display>(fonts_, *images_);
    display_->setScreenSize(o.screenWidth, o.screenHeight);
    input_ = std::make_unique<Input>(*display_);
    timers_ = std::make_unique<Timers>(*clock_);
    tweens_ = std::make_unique<Tweens>(*clock_);
    renderer_ = o.renderer ? std::move(o.renderer) : std::make_unique<NullRenderer>();

    files_ = o.files ? std::move(o.files) : std::make_unique<Files>(dirs_);
    diskWriter_ = std::make_unique<DiskWriter>(clock_->simulated());
    device_ = o.device ? std::move(*o.device) : testDeviceInfo();
    nativeUi_ = std::make_unique<NativeUi>(*input_, *timers_, std::move(o.openUrl));
    notifications_ = std::make_unique<Notifications>(*clock_);
    if (o.social)
        social_ = std::move(o.social);
    else
        social_ = StandInSocialNetwork::fromResource(*files_);
    if (o.makeStore) store_ = o.makeStore(*timers_, *clock_);
    // Covers a makeStore that returns null as well as an absent one, since store() dereferences
    // the pointer.
    if (!store_)
        store_ = std::make_unique<StandInStore>(
            *timers_, *clock_,
            StandInStoreOptions{.target = device_.targetStore,
                                .catalogue = StandInStore::catalogueFromResource(*files_)});
    quorvik_ = o.quorvik ? std::move(o.quorvik) : std::make_unique<RecordingQuorvik>();

    scenes_ = std::make_unique<SceneManager>(*display_, *tweens_);
    http_ = std::make_unique<Http>(o.httpTransport ? std::move(o.httpTransport) : makeCurlTransport(o.http));
    audio_ = o.audio ? std::move(o.audio) : std::make_unique<RecordingAudio>(*clock_);
    // The phone's own volume: asked after every listener of the app, so it hears only what they let through.
    systemVolume_ = input_->addKeyListener([this](const KeyEvent& e) {
        if (e.key != Key::VolumeUp && e.key != Key::VolumeDown) return false;
        if (e.phase == KeyPhase::Down) {
            const double step = e.key == Key::VolumeUp ? kVolumeStep : -kVolumeStep;
            audio_->setMasterVolume(std::clamp(audio_->masterVolume() + step, 0.0, 1.0));
        }
        // Both phases of a volume key are claimed, though only Down changes the volume.
        return true;
    });
}

Platform::~Platform() = default;

void Platform::setRenderer(std::unique_ptr<Renderer> renderer) {
    // Null becomes a NullRenderer, because step() draws without a check.
    renderer_ = renderer ? std::move(renderer) : std::make_unique<NullRenderer>();
}

void Platform::setFonts(std::unique_ptr<FontProvider> fonts) {
    if (fonts) fonts_.use(std::move(fonts));
}

void Platform::FontSwitch::use(std::unique_ptr<FontProvider> provider) {
    impl_ = std::move(provider);
    // Widths measured by the former provider would be wrong for the new one.
    widths_.clear();
}

double Platform::FontSwitch::lineWidth(std::string_view utf8, const FontSpec& font) {
    // The key is the font name, a zero byte, the raw bytes of the size, then the text. The same
    // words in another font or size thus get their own entry.
    key_.assign(font.name).push_back('\0');
    key_.append(reinterpret_cast<const char*>(&font.size), sizeof font.size).append(utf8);
    if (auto it = widths_.find(key_); it != widths_.end()) return it->second;
    // A full cache is emptied whole, which bounds its memory at the cost of measuring again.
    if (widths_.size() >= kKeptWidths) widths_.clear();
    const double w = impl_->lineWidth(utf8, font);
    widths_.emplace(key_, w);
    return w;
}

void Platform::step() {
    // Queued input and the per-frame listeners share this one reading.
    const double now = clock_->nowMs();
    input_->processQueued(now);
    http_->pump();
    diskWriter_->collect();
    audio_->update();
    social_->update();
    timers_->update();
    tweens_->update();
    frames_.run(now);
    renderer_->render(*display_);
    diskWriter_->endFrame();
    ++frameCount_;
}

} // namespace platform
