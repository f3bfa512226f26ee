#pragma once

#include "app.h"
#include "battle/fightrunner.h"
#include "battle/resultscreen.h"
#include "battle/scene_battle4.h"
#include "battlefixture.h"
#include "lib/ui.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/ttffonts.h"
#include "profile/profilefixture.h"
#include "support/appfixture.h"
#include "support/scriptedshop.h"

#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace battletest {

struct SceneOptions {
    std::uint64_t seed = 1;
    int screenWidth = 640;
    int screenHeight = 960;
    bool simulator = false;
    battle::PostBattleViews views; // the post-battle flow's views; empty ones are stand-ins
};

// The battle scene in a running App, started as a battle mode starts it: a fixed seed, the player's fighter
// set, and the mode's answers recorded.
struct SceneFixture {
    support::AppFixture f;
    std::vector<std::string> calls;
    nlohmann::json rewards = nlohmann::json::object(); // what the mode's onGetRewards answers
    nlohmann::json recruit = nullptr;
    nlohmann::json tip = nullptr;           // what onGetTips answers
    nlohmann::json sent = nullptr;          // what onSendMessage answers
    std::deque<std::string> rematchAnswers; // what onRematch answers, in turn; "ok" when none is left
    std::optional<std::string> nextScene;   // the scene closeBattle was given
    std::optional<nlohmann::json> closed;   // the result closeBattle was given
    int sceneFrames = 0;

    explicit SceneFixture(SceneOptions o = {})
        : f(nullptr, {o.screenWidth, o.screenHeight,
                      platform::sdl::TtfFonts::provider(platform::sdl::TtfFonts::open()), o.simulator}) {
        // The fight's drink buttons and continue dialog meet a shop whose answers the tests script.
        gg().shop = std::make_unique<support::ScriptedShop>(gg(), player());
        // The fighters' pictures come from the content set's character data.
        profiletest::loadContentSet(gg());
        battle::registerSceneBattle4(gg(), f.game->game(), f.game->model().accessories(),
                                     {.seed = o.seed, .views = o.views});
        setDefaultPlayer();
    }

    // A fighter stronger than the default opponent.
    void setDefaultPlayer() {
        setPlayer({{"Boxing", 80}, {"KungFu", 30}, {"Wrestling", 20}, {"Jujutsu", 20}, {"Karate", 40}},
                  {{"Stamina", 600}, {"Standing Strength", 60}, {"Ground Strength", 40}, {"Defense", 50}});
    }

    lib::GameGlobal& gg() { return f.game->gameGlobal(); }
    game::Player& player() { return f.game->model().player(); }
    support::ScriptedShop& shop() { return static_cast<support::ScriptedShop&>(*gg().shop); }
    platform::Display& display() { return f.game->platform().display(); }

    void setPlayer(const nlohmann::json& skills, const nlohmann::json& physical) {
        player()._SetMember({{"team", {{{"id", "pc_box"}, {"equippedAccessories", nlohmann::json::array()}}}},
                             {"physicalData", {{"self", physical}}},
                             {"fightingSkills", {{"self", skills}}}});
    }

    static nlohmann::json setting(nlohmann::json extra = nlohmann::json::object()) {
        nlohmann::json s = {{"allowedSkills", allSkills()},
                            {"allowedPositions", {{"Standing", true}, {"Ground", true}}}};
        s.update(extra);
        return s;
    }

    // The default opponent: weaker than the player, tapping early in the charge.
    static game::FightParameters opponent() {
        return fighter({{"Boxing", 30}, {"Karate", 20}}, {{"Stamina", 200}, {"Defense", 20}}, 5, "npcAI_5");
    }

    void start(const game::FightParameters& rival = opponent(), nlohmann::json battleSetting = setting(),
               const std::string& type = "FY") {
        gg().matchmaking["type"] = type;
        lib::BattleHandlers h;
        auto hook = [this](const char* name, nlohmann::json* answer) {
            return [this, name, answer](const nlohmann::json&) {
                calls.push_back(name);
                return answer ? *answer : nlohmann::json(nullptr);
            };
        };
        h.onCheckOutBattle = hook("checkOutBattle", &recruit);
        h.onGetRewards = hook("getRewards", &rewards);
        h.onGetTips = hook("getTips", &tip);
        h.onSendMessage = hook("sendMessage", &sent);
        h.onRematch = [this](const nlohmann::json&) {
            calls.push_back("rematch");
            if (rematchAnswers.empty()) return nlohmann::json("ok");
            auto answer = rematchAnswers.front();
            rematchAnswers.pop_front();
            return nlohmann::json(answer);
        };
        h.onCloseBattle = [this](const nlohmann::json& result, const std::optional<std::string>& next) {
            calls.push_back("closeBattle");
            closed = result;
            nextScene = next;
        };
        gg().launch.startBattle(rival.toJson(), std::move(h),
                                std::make_shared<nlohmann::json>(std::move(battleSetting)));
        ASSERT_TRUE(until([this] { return scene() != nullptr; }, 60)) << "the battle scene was not entered";
    }

    battle::SceneBattle4* scene() {
        auto& scenes = f.game->platform().scenes();
        if (scenes.currentSceneName() != "battle.scene_battle4" || scenes.inTransition()) return nullptr;
        return static_cast<battle::SceneBattle4*>(scenes.currentScene());
    }
    battle::BattleController& controller() { return scene()->controller(); }
    battle::ScenePostBattle& post() { return scene()->postBattle(); }
    // The result dialog when it stands open and takes presses.
    battle::resultscreen::ResultDialog* resultDialog() {
        auto* s = scene();
        if (!s || !s->postBattle().resultDialog) return nullptr;
        auto& d = *s->postBattle().resultDialog;
        return d.box && !d.box->isGone() && !d.box->isAlreadyBeingClosed ? &d : nullptr;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            f.frames(1);
            if (scene()) ++sceneFrames;
        }
    }
    bool until(const std::function<bool()>& done, int maxFrames = 60 * 120) {
        for (int i = 0; i < maxFrames && !done(); ++i)
            frames(1);
        return done();
    }
    bool untilState(battle::BattleState state, int maxFrames = 60 * 120) {
        return until([&] { return scene() && controller().state() == state; }, maxFrames);
    }

    // A touch that begins and ends in the next frame's input, at a point of the content area.
    void touch(platform::Point at) {
        auto& input = f.game->platform().input();
        input.queueTouch(platform::TouchPhase::Began, at);
        input.queueTouch(platform::TouchPhase::Ended, at);
    }
    void tap(platform::Point at) {
        touch(at);
        frames(1);
    }
    void tapObject(const platform::DisplayObject& o) { tap(o.contentBounds().center()); }
    platform::Point stagePoint() const { return {320, 330}; }
    platform::Point reelPoint() const { return {320, 480}; }

    // The script played as a person would, through touches on the screen, until the fight has closed.
    bool play(const battle::FightScript& script, int maxFrames = 60 * 300) {
        battle::FightScriptPlayer p(script);
        int shown = 0;
        for (int i = 0; i < maxFrames && !closed; ++i) {
            if (auto* s = scene()) {
                const auto t = p.next(s->controller(), static_cast<double>(shown++));
                if (t.opening) touch(stagePoint());
                if (t.skip && s->hud().bar->skipBattleButton)
                    touch(s->hud().bar->skipBattleButton->group->contentBounds().center());
                if (!t.skip && t.tapLayer) touch(stagePoint());
                if (!t.skip && t.reel) touch(reelPoint());
            }
            // The result dialog's OK leaves.
            if (auto* r = resultDialog(); r && r->box->getBottomButton(1))
                touch(r->box->getBottomButton(1)->group->contentBounds().center());
            frames(1);
        }
        return closed.has_value();
    }

    bool shot(const std::string& name) { return support::saveShot(f.game->platform(), name); }
};

// One resolved blow, for comparing logs.
inline std::string blowLine(const battle::BlowRecord& b) {
    return std::string(battle::sideName(b.blow.attacker)) + " " + b.blow.skill + " " +
           std::to_string(b.blow.damage) + " applied " + std::to_string(b.hit.toApply) + " left " +
           std::to_string(b.hit.left) + (b.hit.netted ? " netted" : "") +
           (b.blow.critical ? " critical" : "") + (b.blow.special ? " special" : "") +
           (b.skipped ? " skipped" : "");
}

} // namespace battletest
