#include "battle/combo.h"
#include "scenefixture.h"
#include "tutorial/tutorial.h"

#include <gtest/gtest.h>

namespace {

using battle::BattleState;
using battletest::SceneFixture;
using support::ScriptedShop;
using Answer = ScriptedShop::Answer;

// A weak opponent with stamina enough to last while a test looks at the HUD.
game::FightParameters sparringPartner() {
    return battletest::fighter({{"Boxing", 10}}, {{"Stamina", 5000}, {"Defense", 10}}, 5, "npcAI_5");
}

std::int64_t stock(SceneFixture& s, const char* drink) {
    return game::jsonfields::toInteger(s.player().GetPlayerStats(drink)).value_or(0);
}

void setStock(SceneFixture& s, const char* drink, std::int64_t n) {
    const auto delta = n - stock(s, drink);
    if (std::string(drink) == "HPDrink")
        s.player().UpdateHPDrink(delta, "test");
    else
        s.player().UpdateRageDrink(delta, "test");
    ASSERT_EQ(stock(s, drink), n);
}

// Until the fight has started: the HUD shown and the first exchange being drawn.
void untilFightStarted(SceneFixture& s) {
    ASSERT_TRUE(s.untilState(BattleState::processDraw, 60 * 10));
    ASSERT_TRUE(s.scene()->hud().group->isVisible());
}

void leaveTheScene(SceneFixture& s) {
    auto& scenes = s.f.game->platform().scenes();
    scenes.registerScene("test.away", [] { return std::make_unique<platform::Scene>(); });
    scenes.gotoScene("test.away");
    ASSERT_TRUE(s.until([&] { return scenes.currentSceneName() == "test.away" && !scenes.inTransition(); }));
}

// The two drink buttons' flows, from the press to the fight going on.
TEST(SceneBattle4Hud, TheDrinkFlows) {
    struct Case {
        const char* name;
        const char* button; // "stamina" or "rage"
        std::int64_t stock;
        std::vector<Answer> answers;
        bool hurt;   // the player's HP at half (stamina) or the meter empty (rage); else full
        int presses; // pressed this often in a row
        std::vector<std::string> calls;
        int used; // hpDrink or rageDrink of the result
        std::int64_t left;
    };
    const std::vector<Case> cases = {
        {"a stamina drink in stock", "stamina", 1, {}, true, 1, {"Use_HPDrink"}, 1, 0},
        {"a stamina drink at full HP", "stamina", 1, {}, false, 1, {}, 0, 1},
        {"a stamina drink bought is used at once",
         "stamina",
         0,
         {Answer::Purchase},
         true,
         1,
         {"Open_HPDrinkShop", "Use_HPDrink"},
         1,
         0},
        {"the stamina shop cancelled", "stamina", 0, {Answer::Cancel}, true, 1, {"Open_HPDrinkShop"}, 0, 0},
        {"a failed purchase opens the shop again",
         "stamina",
         0,
         {Answer::Fail, Answer::Cancel},
         true,
         1,
         {"Open_HPDrinkShop", "Open_HPDrinkShop"},
         0,
         0},
        {"a second press while the drink flows", "stamina", 2, {}, true, 2, {"Use_HPDrink"}, 1, 1},
        {"a rage drink in stock", "rage", 1, {}, true, 1, {"Use_RageDrink"}, 1, 0},
        {"a rage drink bought is used at once",
         "rage",
         0,
         {Answer::Purchase},
         true,
         1,
         {"Open_RageDrinkShop", "Use_RageDrink"},
         1,
         0},
        {"the rage shop cancelled", "rage", 0, {Answer::Cancel}, true, 1, {"Open_RageDrinkShop"}, 0, 0},
        {"a rage drink with the meter full", "rage", 1, {}, false, 1, {}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneFixture s;
        const bool stamina = std::string(c.button) == "stamina";
        const char* drink = stamina ? "HPDrink" : "RageDrink";
        setStock(s, drink, c.stock);
        s.player().SetRageRate(stamina || c.hurt ? 0 : 100);
        s.start(sparringPartner());
        untilFightStarted(s);
        auto& hud = s.scene()->hud();
        auto& bar = s.controller().playerBar();
        if (stamina && c.hurt) bar.setDeltaHP(-bar.MaxHP() / 2);
        s.shop().answers.assign(c.answers.begin(), c.answers.end());
        auto& button = stamina ? *hud.bar->staminaButton : *hud.bar->rageButton;
        ASSERT_TRUE(button.enabled());
        for (int i = 0; i < c.presses; ++i)
            s.tapObject(*button.group);
        ASSERT_TRUE(s.until([&] { return !hud.drinkFlowRunning() && !s.controller().paused(); }, 60 * 5))
            << "the fight stays paused";
        EXPECT_EQ(s.shop().calls, c.calls);
        EXPECT_EQ(stamina ? s.controller().result().hpDrink : s.controller().result().rageDrink, c.used);
        EXPECT_EQ(stock(s, drink), c.left);
        if (c.used > 0) {
            if (stamina)
                EXPECT_EQ(bar.getHPPercent(), 100);
            else
                EXPECT_EQ(s.player().getRagePercent(), 100);
        }
    }
}

// Whatever was under way when the scene is left ends without reaching it, and a drink bought in a shop
// that outlived the fight stays in stock.
TEST(SceneBattle4Hud, LeavingTheSceneMidwayLeavesNothingBehind) {
    struct Case {
        const char* name;
        std::function<void(SceneFixture&)> reach;
    };
    const std::vector<Case> cases = {
        {"the stamina drink's effect playing",
         [](SceneFixture& s) {
             setStock(s, "HPDrink", 1);
             s.controller().playerBar().setDeltaHP(-10);
             s.tapObject(*s.scene()->hud().bar->staminaButton->group);
             ASSERT_TRUE(s.scene()->hud().drinkFlowRunning());
         }},
        {"the reel spinning",
         [](SceneFixture& s) {
             s.player().SetRageRate(100);
             ASSERT_TRUE(s.untilState(BattleState::processSlotmachine));
             s.frames(10);
         }},
        {"hit effects and numbers flying",
         [](SceneFixture& s) { ASSERT_TRUE(s.until([&] { return s.scene()->effects().alive() > 0; })); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneFixture s;
        s.start(sparringPartner());
        untilFightStarted(s);
        auto* scene = s.scene();
        c.reach(s);
        leaveTheScene(s);
        s.frames(120);
        EXPECT_EQ(scene->effects().alive(), 0u);
        EXPECT_FALSE(scene->exchangeView().slot);
        EXPECT_FALSE(s.closed);
    }

    // The shop answers a purchase after the fight was left: the drink bought stays in stock.
    SceneFixture s;
    setStock(s, "HPDrink", 0);
    s.start(sparringPartner());
    untilFightStarted(s);
    s.controller().playerBar().setDeltaHP(-10);
    s.shop().answers = {Answer::Purchase};
    s.shop().answerDelayMs = 500;
    s.tapObject(*s.scene()->hud().bar->staminaButton->group);
    leaveTheScene(s);
    EXPECT_EQ(stock(s, "HPDrink"), 0) << "not answered yet";
    s.frames(60);
    EXPECT_EQ(stock(s, "HPDrink"), 1);
    EXPECT_EQ(s.shop().calls, std::vector<std::string>{"Open_HPDrinkShop"});
}

// The battle bar's buttons once the fight has started, by the fight's setting.
TEST(SceneBattle4Hud, TheButtonsByTheFightsSetting) {
    struct Case {
        const char* name;
        nlohmann::json setting;
        bool rage, stamina, skipExists;
    };
    const std::vector<Case> cases = {
        {"all allowed", nlohmann::json::object(), true, true, true},
        {"noSkip", {{"noSkip", true}}, true, true, false},
        {"disableStaminaDrink", {{"disableStaminaDrink", true}}, true, false, true},
        {"disableRageDrink", {{"disableRageDrink", true}}, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneFixture s;
        s.start(sparringPartner(), SceneFixture::setting(c.setting));
        untilFightStarted(s);
        auto& bar = *s.scene()->hud().bar;
        EXPECT_EQ(bar.rageButton->enabled(), c.rage);
        EXPECT_EQ(bar.staminaButton->enabled(), c.stamina);
        EXPECT_EQ(bar.skipBattleButton != nullptr, c.skipExists);
        EXPECT_EQ(bar.skipEnabled(), c.skipExists);
        // Switching again honours the setting; the arrow's lesson enables the stamina button regardless.
        bar.enableStaminaButton();
        bar.enableRageButton();
        bar.enableSkipBattleButton();
        EXPECT_EQ(bar.staminaButton->enabled(), c.stamina);
        EXPECT_EQ(bar.rageButton->enabled(), c.rage);
        EXPECT_EQ(bar.skipEnabled(), c.skipExists);
        bar.putArrowOnStaminaButton();
        EXPECT_TRUE(bar.staminaButton->enabled());
        EXPECT_FALSE(bar.rageButton->enabled());
        bar.disableButtons();
        EXPECT_FALSE(bar.staminaButton->enabled() || bar.rageButton->enabled() || bar.skipEnabled());
    }
}

// The HUD keeps to the screen's edges whatever the letterbox; the bars above and below exist only on a
// taller screen.
TEST(SceneBattle4Hud, PlacementForAnyLetterbox) {
    for (auto [w, h] : {std::pair{640, 960}, std::pair{640, 1136}, std::pair{800, 960}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        SceneFixture s({.seed = 2, .screenWidth = w, .screenHeight = h});
        s.start(sparringPartner());
        untilFightStarted(s);
        auto& d = s.display();
        const double W = d.contentWidth(), H = d.contentHeight(), mx = d.bandWidth();
        auto& hud = s.scene()->hud();
        const auto player = hud.playerBar->group->contentBounds();
        const auto opponent = hud.opponentBar->group->contentBounds();
        EXPECT_NEAR(player.xMin, -mx + 20, 1);
        EXPECT_NEAR(player.xMax - player.xMin, 280, 1);
        EXPECT_NEAR(opponent.xMax, W + mx - 20, 1);
        EXPECT_NEAR(opponent.yMin, player.yMin, 1);
        EXPECT_NEAR(hud.rageBar->group->contentBounds().xMin, -mx + 20, 1);
        const auto drinks = hud.inventory->group->contentBounds();
        EXPECT_NEAR(drinks.xMin, -mx + 20, 1);
        EXPECT_NEAR(drinks.yMin, 0, 1);
        EXPECT_LE(drinks.yMax, player.yMin + 0.5) << "the drink counter clear of the HP bar";
        const auto bar = hud.bar->group->contentBounds();
        EXPECT_NEAR(bar.xMin, -mx, 1);
        EXPECT_NEAR(bar.xMax, W + mx, 1);
        EXPECT_NEAR(bar.yMax, H, 1);
        EXPECT_NEAR(hud.bar->top(), bar.yMin, 1);
        const auto skip = hud.bar->skipBattleButton->group->contentBounds();
        EXPECT_NEAR(skip.xMax, W + mx - 10, 1);
    }
}

// The practice's caption stands above the battle bar and clear of the screen's right edge.
TEST(SceneBattle4Hud, ThePracticeCaptionStandsClearOfTheEdge) {
    SceneFixture s;
    s.start(SceneFixture::opponent(), SceneFixture::setting(), "Tutorial");
    auto& hud = s.scene()->hud();
    ASSERT_TRUE(hud.practiceCaption);
    const auto caption = hud.practiceCaption->contentBounds();
    EXPECT_LE(caption.xMax, s.display().contentWidth() - 8);
    EXPECT_NEAR(caption.yMax, hud.bar->top(), 1);
}

TEST(SceneBattle4Hud, TheComboShowsItsDigitsBeforeTheCaption) {
    SceneFixture s;
    for (auto [count, expected] : {std::pair{12, std::vector<std::string>{"1", "2", "hit"}},
                                   std::pair{3, std::vector<std::string>{"3", "hit"}},
                                   std::pair{40, std::vector<std::string>{"4", "0", "hit"}}}) {
        SCOPED_TRACE(count);
        auto combo = battle::newCombo(s.gg(), count);
        ASSERT_TRUE(combo);
        std::vector<std::pair<double, std::string>> shown;
        for (std::size_t i = 0; i < combo->numChildren(); ++i) {
            auto* image = dynamic_cast<platform::Image*>(combo->child(i).get());
            ASSERT_TRUE(image);
            std::string name = image->path();
            name = name.substr(name.rfind('/') + 1);
            name = name.substr(0, name.find('.'));
            if (name.starts_with("number_")) name = name.substr(7);
            shown.emplace_back(image->contentBounds().xMin, name);
        }
        std::sort(shown.begin(), shown.end());
        std::vector<std::string> left_to_right;
        for (auto& [x, name] : shown)
            left_to_right.push_back(name);
        EXPECT_EQ(left_to_right, expected);
    }
    EXPECT_FALSE(battle::newCombo(s.gg(), std::nullopt));
}

// Flashes and shakes on the stage: a second flash on a half replaces the first; a shake asked for while one
// runs, larger or not, changes nothing; the shake ends even while the fight is paused.
TEST(SceneBattle4Hud, FlashesAndShakes) {
    SceneFixture s;
    s.start(sparringPartner());
    untilFightStarted(s);
    auto& stage = s.scene()->stage();
    auto& base = stage.screenBase();
    const auto veils = [&] {
        std::size_t n = 0;
        for (auto* half : {stage.getLeftCharacter().get(), stage.getRightCharacter().get()})
            if (auto* parent = half->parent())
                for (std::size_t i = 0; i < parent->numChildren(); ++i)
                    if (dynamic_cast<platform::Rect*>(parent->child(i).get()) &&
                        parent->child(i)->isVisible())
                        ++n;
        return n;
    };
    s.controller().setPaused(true);
    const std::size_t before = veils();
    stage.flash(battle::Side::Enemy, 400);
    stage.flash(battle::Side::Enemy, 400);
    EXPECT_TRUE(stage.flashing(battle::Side::Enemy));
    EXPECT_EQ(veils(), before + 1) << "one veil on the half";
    s.frames(60);
    EXPECT_TRUE(stage.flashing(battle::Side::Enemy)) << "the pause holds the flash";
    s.controller().setPaused(false);
    s.frames(30);
    EXPECT_FALSE(stage.flashing(battle::Side::Enemy));
    EXPECT_EQ(veils(), before);

    s.controller().setPaused(true);
    const platform::Point rest{base.group->x(), base.group->y()};
    base.shake("S");
    ASSERT_TRUE(base.shaking());
    base.shake("XL");
    s.frames(10);
    EXPECT_LE(std::abs(base.group->x() - rest.x), 10) << "still the small shake";
    s.frames(40);
    EXPECT_FALSE(base.shaking()) << "the shake runs on through the pause";
    EXPECT_EQ(base.group->x(), rest.x);
    EXPECT_EQ(base.group->y(), rest.y);
    base.shake("huge");
    EXPECT_FALSE(base.shaking());
}

// The reel at rest: the plate under the frame at full height in the middle, its neighbours squeezed
// symmetrically above and below, five plates shown of the six.
TEST(SceneBattle4Hud, TheReelAtRest) {
    const auto at = battle::SlotMachineView::placements(0);
    ASSERT_EQ(at.size(), 5u);
    EXPECT_EQ(at.back().offset, 0) << "the framed plate drawn last, on top";
    EXPECT_NEAR(at.back().centerY, 0, 1e-9);
    EXPECT_NEAR(at.back().yScale, 1, 1e-9);
    for (const auto& p : at) {
        // Neighbours about 0.78 high at 177.8 pixels, the outer plates about 0.21 at 276.5 (down is +).
        const int d = std::abs(p.offset);
        if (d > 0) {
            EXPECT_NEAR(std::abs(p.centerY), d == 1 ? 177.8 : 276.5, 0.1);
            EXPECT_NEAR(p.yScale, d == 1 ? 0.78 : 0.21, 0.01);
        }
        const auto mirror =
            std::find_if(at.begin(), at.end(), [&](const auto& q) { return q.offset == -p.offset; });
        ASSERT_NE(mirror, at.end());
        EXPECT_NEAR(p.centerY, -mirror->centerY, 1e-9);
        EXPECT_NEAR(p.yScale, mirror->yScale, 1e-9);
        if (p.offset != 0) {
            EXPECT_LT(p.yScale, 1);
        }
    }

    SceneFixture s;
    std::vector<std::shared_ptr<platform::Group>> plates;
    for (int i = 0; i < 6; ++i)
        plates.push_back(s.display().newGroup());
    battle::SlotMachineView view(s.gg(), plates, {});
    int shown = 0;
    for (auto& p : plates)
        shown += p->isVisible();
    EXPECT_EQ(shown, 5);
    EXPECT_TRUE(plates[0]->isVisible());
    EXPECT_NEAR(plates[0]->y(), 0, 1e-9);
    EXPECT_FALSE(plates[3]->isVisible()) << "the plate opposite the frame";
}

// Picture paths from data stay inside the picture folders: a backdrop or an effect sheet that leaves them
// counts as missing, and a hit effect's grid must be two positive whole numbers.
TEST(SceneBattle4Hud, PicturePathsFromDataStayInTheirFolders) {
    for (auto [location, missing] :
         {std::pair{"/../../ui/battle_banner.png", true},
          std::pair{"/street/../../../../data/ui/hit.png", true}, std::pair{"/nothing_here.png", true}}) {
        SCOPED_TRACE(location);
        SceneFixture s;
        s.start(sparringPartner(), SceneFixture::setting({{"location", location}}));
        s.frames(5);
        EXPECT_EQ(s.scene()->stage().backdropMissing(), missing);
        untilFightStarted(s);
    }
    SceneFixture s;
    s.start(sparringPartner());
    EXPECT_FALSE(s.scene()->stage().backdropMissing()) << "a street backdrop at random";

    auto row = [](const char* file, nlohmann::json grid) {
        return nlohmann::json{{"filename", file}, {"dimension", grid}};
    };
    const battle::EffectTable table({{"fine", row("com_str_01.png", {4, 2})},
                                     {"outside", row("../../ui/hit.png", {4, 2})},
                                     {"absolute", row("/etc/hit.png", {4, 2})},
                                     {"no columns", row("com_str_01.png", {0, 2})},
                                     {"negative rows", row("com_str_01.png", {4, -1})},
                                     {"a fraction", row("com_str_01.png", {2.5, 2})},
                                     {"one number", row("com_str_01.png", {4})},
                                     {"no grid", {{"filename", "com_str_01.png"}}}},
                                    {});
    EXPECT_TRUE(table.find("fine"));
    for (const char* refused :
         {"outside", "absolute", "no columns", "negative rows", "a fraction", "one number", "no grid"})
        EXPECT_FALSE(table.find(refused)) << refused;
}

// The tutorial engine's battle steps fire from the scene: the first stamina press shows its lesson, the
// fight waits for it and the drink follows its close.
TEST(SceneBattle4Hud, TheTutorialsStepsFireFromTheScene) {
    SceneFixture s;
    auto& gg = s.gg();
    s.player().LoadPlayerFromHDD();
    s.setDefaultPlayer();
    s.f.game->platform().events().dispatch("rightAfterUIDLoaded");
    ASSERT_TRUE(gg.Tutorial);
    auto& engine = static_cast<tutorial::Tutorial&>(*gg.Tutorial);
    // The low-health lessons are behind this player: the buttons come on at the start.
    for (const char* lesson : {"1stHPLessThanHalf", "2ndHPLessThanHalf"}) {
        engine.is(lesson);
        engine.forceCloseDialogBox();
    }
    s.frames(30);
    setStock(s, "HPDrink", 1);
    s.start(sparringPartner());
    // The fight's own lessons show on the way to the first exchange; the player reads and closes them.
    int lessons = 0;
    ASSERT_TRUE(s.until([&] {
        if (auto box = engine.currentDialog(); box && box->getBottomButton(1)) {
            s.tapObject(*box->getBottomButton(1)->group);
            s.frames(30);
            ++lessons;
        }
        return s.controller().state() == BattleState::processDraw && !engine.currentDialog();
    }));
    EXPECT_GE(lessons, 1) << "the opening's lesson";
    auto& bar = s.controller().playerBar();
    bar.setDeltaHP(-bar.MaxHP() / 2);
    ASSERT_TRUE(s.scene()->hud().bar->staminaButton->enabled());
    s.tapObject(*s.scene()->hud().bar->staminaButton->group);
    ASSERT_TRUE(engine.currentDialog()) << "the lesson's message";
    EXPECT_TRUE(s.controller().paused());
    s.frames(60);
    EXPECT_EQ(s.controller().result().hpDrink, 0) << "the drink waits for the message";
    EXPECT_TRUE(s.shot("battle_tutorial_stamina"));
    s.tapObject(*engine.currentDialog()->getBottomButton(1)->group);
    ASSERT_TRUE(s.until([&] { return !s.scene()->hud().drinkFlowRunning() && !s.controller().paused(); }));
    EXPECT_EQ(s.controller().result().hpDrink, 1);
    EXPECT_EQ(bar.getHPPercent(), 100);
    EXPECT_FALSE(engine.isPositive("1stStaminaButtonUsed"));
}

} // namespace

namespace {

// The simulator's --scene: the battle scene entered by name plays the debug fight against its fixture
// opponent, to the knock-out; a name that is no scene goes nowhere.
TEST(SceneBattle4Debug, TheSceneFlagStartsADebugFight) {
    {
        SceneFixture device;
        EXPECT_FALSE(app::gotoSceneForDebugging(*device.f.game, "battle.scene_battle4")) << "a device build";
    }
    SceneFixture s({.simulator = true});
    ASSERT_TRUE(s.f.game->settings().isSimulator());
    // A profile without a fighter yet fights with the debug fight's own.
    s.player()._SetMember({{"team", nlohmann::json::array()}});
    EXPECT_FALSE(app::gotoSceneForDebugging(*s.f.game, "battle.no_such_scene"));
    ASSERT_TRUE(app::gotoSceneForDebugging(*s.f.game, "battle.scene_battle4"));
    ASSERT_TRUE(s.until([&] { return s.scene() != nullptr; }, 60));
    EXPECT_EQ(s.controller().setup().type, "FY");
    EXPECT_EQ(s.controller().setup().opponent._level, 12);
    ASSERT_FALSE(s.controller().setup().player.team.empty());
    EXPECT_GT(s.controller().playerBar().MaxHP(), 100);
    battle::FightScript script;
    script.taps.assign(60, {battle::TapPlan::Kind::Critical});
    battle::FightScriptPlayer player(script);
    ASSERT_TRUE(s.until([&] {
        if (player.next(s.controller(), 1).tapLayer) s.touch(s.stagePoint());
        return s.controller().state() == BattleState::processWaitVoice;
    })) << "the debug fight reaches its knock-out";
    // Its end goes home, unless a tip names another screen.
    s.gg().battleHandlers.onCloseBattle(nlohmann::json::object(), std::nullopt);
    ASSERT_TRUE(
        s.until([&] { return s.f.game->platform().scenes().currentSceneName() == "scene_home"; }, 120));
}

} // namespace
