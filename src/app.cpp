#include "app.h"

namespace app {

App::App(platform::PlatformOptions options, platform::Settings settings)
    : settings_(std::move(settings)), platform_(std::move(options)) {
    systemEvents_ = platform_.input().addSystemListener([this](platform::SystemEvent e) {
        if (e == platform::SystemEvent::Exit) exitRequested_ = true;
    });
}

App::~App() = default;

} // namespace app
