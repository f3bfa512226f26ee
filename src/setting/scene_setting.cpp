/*
 * Turns the table from settingRows into a column of toggle buttons whose states live in the game
 * settings. createScene makes a button for each row that the device model does not exclude,
 * starting in the state storedState reads back. A press runs onPress, which saves the new state,
 * runs the row's action if there is one and plays a sound. The rows are static data, and the
 * button callbacks keep references into them.
 */
#include "setting/scene_setting.h"

#include "game/jsonfields.h"
#include "lib/gameglobal.h"
#include "platform/platform.h"
#include "version_number.h"

#include <algorithm>

namespace setting {

namespace {

constexpr double kRowWidth = 480;
constexpr double kSettingRowHeight = 75;

const std::vector<std::string> kOnOff = {"On", "Off"};

// States count from 1, so the fallback 1 is the first option, such as "On". It applies when there
// are no settings or when the stored value gives no integer.
int storedState(const lib::GameGlobal& gg, const std::string& key) {
    if (!gg.GameSettings) return 1;
    return static_cast<int>(game::jsonfields::toInteger(gg.GameSettings->Get(key)).value_or(1));
}

class SceneSetting final : public SideScreen {
public:
    using SideScreen::SideScreen;

    void createScene(const platform::SceneEvent&) override {
        // So that the language screen is built again in the present language.
        gg.engine.scenes().purgeScene("setting.scene_language");
        background("scene_setting");
        const double top = titleBar("Settings", "scene_setting");
        makeFooter("setting.scene_option");
        makeRows(top + 24);
        makeBuildLine();
    }

    void enterScene(const platform::SceneEvent&) override {
        enableFooter(true);
        if (gg.Tutorial) gg.Tutorial->is("1stSettingsScreen");
    }

    void exitScene(const platform::SceneEvent&) override { enableFooter(false); }

private:
    void makeRows(double top) {
        const std::string& model = gg.engine.device().model;
        double y = top;
        for (const SettingRow& row : settingRows()) {
            // Skipped before y advances, so a row left out leaves no gap in the column.
            if (std::find(row.excluded.begin(), row.excluded.end(), model) != row.excluded.end()) continue;
            auto toggle = makeRow(row);
            view().insert(toggle->group);
            toggle->group->setPosition(display().contentCenterX(), y + kSettingRowHeight / 2);
            toggle->group->setName(row.name);
            y += kSettingRowHeight + 14;
            rows_.push_back(std::move(toggle));
        }
    }

    // The press callback keeps a reference to the row, so the row must outlive the button. The
    // elements of settingRows do; a temporary copy would not.
    std::shared_ptr<lib::ToggleButton> makeRow(const SettingRow& row) {
        auto& d = display();
        auto frame =
            lib::newGraphicButton(gg, kRowWidth, kSettingRowHeight, "data/ui/button1.png", 61, 75, 20);
        // Shifts the frame by half its size, to (-240, -37.5), so that the origin of the base
        // group is the button's centre, which is the point makeRows positions.
        frame->setPosition(-kRowWidth / 2, -kSettingRowHeight / 2);
        auto base = d.newGroup();
        base->insert(frame);
        std::vector<std::shared_ptr<platform::DisplayObject>> states;
        const std::string label = localize(row.name);
        // Makes one text for each state, all in the same base group; the toggle button gets them
        // in state order. "sound" gives two, its label followed by "On" and by "Off".
        auto text = [&](const std::string& s) {
            return d.newText(base.get(), {.text = s, .font = platform::kSystemFontBold, .fontSize = 32});
        };
        // A row without options gets its bare label as its single state and so works as a plain
        // button, as "Language" does.
        if (row.options.empty()) states.push_back(text(label));
        for (const auto& option : row.options)
            states.push_back(text(label + " " + localize(option)));
        return lib::newToggleButton(
            gg, base, std::move(states), [this, &row](lib::ToggleButton&, int state) { onPress(row, state); },
            storedState(gg, row.name));
    }

    void onPress(const SettingRow& row, int state) {
        if (gg.GameSettings) {
            // Stored before the action runs, so an action that reads the settings finds the new
            // state. The "Language" row stores its state too, under a key distinct from the
            // "language" that changeLanguage writes.
            gg.GameSettings->Set(row.name, state);
            gg.GameSettings->Save();
        }
        // "Tips" and "count_down_mode" have no action, and calling an empty std::function would
        // throw.
        if (row.action) row.action(gg, state);
        gg.audio.Play("menu");
    }

    void makeBuildLine() {
        auto& d = display();
        d.newText(&view(), {.text = localize("Build") + ":" + std::to_string(app::kBuildNumber),
                            .x = d.contentCenterX(),
                            .y = d.screenOriginY() + d.actualContentHeight() - 40,
                            .fontSize = 24})
            ->setName("Build");
    }

    // Holds the toggle objects, as the view is given just their groups.
    std::vector<std::shared_ptr<lib::ToggleButton>> rows_;
};

} // namespace

// Built at the first call and constant from then on, so references to the rows stay valid. In the
// On/Off rows state 2 is "Off", hence the tests against 2: "sound" sets the volume to 0 for state
// 2 and to 1 otherwise.
const std::vector<SettingRow>& settingRows() {
    static const std::vector<SettingRow> rows = {
        {"sound", kOnOff, {}, [](lib::GameGlobal& gg, int s) { gg.audio.SetSEVolume(s == 2 ? 0 : 1); }},
        {"bgm", kOnOff, {}, [](lib::GameGlobal& gg, int s) { gg.audio.EnableBGM(s != 2); }},
        {"Tips", kOnOff, {}, nullptr},
        {"notifications",
         kOnOff,
         {},
         [](lib::GameGlobal& gg, int) { gg.localNotifications.setNotifications(); }},
        {"count_down_mode", {"Type_1", "Type_2"}, {}, nullptr},
        {"Language",
         {},
         {},
         [](lib::GameGlobal& gg, int) {
             gg.engine.scenes().gotoScene("setting.scene_language",
                                          platform::SceneOptions{.effect = "slideLeft", .time = 200});
         }},
    };
    return rows;
}

void registerSceneSetting(const Context& ctx) {
    ctx.gg.engine.scenes().registerScene("setting.scene_setting",
                                         [ctx] { return std::make_unique<SceneSetting>(ctx); });
}

} // namespace setting
