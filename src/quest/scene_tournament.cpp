/*
 * Plays a tournament one opponent at a time. The scene opens a card for the current round, its
 * Fight button starts the battle, and the battle's close handler either comes back here for the
 * next round or hands the result to the tournament's callbacks. Progress lives in gg.tournament,
 * not in the scene, so its info has to be filled before the scene is entered. A defeat ends the
 * run in any round, while a win ends it only in the last.
 */
#include "quest/scene_tournament.h"

#include "game/jsonfields.h"
#include "lib/questdialog.h"
#include "lib/sceneex.h"
#include "lib/ui.h"
#include "profile/opponent.h"

namespace quest {

namespace {

using nlohmann::json;
namespace jf = game::jsonfields;

constexpr const char* kTournament = "quest.scene_tournament";

class SceneTournament final : public lib::SceneEx {
public:
    explicit SceneTournament(const Context& ctx) : SceneEx(ctx.gg), ctx_(ctx) {}

    void createScene(const platform::SceneEvent&) override {
        if (auto bg = gg.assets.background("scene_tournament")) lib::newFullScreenBGImage(gg, &view(), *bg);
    }

    void willEnterScene(const platform::SceneEvent&) override {
        if (gg.SetHeaderMode) gg.SetHeaderMode(false);
        // Rounds count from 1 and the opponents array from 0, hence the r - 1 below. When the
        // round lies outside 1 to n, for instance because there are no opponents, no card opens.
        const json& info = gg.tournament["info"];
        const int r = gg.tournament.value("currentRound", 1);
        const json& opponents = jf::member(info, "opponents");
        const int n = opponents.is_array() ? static_cast<int>(opponents.size()) : 0;
        if (title_) title_->group->removeSelf();
        title_.reset();
        // Stays null unless the round is displayed and is the last one. With three opponents,
        // round 2 is titled Semi-Final and its card gets no rewards; round 3 is the Final and its
        // card gets completion_reward.
        json rewards;
        if (jf::text(info, "displayRound") == "yes") {
            title_ = lib::newTitleLabel(gg, gg.Localizer.localize(roundTitle(r, n)));
            view().insert(title_->group);
            title_->group->setY(gg.engine.display().screenOriginY());
            if (r == n) rewards = jf::member(info, "completion_reward");
        }
        if (r >= 1 && r <= n) openCard(opponents[static_cast<std::size_t>(r - 1)], rewards, r, n);
        if (!gg.Tutorial) return;
        if (r == 1) gg.Tutorial->is("1stTutorialOpponent");
        // The rage rate is set only when the tutorial step answers true, not on each second round.
        if (r == 2 && gg.Tutorial->is("2ndTutorialOpponent")) ctx_.game.Player_SetRageRate(90);
        if (r == 3) gg.Tutorial->is("3rdTutorialOpponent");
    }

    void enterScene(const platform::SceneEvent&) override {
        gg.engine.scenes().purgeScene("battle.scene_battle4");
    }

private:
    void openCard(const json& opponent, const json& rewards, int r, int n) {
        // The callback carries copies of the context and the opponent and calls a static method,
        // so it does not need the scene object to be alive when the button is pressed.
        matchmaking::ButtonInfo b{.name = "Fight",
                                  .callback =
                                      [ctx = ctx_, opponent, r, n](matchmaking::CardButton&) {
                                          fight(ctx, opponent, r, n);
                                          return true;
                                      },
                                  .params = {{"tournamentInfo", gg.tournament["info"]}, {"currentRound", r}}};
        ctx_.cards.openOpponentDataDialog(opponent, std::vector<matchmaking::ButtonInfo>{b}, rewards,
                                          {.bg_alpha = 0.01, .bDisableCancelButton = true});
    }

    static void fight(const Context& ctx, const json& opponent, int r, int n) {
        auto& gg = ctx.gg;
        auto& game = ctx.game;
        // Copied rather than referenced, because gg.tournament may be changed while the battle
        // runs. The handlers below keep their own copy of the ticket for the same reason.
        const json info = gg.tournament["info"];
        const json ticket = jf::member(info, "ticket_id");
        lib::BattleHandlers h;
        // Rewards come from the tournament only for a win in the last round with a callback set; a
        // defeat, an earlier round or a missing callback gives null.
        h.onGetRewards = [&gg, ticket, r, n](const json& result) -> json {
            if (jf::flag(result, "win") != true || r < n || !gg.tournamentCallbacks.onTournamentFinished)
                return json();
            return gg.tournamentCallbacks.onTournamentFinished(ticket, result);
        };
        h.onGetTips = [&game](const json& result) {
            const auto tip = game.Quest_GetTips(result);
            return tip ? json(*tip) : json();
        };
        h.onCloseBattle = [&gg, &game, ticket, r, n](const json& result,
                                                     const std::optional<std::string>& next) {
            // The callbacks are copied: leaving the tournament may start another.
            const auto close = gg.tournamentCallbacks.onCloseBattle;
            // A result without a win flag is treated like a defeat. The tournament then closes at
            // once and receives the next value that the battle passed in.
            if (jf::flag(result, "win") != true) {
                if (close) close(ticket, result, next);
                return;
            }
            if (r < n) {
                // Must be stored before the scene change, since willEnterScene reads it to choose
                // the opponent. After winning round 1 of 3 it holds 2.
                gg.tournament["currentRound"] = r + 1;
                gg.engine.scenes().gotoScene(kTournament,
                                             platform::SceneOptions{.effect = "fade2", .time = 200});
                return;
            }
            if (gg.Tutorial) gg.Tutorial->is("1stQuestAreaFinished");
            auto leave = [close, ticket, result] {
                if (close) close(ticket, result, std::nullopt);
            };
            // The closing text is shown only when the stats of the current area equal 2; absent
            // stats count as 0. In that case the close callback waits until the dialog has been
            // read, otherwise it runs immediately.
            if (game.Player_GetAreaStats(gg.currentQuestArea).value_or(0) != 2) return leave();
            const auto area = game.Quest_GetAreaInfo(gg.currentQuestArea);
            lib::questdialog::open(gg, gg.Localizer.localize(area ? area->value("closing_text", "") : ""),
                                   leave);
        };
        gg.audio.PlayBGM("bgm_battle_tournament");
        auto setting = std::make_shared<json>(questBattleSetting());
        auto& s = *setting;
        s["allowContinue"] = true;
        s["location"] = jf::member(info, "background");
        // A flag is copied only when it is true, so a false or absent one leaves whatever
        // questBattleSetting supplied.
        const json& flags = jf::member(info, "setting");
        for (const char* flag : {"noSkip", "disableStaminaDrink", "disableRageDrink", "playerAttacksFirst"})
            if (jf::flag(flags, flag) == true) s[flag] = true;
        gg.launch.startBattle(opponent, std::move(h), std::move(setting));
    }

    Context ctx_;
    // Kept so that the next entry can remove the old title before it makes one for the new round.
    std::shared_ptr<lib::TitleLabel> title_;
};

} // namespace

// Tested from the end, so a tournament with a single opponent starts with the Final. With n = 4
// the titles run Round 1, Round 2, Semi-Final, Final.
std::string roundTitle(int r, int n) {
    if (r >= n) return "Final";
    if (r == n - 1) return "Semi-Final";
    return "Round " + std::to_string(r);
}

void registerSceneTournament(const Context& ctx) {
    ctx.gg.engine.scenes().registerScene(kTournament,
                                         [ctx] { return std::make_unique<SceneTournament>(ctx); });
}

} // namespace quest
