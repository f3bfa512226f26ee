#pragma once

#include "lib/sceneex.h"
#include "setting/sidescreen.h"
#include "support/appfixture.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#ifdef FC_HAVE_SDL
#include "platform/sdl/screenshot.h"
#include "platform/sdl/ttffonts.h"
#endif

namespace settingtest {

// A screen the option menu leads to that is not built here: it only records that it was entered.
class Landing final : public lib::SceneEx {
public:
    Landing(lib::GameGlobal& gg, std::vector<std::string>& entered) : SceneEx(gg), entered_(entered) {}
    void enterScene(const platform::SceneEvent& e) override { entered_.push_back(e.sceneName); }

private:
    std::vector<std::string>& entered_;
};

// The App with every sound loaded, and the ways a player moves through the side screens.
struct SettingApp : support::AppFixture {
    std::vector<std::string> landed; // the landing scenes entered, in order

    explicit SettingApp(bool simulator = false) {
        auto& gg = this->gg();
        platform().device().environment =
            simulator ? platform::Environment::Simulator : platform::Environment::Device;
        std::optional<lib::SoundMap> sounds;
        while (!(sounds = gg.soundData.Preload_Data())) {}
        gg.Sounds = std::move(*sounds);
#ifdef FC_HAVE_SDL
        // Texts are measured as the screenshots draw them.
        if (auto fonts = platform::sdl::TtfFonts::provider(platform::sdl::TtfFonts::open()))
            platform().setFonts(std::move(fonts));
#endif
        for (const char* name : {"scene_home", "setting.scene_receipt"})
            platform().scenes().registerScene(
                name, [this] { return std::make_unique<Landing>(this->gg(), landed); });
    }

    lib::GameGlobal& gg() {
        return game->gameGlobal();
    }
    platform::Platform& platform() {
        return game->platform();
    }
    std::string current() {
        return platform().scenes().currentSceneName();
    }

    // At least that much time, in frames.
    void advanceMs(double ms) {
        frames(static_cast<int>(std::ceil(ms * 60 / 1000)));
    }
    // Goes there and lets the change end.
    void go(const std::string& scene) {
        platform().scenes().gotoScene(scene);
        frames(40);
    }
    platform::DisplayObject* named(std::string_view name) {
        return findNamed(platform().display().stage(), name);
    }
    platform::Point centreOf(std::string_view name) {
        auto* object = named(name);
        EXPECT_TRUE(object) << name;
        if (!object) return {};
        const auto b = object->contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    void touch(platform::TouchPhase phase, platform::Point at, int id = 0) {
        platform().input().queueTouch(phase, at, id);
        frames(1);
    }
    // A tap on the named object, then time for the scene change it starts.
    void tap(std::string_view name, int framesAfter = 40) {
        const auto at = centreOf(name);
        touch(platform::TouchPhase::Began, at);
        touch(platform::TouchPhase::Ended, at);
        frames(framesAfter);
    }
    bool hasText(std::string_view text) {
        for (auto* t : support::findTexts(platform().display(), text))
            if (t->text() == text) return true;
        return false;
    }
    // The file name of what plays on the music channel, without folders and extension.
    std::string music() {
        const std::string path = audio->playing(lib::Audio::kMusicChannel);
        if (path.empty()) return {};
        const auto slash = path.rfind('/');
        return path.substr(slash + 1, path.rfind('.') - slash - 1);
    }
    // How many of the header's six buttons take no tap.
    int headerButtonsOff() {
        int off = 0;
        for (const auto& name : setting::kHeaderButtons)
            if (auto* e = game->header().playerStats().element(name)) off += !e->button->isListening();
        return off;
    }
    bool settingsWritten() {
        return platform().files().exists("settings.json", platform::BaseDirectory::Documents);
    }

    // Kept under the test's folder of the build tree, for a look.
    void screenshot(const std::string& name) {
        EXPECT_TRUE(support::saveShot(platform(), name));
    }

    static platform::DisplayObject* findNamed(const platform::Group& root, std::string_view name) {
        for (const auto& child : root.children()) {
            if (!child->isVisible()) continue;
            if (child->name() == name) return child.get();
            if (auto* group = dynamic_cast<const platform::Group*>(child.get()))
                if (auto* found = findNamed(*group, name)) return found;
        }
        return nullptr;
    }
};

} // namespace settingtest
