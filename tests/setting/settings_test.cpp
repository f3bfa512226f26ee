#include "lib/hud.h"
#include "lib/localizer.h"
#include "setting/scene_language.h"
#include "settingfixture.h"

namespace {

using settingtest::SettingApp;

constexpr const char* kSetting = "setting.scene_setting";

// Each row's label in its state, as the row shows it.
bool shows(SettingApp& f, const char* label) {
    return f.hasText(label);
}

// The header, counting the times it writes its texts again.
class CountingHeader final : public lib::HeaderView {
public:
    explicit CountingHeader(std::shared_ptr<lib::HeaderView> real) : real_(std::move(real)) {}
    bool isVisible() const override { return real_->isVisible(); }
    void setVisible(bool visible) override { real_->setVisible(visible); }
    void toFront() override { real_->toFront(); }
    double y() const override { return real_->y(); }
    double getFrameHeight() const override { return real_->getFrameHeight(); }
    void disableButtons(const std::vector<std::string>& names) override { real_->disableButtons(names); }
    void enableButtons(const std::vector<std::string>& names) override { real_->enableButtons(names); }
    void localize() override {
        ++localized;
        real_->localize();
    }
    void putArrowOnRank() override { real_->putArrowOnRank(); }
    void removeSelf() override { real_->removeSelf(); }
    bool removed() const override { return real_->removed(); }

    int localized = 0;

private:
    std::shared_ptr<lib::HeaderView> real_;
};

// A fresh install shows every row in its first state and writes nothing until a press.
TEST(SettingsScreen, AFreshInstallShowsTheFirstStatesAndWritesNothing) {
    SettingApp f;
    f.go(kSetting);
    for (const char* label :
         {"Sound On", "Music On", "Tips On", "Notifications On", "Countdown Next point", "Language"})
        EXPECT_TRUE(shows(f, label)) << label;
    EXPECT_TRUE(f.hasText("Build:159627"));
    f.frames(120);
    EXPECT_FALSE(f.settingsWritten());
    f.screenshot("settings");
}

// Every press stores the new state, writes the file at once and applies it.
TEST(SettingsScreen, EachPressStoresWritesAndApplies) {
    SettingApp f;
    auto& gg = f.gg();
    auto& settings = *gg.GameSettings;
    f.go(kSetting);

    // An effect that plays while the sound is switched off falls silent, and a later one too.
    gg.audio.Play("bonus", {.channel = 2});
    f.frames(1);
    ASSERT_FALSE(f.audio->playing(2).empty());
    f.tap("sound", 1);
    EXPECT_EQ(settings.Get("sound"), 2);
    EXPECT_TRUE(f.settingsWritten());
    EXPECT_TRUE(shows(f, "Sound Off"));
    EXPECT_EQ(f.audio->effectiveVolume(2), 0);
    EXPECT_EQ(gg.audio.SEMasterVolume(), 0);
    f.tap("sound", 1);
    EXPECT_EQ(settings.Get("sound"), 1);
    EXPECT_EQ(gg.audio.SEMasterVolume(), 1);

    f.tap("bgm", 1);
    EXPECT_EQ(settings.Get("bgm"), 2);
    EXPECT_EQ(gg.audio.bgmMasterVolumeSetting(), 0);

    // Notifications off cancels every scheduled one; on schedules them from the model's state again.
    auto& player = f.game->model().player();
    player.LoadPlayerFromHDD();
    ASSERT_TRUE(player.UpdateStamina(-1)) << "energy below full is due to refill";
    gg.localNotifications.setNotifications();
    ASSERT_EQ(f.platform().notifications().scheduled().size(), 1u);
    f.tap("notifications", 1);
    EXPECT_TRUE(f.platform().notifications().scheduled().empty());
    f.tap("notifications", 1);
    EXPECT_EQ(f.platform().notifications().scheduled().size(), 1u);

    f.tap("Tips", 1);
    f.tap("count_down_mode", 1);
    EXPECT_EQ(settings.Get("Tips"), 2);
    EXPECT_EQ(settings.Get("count_down_mode"), 2);
    EXPECT_TRUE(shows(f, "Countdown Full meter"));

    // "Language" keeps its label, always stores 1 and leads to the language screen.
    f.tap("Language");
    EXPECT_EQ(settings.Get("Language"), 1);
    EXPECT_EQ(f.current(), "setting.scene_language");
    f.tap("BACK");
    EXPECT_EQ(f.current(), kSetting);
    EXPECT_TRUE(shows(f, "Language"));
}

// A stored state beyond the row's states shows the first one, one of 0 or below the last; a press goes on
// from what is shown.
TEST(SettingsScreen, StoredStatesOutOfRangeShowAnEnd) {
    SettingApp f;
    auto& settings = *f.gg().GameSettings;
    settings.Set("sound", 5);
    settings.Set("bgm", 0);
    settings.Set("Tips", -3);
    f.go(kSetting);
    EXPECT_TRUE(shows(f, "Sound On"));
    EXPECT_TRUE(shows(f, "Music Off"));
    EXPECT_TRUE(shows(f, "Tips Off"));
    f.tap("sound", 1);
    EXPECT_EQ(settings.Get("sound"), 2);
}

// A tap on the present language changes nothing; another one switches the app, and the next start too.
TEST(LanguageScreen, TheCurrentLanguageWritesNothingAnotherSwitchesTheApp) {
    SettingApp f;
    auto& gg = f.gg();
    auto header = std::make_shared<CountingHeader>(gg.playerStatsView);
    gg.playerStatsView = header;
    int changes = 0;
    auto listen =
        f.platform().events().subscribe("LanguageChanged", [&](const nlohmann::json&) { ++changes; });
    f.go("setting.scene_language");
    const auto names = setting::languageList(gg.Localizer);
    ASSERT_EQ(names.size(), lib::Localizer::kLanguages.size());
    EXPECT_TRUE(f.hasText("English"));
    EXPECT_TRUE(f.hasText("日本語"));
    f.screenshot("language");

    f.audio->clearLog();
    f.tap("US");
    EXPECT_EQ(f.current(), kSetting);
    EXPECT_FALSE(f.settingsWritten());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(header->localized, 0);
    EXPECT_NE(std::find_if(f.audio->log().begin(), f.audio->log().end(),
                           [](const std::string& line) { return line.find("decide") != std::string::npos; }),
              f.audio->log().end());

    f.tap("Language");
    f.tap("JP");
    EXPECT_EQ(f.current(), kSetting);
    EXPECT_EQ(gg.Localizer.GetCurrentLanguage(), "JP");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(header->localized, 1);
    EXPECT_TRUE(f.settingsWritten());
    EXPECT_TRUE(shows(f, "効果音 オン")) << "the settings screen is built again in Japanese";
    EXPECT_TRUE(shows(f, "言語"));
    f.screenshot("settings_jp");
    // The language screen is built again too, with the new language marked.
    f.tap("Language");
    EXPECT_EQ(f.current(), "setting.scene_language");

    // The FAQ page follows the language.
    f.go("setting.scene_faq");
    EXPECT_EQ(f.platform().nativeUi().webView(), "https://support.example.com/fightcareer/faq?lang=ja");

    // The next start, on the same folders, begins in Japanese.
    platform::PlatformOptions options;
    options.dirs = f.h.dirs();
    options.clock = std::make_unique<platform::VirtualClock>();
    options.httpTransport = std::make_unique<platform::FakeHttpTransport>();
    app::App next(std::move(options), f.h.settings());
    EXPECT_EQ(next.gameGlobal().Localizer.GetCurrentLanguage(), "JP");
}

} // namespace
