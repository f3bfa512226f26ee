#include "app.h"

namespace app {

App::App(platform::PlatformOptions options, platform::Settings settings)
    : settings_(std::move(settings)), platform_(std::move(options)),
      // Console output exists only in simulator builds.
      gameGlobal_(std::make_unique<lib::GameGlobal>(
          platform_, settings_, settings_.isSimulator() ? lib::Console::standardError() : lib::Console{})) {
    if (auto appId = settings_.text("socialAppId")) gameGlobal_->fbManager.SetAppID(*appId);
    systemEvents_ = platform_.input().addSystemListener([this](platform::SystemEvent e) {
        switch (e) {
        case platform::SystemEvent::Exit: exitRequested_ = true; break;
        case platform::SystemEvent::Suspend: gameGlobal_->audio.PauseBGM(); break;
        case platform::SystemEvent::Resume:
            resumeMusic_ =
                platform_.timers().performWithDelay(100, [this] { gameGlobal_->audio.ResumeBGM(); });
            break;
        case platform::SystemEvent::LowMemory: break;
        }
    });
}

App::~App() = default;

} // namespace app
