/*
 * Leads the player through two pages of text into a practice battle. The steps form a chain: the
 * OK button of a page closes its box and passes on the function that opens what follows. The
 * battle can also be started by itself, and it leads back to the scene that was current when it
 * was called.
 */
#include "quest/tutorial.h"

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/markuptext.h"
#include "lib/ui.h"
#include "quest/questscreens.h"

namespace quest {

namespace {

using nlohmann::json;

constexpr const char* kPracticeNpc = "pra_01";

// If the markup cannot be built, the box still opens with empty content, so OK can still lead on
// to the next step.
void page(lib::GameGlobal& gg, const char* key, std::function<void()> next) {
    auto& d = gg.engine.display();
    auto content = d.newGroup();
    if (auto m = lib::MarkupText::New(gg, gg.Localizer.localize(key), {.width = 480, .fontSize = 28}))
        content->insert(m->group);
    lib::ModalDialogBoxOptions o;
    o.bDisableCancelButton = true;
    // The button is described before its box exists, so it reaches the box through this shared
    // link, which is filled at the end.
    auto link = std::make_shared<lib::BoxLink>();
    o.buttomButtons = {{.icon = "data/ui/ok.png",
                        .onSelected =
                            [&gg, link, next](lib::GameButton& b) {
                                // Disabled first, so that a second tap cannot run the next step
                                // twice.
                                b.disable();
                                gg.audio.Play("decide");
                                link->close(next);
                            },
                        .align = "right"}};
    auto box = lib::newModalDialogBox(gg, content, std::move(o));
    box->group->setName(std::string("quest.intro.") + key);
    link->set(box);
}

} // namespace

void showTutorial(lib::GameGlobal& gg, game::Game& game) {
    page(gg, "1stQuestHome1",
         [&gg, &game] { page(gg, "1stQuestHome2", [&gg, &game] { startBattleTutorial(gg, game); }); });
}

bool startBattleTutorial(lib::GameGlobal& gg, game::Game& game) {
    auto& scenes = gg.engine.scenes();
    // Taken now, because another scene may be current by the time the battle closes.
    const std::string returnScene = scenes.currentSceneName();
    // A copy: the stored record keeps its price for the quests that fight it.
    auto npc = game.Quest_GetNpcInfo(kPracticeNpc);
    // Without a record for the opponent no battle starts, and the player stays where they are.
    if (!npc) return true;
    (*npc)["cost"]["battlePoint"] = 0;
    lib::BattleHandlers h;
    h.onGetRewards = [](const json&) { return json(); };
    h.onCloseBattle = [&gg, returnScene](const json&, const std::optional<std::string>&) {
        gg.engine.scenes().gotoScene(
            returnScene,
            platform::SceneOptions{.effect = "fade2", .time = 200, .params = {{"fromTutorial", true}}});
    };
    gg.matchmaking["type"] = "Tutorial";
    // The cost has to be zero before this call, as the check-in is handed the same record. If it
    // is refused, neither the music nor the battle starts.
    if (!game.RandomEncounter_CheckIntoBattle("Tutorial", *npc).ok()) return true;
    auto setting = std::make_shared<json>(questBattleSetting());
    auto& s = *setting;
    s["noSkip"] = true;
    s["disableStaminaDrink"] = true;
    s["disableRageDrink"] = true;
    s["location"] = "/gym/gold_gym.jpg";
    gg.playBattleBGM();
    gg.launch.startBattle(*npc, std::move(h), std::move(setting));
    return true;
}

} // namespace quest
