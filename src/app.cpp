#include "app.h"

namespace app {

App::App(platform::PlatformOptions options, platform::Settings settings)
    : settings_(std::move(settings)), platform_(std::move(options)),
      // Console output exists only in simulator builds.
      gameGlobal_(std::make_unique<lib::GameGlobal>(
          platform_, settings_, settings_.isSimulator() ? lib::Console::standardError() : lib::Console{})) {
    systemEvents_ = platform_.input().addSystemListener([this](platform::SystemEvent e) {
        if (e == platform::SystemEvent::Exit) exitRequested_ = true;
    });
}

App::~App() = default;

} // namespace app
