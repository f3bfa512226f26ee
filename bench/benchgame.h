#pragma once

// The running game of a benchmark: an App on a virtual clock and folders of its own under the temporary
// directory, with no server (requests never answer), a new player loaded and the header on screen.
#include "app.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace bench {

struct Game {
    std::filesystem::path folder;
    platform::VirtualClock* clock = nullptr;
    std::unique_ptr<app::App> app;

    explicit Game(const std::string& name)
        : folder(std::filesystem::temp_directory_path() /
                 ("fc-bench-" + name + "-" + std::to_string(::getpid()))) {
        namespace fs = std::filesystem;
        fs::create_directories(folder / "documents");
        fs::create_directories(folder / "temporary");
        platform::PlatformOptions o;
        o.dirs = {FC_SOURCE_DIR, folder / "documents", folder / "temporary"};
        auto c = std::make_unique<platform::VirtualClock>();
        clock = c.get();
        o.clock = std::move(c);
        o.httpTransport = std::make_unique<platform::FakeHttpTransport>();
        auto settings = platform::loadSettingsOrReport(fs::path(FC_SOURCE_DIR) / "config" / "settings.json");
        app = std::make_unique<app::App>(std::move(o), std::move(*settings));
        app->model().player().LoadPlayerFromHDD();
        app->platform().events().dispatch("rightAfterUIDLoaded");
        app->gameGlobal().SetHeaderMode(true);
        // Past the first values' animations.
        frames(60);
    }
    ~Game() {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock->advanceFrames(1);
            app->step();
        }
    }
};

} // namespace bench
