/*
 * Lists the model's NPCs as cards and starts a battle from a dialog with a single FIGHT button.
 * The list is built once, in createScene, then activated and deactivated as the scene comes and
 * goes. A tap goes from the row to its card, on to open_ with the buttons, and FIGHT passes the
 * fighter to gg.launch.startBattle; closing the battle leads back here.
 */
#include "matchmaking/scene_opponent.h"

#include "game/jsonfields.h"
#include "lib/sceneex.h"
#include "lib/tableView.h"
#include "lib/ui.h"
#include "matchmaking/character_card.h"
#include "pane/shortcutmenu.h"
#include "platform/platform.h"

#include <algorithm>

namespace matchmaking {

namespace {

using nlohmann::json;
namespace jf = game::jsonfields;

constexpr const char* kBattleScene = "battle.scene_battle4";

platform::SceneOptions fade200() {
    return {.effect = "fade", .time = 200};
}

class SceneOpponent final : public lib::SceneEx {
public:
    SceneOpponent(lib::GameGlobal& gg, game::Game& game, OpenWithButtons open)
        : SceneEx(gg), game_(game), open_(std::move(open)) {}

    void createScene(const platform::SceneEvent&) override {
        title_ = lib::newTitleLabel(gg, gg.Localizer.localize("Opponents"));
        view().insert(title_->group);
        title_->group->setY(pane::headerBottom(gg));
        pane::NewFooter_1(gg, *this, "matchmaking.scene_battlemenu");
        // Comes after the title is placed, because the rows start at the title's lower edge.
        buildList();
    }

    void willEnterScene(const platform::SceneEvent&) override {
        if (gg.SetHeaderMode) gg.SetHeaderMode(true);
        if (footer) footer->group()->toFront();
    }

    void enterScene(const platform::SceneEvent&) override {
        if (footer) footer->enableButtons({"BACK", "HOME"});
        if (list_) list_->activate();
        gg.engine.scenes().purgeScene(kBattleScene);
    }

    void exitScene(const platform::SceneEvent&) override {
        if (footer) footer->disableButtons({"BACK", "HOME"});
        // The list is kept but switched off, and enterScene turns it on again.
        if (list_) list_->deactivate();
    }

private:
    void buildList() {
        lib::ListOptions o;
        o.data = json(sortedNpcs(game_.Debug_GetNpcList()));
        o.top = title_->group->contentBounds().yMax;
        o.callback = [this](const json& npc, lib::ListView&) -> std::optional<lib::RowContent> {
            auto card =
                New(gg, game_, npc, "FY", [this](const json& fighter, const std::string&, platform::Point) {
                    // The card's type and tap point are not needed: the dialog gets just the
                    // fighter and the buttons.
                    open_(fighter, buttons());
                });
            if (!card) return std::nullopt;
            cards_.push_back(card);
            auto row = gg.engine.display().newGroup(nullptr);
            row->insert(card->group);
            // Moves the centred card down by half its height, so its top meets the row's: a height
            // of 170 gives 85.
            card->group->setY(lib::shownBox(*card->group).height() / 2);
            std::weak_ptr<CharacterCard> weak = card;
            return lib::RowContent{.object = row,
                                   .onRelease = [weak](const platform::TouchEvent&, const json&) {
                                       if (auto c = weak.lock()) c->onRelease();
                                       return true;
                                   }};
        };
        list_ = lib::tableView::newList(gg, o);
        view().insert(list_->group);
        title_->group->toFront();
    }

    std::vector<ButtonInfo> buttons() {
        ButtonInfo fight;
        fight.name = "FIGHT";
        // The fighter comes from the button at the time of the tap, so the callback stores none of
        // its own.
        fight.callback = [this](CardButton& b) {
            fightNpc(b.chrInfo);
            return true;
        };
        return {fight};
    }

    // Both positions and all five skills are allowed, whoever the fighter is.
    void fightNpc(const json& npc) {
        gg.matchmaking["type"] = "FY";
        auto setting = std::make_shared<json>(json{
            {"allowedSkills",
             {{"Boxing", true}, {"KungFu", true}, {"Wrestling", true}, {"Jujutsu", true}, {"Karate", true}}},
            {"allowedPositions", {{"Standing", true}, {"Ground", true}}}});
        lib::BattleHandlers h;
        // The battle yields an empty reward, and a rematch is granted on the spot with no request
        // sent.
        h.onGetRewards = [](const json&) { return json::object(); };
        h.onRematch = [](const json&) { return json("ok"); };
        // Reaches gg through this, so the scene object has to last as long as the battle. The list
        // is called up before the battle scene is purged.
        h.onCloseBattle = [this](const json&, const std::optional<std::string>&) {
            gg.engine.scenes().gotoScene(kOpponentListScene, fade200());
            gg.engine.scenes().purgeScene(kBattleScene);
        };
        gg.launch.startBattle(npc, std::move(h), std::move(setting));
    }

    game::Game& game_;
    OpenWithButtons open_;
    std::shared_ptr<lib::TitleLabel> title_;
    std::shared_ptr<lib::ListView> list_;
    std::vector<std::shared_ptr<CharacterCard>> cards_;
};

} // namespace

// Takes an array or an object's values and skips entries that are not objects; any other input
// gives an empty result. A missing _level counts as 0, so levels 5, none and 2 come out as none,
// 2, 5.
std::vector<json> sortedNpcs(const json& npcs) {
    std::vector<json> out;
    if (npcs.is_object() || npcs.is_array())
        for (const auto& npc : npcs)
            if (npc.is_object()) out.push_back(npc);
    std::stable_sort(out.begin(), out.end(), [](const json& a, const json& b) {
        return jf::numberOr(a, "_level", 0) < jf::numberOr(b, "_level", 0);
    });
    return out;
}

void registerSceneOpponent(lib::GameGlobal& gg, game::Game& game, OpenWithButtons open) {
    gg.engine.scenes().registerScene(
        kOpponentListScene, [&gg, &game, open] { return std::make_unique<SceneOpponent>(gg, game, open); });
}

} // namespace matchmaking
