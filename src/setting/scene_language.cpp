/*
 * Lists the offered languages as rows to tap and switches the whole app when another one is
 * chosen. languageList reads the names from the localiser's table, createScene turns them into
 * JSON items for a table view, and a tap runs onTap, which calls changeLanguage and then goes back
 * to the settings screen. The current language is read once, in createScene, so the tinted row is
 * right as long as the scene is built again after a switch; the settings screen purges this scene
 * for that reason.
 */
#include "setting/scene_language.h"

#include "lib/gameglobal.h"
#include "lib/tableView.h"
#include "platform/platform.h"

namespace setting {

namespace {

constexpr const char* kLanguageScene = "setting.scene_language";
constexpr double kLanguageRowHeight = 90;
constexpr platform::Color kCurrentTint{255, 150, 40, 255};
constexpr platform::Color kOtherTint{70, 130, 230, 255};

class SceneLanguage final : public SideScreen {
public:
    using SideScreen::SideScreen;

    void createScene(const platform::SceneEvent&) override {
        // Must be set before the list is made: makeRow compares each row's id with it to choose
        // the tint, and onTap uses it to tell a real change from a tap on the present language.
        current_ = gg.Localizer.GetCurrentLanguage();
        background("scene_language");
        const double top = titleBar("Language", "scene_language");
        nlohmann::json data = nlohmann::json::array();
        for (const auto& [id, name] : languageList(gg.Localizer))
            data.push_back(nlohmann::json{{"id", id}, {"name", name}});
        list_ = lib::tableView::newList(
            gg, {.data = std::move(data),
                 .callback = [this](const nlohmann::json& item, lib::ListView&) { return makeRow(item); },
                 .onRelease =
                     [this](const platform::TouchEvent&, const nlohmann::json& item) {
                         onTap(item.at("id").get<std::string>());
                         return true;
                     },
                 .top = top + 10});
        view().insert(list_->group);
        makeFooter();
    }

    void enterScene(const platform::SceneEvent&) override {
        enableFooter(true);
        list_->activate();
    }

    void exitScene(const platform::SceneEvent&) override { enableFooter(false); }

private:
    std::optional<lib::RowContent> makeRow(const nlohmann::json& item) {
        auto& d = display();
        const double width = d.actualContentWidth();
        auto row = d.newGroup();
        const bool current = item.at("id") == current_;
        row->insert(lib::newGraphicFrame(gg, width, kLanguageRowHeight,
                                         "data/ui/color_box/UI_dialogue_box_white.png", 128, 128, 32, 32,
                                         current ? kCurrentTint : kOtherTint));
        auto over = d.newRect(row.get(), 0, 0, width, kLanguageRowHeight);
        over->setFillColor({255, 255, 255, 90});
        over->setVisible(false);
        d.newText(row.get(), {.text = localize(item.at("name").get<std::string>()),
                              .x = width / 2,
                              .y = kLanguageRowHeight / 2,
                              .font = platform::kSystemFontBold,
                              .fontSize = 36});
        row->setX(d.screenOriginX());
        row->setName(item.at("id").get<std::string>());
        return lib::RowContent{.object = row, .over = over};
    }

    void onTap(const std::string& id) {
        // A tap on the present language skips the switch, so nothing is saved or purged, but it
        // still returns to the settings. The switch comes before gotoScene so that the settings
        // screen, purged by it, is built with the new texts.
        if (id != current_) changeLanguage(ctx, id);
        gg.audio.Play("decide");
        gg.engine.scenes().gotoScene("setting.scene_setting",
                                     platform::SceneOptions{.effect = "slideRight", .time = 200});
    }

    std::string current_;
    std::shared_ptr<lib::ListView> list_;
};

} // namespace

// Walks kLanguages and looks each id up in the entry, so the order is that of the array and an id
// without a string name is left out. A missing entry, or one that is not an object, gives an empty
// list.
std::vector<std::pair<std::string, std::string>> languageList(const lib::Localizer& localizer) {
    std::vector<std::pair<std::string, std::string>> out;
    const auto names = localizer.GetInAllLanguages("Language Name List");
    if (!names || !names->is_object()) return out;
    for (auto id : lib::Localizer::kLanguages)
        if (auto it = names->find(std::string(id)); it != names->end() && it->is_string())
            out.emplace_back(std::string(id), it->get<std::string>());
    return out;
}

// The localiser changes first because the later steps lead to texts being read through it. Without
// GameSettings the switch still takes effect, but the choice is not stored here.
void changeLanguage(const Context& ctx, const std::string& id) {
    auto& gg = ctx.gg;
    gg.Localizer.SetLanguage(id);
    if (gg.GameSettings) {
        gg.GameSettings->Set("language", id);
        gg.GameSettings->Save();
    }
    gg.engine.scenes().purgeAll();
    if (gg.playerStatsView) gg.playerStatsView->localize();
    gg.engine.events().dispatch("LanguageChanged");
}

void registerSceneLanguage(const Context& ctx) {
    // The factory copies ctx, since the caller's Context may be a local; the objects it refers to
    // must live as long as the scene can be built.
    ctx.gg.engine.scenes().registerScene(kLanguageScene,
                                         [ctx] { return std::make_unique<SceneLanguage>(ctx); });
}

} // namespace setting
