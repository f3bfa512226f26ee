// What follows the knock-out, through the App: the fight ends by the skip button, the dialogs are pressed
// on the screen.

#include "battle/recruitsuccess.h"
#include "battle/thinking.h"
#include "battle/yougot.h"
#include "lib/tableView2.h"
#include "lib/tutorialsteps.h"
#include "profile/large_character.h"
#include "scenefixture.h"

#include <set>

namespace {

using battle::BattleState;
using battletest::SceneFixture;
using nlohmann::json;

// The tutorial engine with the steps that fire; their messages are closed by close().
struct FakeTutorial final : lib::TutorialSteps {
    // An id stays in the set after it fires, so a step asked for twice opens twice.
    std::set<std::string> firing;
    // Borrowed from the owner of the list; while it is null the steps still fire or pass, just
    // unrecorded.
    std::vector<std::string>* log = nullptr;
    // Continuations of the fired steps, oldest first. Tests take a non-empty list as the sign that
    // a message is open.
    std::vector<std::function<void()>> open;
    // Every request is logged, even for a step that does not fire. False drops the continuation,
    // so the caller goes on by itself; true keeps it here, and the flow stands still until close()
    // runs it.
    bool is(std::string_view id, std::function<void()> continuation) override {
        if (log) log->push_back("step " + std::string(id));
        if (!firing.contains(std::string(id))) return false;
        open.push_back(std::move(continuation));
        return true;
    }
    bool isPositive(std::string_view) override { return false; }
    void reset(std::string_view) override {}
    Arrow putArrow(platform::DisplayObject&) override { return nullptr; }
    void removeArrow() override {}
    void removeArrow(const Arrow&) override {}
    void forceCloseDialogBox(std::function<void()> onClosed) override {
        if (onClosed) onClosed();
    }
    // Answers the oldest open message. The list must not be empty, so tests first wait for an
    // entry.
    void close() {
        // The continuation is taken out and its slot erased before the call, because running it
        // may ask for another step, and that pushes onto the same list.
        auto fn = std::move(open.front());
        open.erase(open.begin());
        if (fn) fn();
    }
};

// The fight on the screen until the skip button has decided it.
struct Flow {
    // Declared before the fixture on purpose: the view callbacks inside it hold a reference to
    // this list, so the list has to be built first and destroyed last.
    std::vector<std::string> log; // views and steps in their order
    SceneFixture s;
    // A view only; the engine itself belongs to the fixture's context. It stays null until
    // fakeTutorial() is called.
    FakeTutorial* tutorial = nullptr;

    // The options are completed before the fixture is built from them, so the scene never sees a
    // view left unset by the test.
    explicit Flow(battletest::SceneOptions o = {}) : s(withViews(std::move(o), log)) {}

    // Static, since it runs while the fixture member is still under construction. It fills only
    // the views a test left empty, so a test's own callback wins over the recording one.
    static battletest::SceneOptions withViews(battletest::SceneOptions o, std::vector<std::string>& log) {
        auto& v = o.views;
        if (!v.openUnlocked)
            v.openUnlocked = [&log](std::string_view kind, const std::string& item,
                                    std::function<void()> done) {
                log.push_back("unlocked " + std::string(kind) + " " + item);
                // The view counts as closed the moment it opens, so a queue of unlocks runs
                // through without any presses.
                done();
            };
        if (!v.openTips)
            v.openTips = [&log](const std::string& tip,
                                std::function<void(std::optional<std::string>)> done) {
                log.push_back("tips " + tip);
                // Answers as if the player had followed the tip to a scene; the tips test finds
                // this name again in nextScene.
                done("home.scene_home");
            };
        return o;
    }

    // Puts the recording engine in place of the context's own. Call it before the fight starts, so
    // that no step goes to the old one; without this call the log holds views only.
    FakeTutorial& fakeTutorial(std::set<std::string> firing = {}) {
        auto t = std::make_unique<FakeTutorial>();
        t->firing = std::move(firing);
        t->log = &log;
        // The raw pointer is taken before the move empties the unique_ptr.
        tutorial = t.get();
        s.gg().Tutorial = std::move(t);
        return *tutorial;
    }

    // Brings a fight to its decision and returns there, before the dialogs of the aftermath; the
    // caller waits for those. Views, rewards, tips and recruit offers are therefore set up before
    // this call.
    void fight(bool win, json setting = SceneFixture::setting(), const std::string& type = "FY") {
        s.gg().winAlways = win;
        // A loss needs more than winAlways being off: the player is also made weak, with Boxing 5
        // and Defense 1, so that the skipped fight goes to the opponent.
        if (!win) s.setPlayer({{"Boxing", 5}}, {{"Stamina", 50}, {"Defense", 1}});
        s.start(SceneFixture::opponent(), std::move(setting), type);
        ASSERT_TRUE(s.untilState(BattleState::processDraw)) << "the fight did not start";
        s.frames(2);
        ASSERT_TRUE(s.scene()->hud().bar->skipBattleButton);
        s.tapObject(*s.scene()->hud().bar->skipBattleButton->group);
        // The skip takes effect over the following frames, so the winner is awaited rather than
        // read straight after the tap.
        ASSERT_TRUE(s.until([&] { return s.controller().result().win.has_value(); }, 120));
    }
    bool untilGameOver() { return s.untilState(BattleState::processGameOver, 60 * 10); }
    // Ten seconds at 60 frames a second, long enough for the knock-out scene and any views that
    // answer at once. A view or step that stays open has to be answered first.
    bool untilResult() {
        return s.until([&] { return s.resultDialog() != nullptr; }, 60 * 10);
    }
    void pressBottom(lib::ModalDialogBox& box) { s.tapObject(*box.getBottomButton(1)->group); }
    void press(const lib::ButtonEx& b) { s.tapObject(*b.group); }
    // Lets the opening of a box end.
    void settle() { s.frames(30); }
};

// ---- the practice and the no-reward paths ----

TEST(PostBattle, ThePracticeLeavesOnceWithoutAskingForRewards) {
    // Started by hand instead of through fight(), because a practice ends by an event and not by
    // the skip button.
    Flow t;
    t.fakeTutorial();
    t.s.start(SceneFixture::opponent(), SceneFixture::setting(), "Tutorial");
    ASSERT_TRUE(t.s.untilState(BattleState::processDraw));
    // A lesson's button ends the practice; a second press, and the scene change, do not close it again.
    t.s.f.game->platform().events().dispatch("FINISH PRACTICE");
    t.s.f.game->platform().events().dispatch("FINISH PRACTICE");
    t.s.frames(5);
    // One entry proves two things: the second event did not close again, and neither the check-out
    // nor the rewards were asked for.
    EXPECT_EQ(t.s.calls, std::vector<std::string>{"closeBattle"});
    // A practice reports no health on closing; the ordinary fight in the next test does.
    EXPECT_FALSE(t.s.closed->contains("healthPercent"));
    // The step is asked for but not in the firing set, so it returns false and the practice leaves
    // without waiting for a message.
    EXPECT_NE(std::find(t.log.begin(), t.log.end(), "step 1stPostPractice"), t.log.end());
}

TEST(PostBattle, WithoutRewardsOnlyTheTipsDialogMayShow) {
    struct Case {
        const char* name;
        json tip;
        int tipsSetting;
        std::vector<std::string> views;
        std::optional<std::string> next;
    };
    // The last two cases differ only in the setting: with Tips at 1 the log gets "tips tip_guard"
    // and the view's answer becomes the next scene; with 0 both stay empty.
    for (const auto& c : std::vector<Case>{
             {"no tip", nullptr, 1, {}, std::nullopt},
             {"a tip, tips on", "tip_guard", 1, {"tips tip_guard"}, "home.scene_home"},
             {"a tip, tips off", "tip_guard", 0, {}, std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        Flow t;
        // The settings are created afresh for each case, and must exist before the value is
        // written into them.
        t.s.gg().GameSettings.emplace(t.s.gg().json, t.s.gg().Localizer);
        t.s.gg().GameSettings->Set("Tips", c.tipsSetting);
        // Null rewards take the path without a result dialog, straight to the tip.
        t.s.rewards = nullptr;
        t.s.tip = c.tip;
        t.fight(true);
        ASSERT_TRUE(t.s.until([&] { return t.s.closed.has_value(); }, 600));
        // The same four calls in the same order for every case: the tip is fetched even when the
        // setting keeps its dialog from showing.
        EXPECT_EQ(t.s.calls,
                  (std::vector<std::string>{"checkOutBattle", "getRewards", "getTips", "closeBattle"}));
        EXPECT_EQ(t.log, c.views);
        EXPECT_EQ(t.s.nextScene, c.next);
        EXPECT_TRUE(t.s.closed->contains("healthPercent"));
    }
}

// ---- the won accessory, the result, the level-up and the unlocks ----

json glove() {
    // One description serves as the reward, the owned accessory, the power comparison and the
    // equipped check. They have to agree, so all of them call this function.
    return {{"id", "rare_gloves"},
            {"variation", "lv3"},
            {"identifier", "rare_gloves"},
            {"rarity", "rare"},
            {"booster", {{"Boxing", 28}, {"Defense", 12}, {"EXP", 2}}}};
}

TEST(PostBattle, AWonAccessoryIsShownAndEquippedOnTheStageBeforeTheResult) {
    Flow t;
    // The fighter's accessory set, as start-up builds it, so that the glove can be put on.
    t.s.f.game->model().accessories().InitAccessoryDatabse(
        profiletest::contentFile("data/characters/serverAccessories.json"),
        profiletest::contentFile("data/characters/baseCharactersServer.json"));
    t.s.rewards = {{"win", true}, {"expForPlayer", 100}, {"accessory", glove()}};
    // The mode books the bundle before it hands it over.
    t.s.player().AddAccessory(glove(), false);
    t.fight(true);
    // This dialog comes first; the result dialog opens only after it is answered.
    ASSERT_TRUE(t.s.until([&] { return t.s.post().youGot != nullptr; }, 600));
    // Kept in a local so that the same dialog is pressed later, whatever the flow does with its
    // own handle.
    auto got = t.s.post().youGot;
    EXPECT_FALSE(t.s.resultDialog());
    // The glove is still flying in when the dialog opens; the picture and the press both wait for
    // its landing.
    ASSERT_TRUE(t.s.until([&] { return got->landed(); }, 120));
    ASSERT_TRUE(t.s.shot("yougot"));
    // The power line names the power now and the higher one the glove gives.
    const auto power = t.s.f.game->game().Player_TestEquipment(glove());
    EXPECT_GT(power.expected, power.current);
    for (const auto value : {power.current, power.expected})
        EXPECT_FALSE(support::findTexts(t.s.display(), std::to_string(value)).empty()) << value;
    EXPECT_FALSE(t.s.resultDialog()) << "the result waits for the accessory";
    // Pressing equip both puts the glove on and lets the flow go on to the result, which is why
    // the next two checks follow one press.
    t.press(*got->equip);
    ASSERT_TRUE(t.untilResult());
    EXPECT_TRUE(t.s.player().IsAccessoryEquipped(glove()));
    t.settle();
    t.pressBottom(*t.s.resultDialog()->box);
    ASSERT_TRUE(t.s.until([&] { return t.s.closed.has_value(); }, 120));
}

TEST(PostBattle, TheLevelUpAndTheUnlockedMoveComeOverTheOpenResultDialog) {
    // This list and the pointer below are captured by reference in the view callbacks, so both
    // stand before the Flow that keeps those callbacks.
    std::vector<std::string> order;
    battletest::SceneOptions o;
    // The callback needs the Flow, but the Flow is built from the options holding the callback.
    // The pointer breaks the circle and is filled right after construction, before any fight can
    // call it.
    Flow* flow = nullptr;
    o.views.isLevelUp = [] { return true; };
    o.views.onLevelUp = [&](std::function<void()> done) {
        // Records where the level-up came, not just that it came: it looks for the result dialog
        // at the moment of the call.
        order.push_back(flow->s.resultDialog() ? "level-up over the result" : "level-up alone");
        done();
    };
    Flow t(o);
    flow = &t;
    auto& tutorial = t.fakeTutorial({"1stFightFinished"});
    // Two queues, filled before the fight. Their entries come out as the kinds "move" and
    // "business", in this order.
    t.s.player().QueueUnlocked(std::string("queueMove"), "flying_knee");
    t.s.player().QueueUnlocked(std::string("queueBusiness"), "gym");
    t.s.rewards = {{"win", true}, {"dollar", 10}};
    t.fight(true);
    // The fired step halts the flow ahead of the result, so waiting for the result dialog here
    // would run into the limit.
    ASSERT_TRUE(t.s.until([&] { return !tutorial.open.empty(); }, 600));
    // Nothing starts under the step's message.
    t.s.frames(30);
    EXPECT_TRUE(order.empty());
    tutorial.close();
    ASSERT_TRUE(t.untilResult());
    t.settle();
    // A single entry also shows that the level-up is not repeated.
    EXPECT_EQ(order, std::vector<std::string>{"level-up over the result"});
    std::vector<std::string> unlocks;
    // The log holds the tutorial steps too, so the unlocks are picked out before their order is
    // compared.
    for (const auto& l : t.log)
        if (l.starts_with("unlocked")) unlocks.push_back(l);
    EXPECT_EQ(unlocks, (std::vector<std::string>{"unlocked move flying_knee", "unlocked business gym"}));
}

TEST(PostBattle, ApprenticesAtTheirMaximumIntroduceTheChampionshipBeforeTheWonAccessory) {
    Flow t;
    auto& tutorial = t.fakeTutorial({"IntroduceChampionship"});
    const auto stats = t.s.player().GetApprenticesFriendsStats();
    // The premise of the test: the introduction belongs to a fighter without room for another
    // apprentice. If the fixture changes, this stops the test with a clear reason.
    ASSERT_EQ(stats.nApprentices, stats.nMaxApprentices) << "the fixture's fighter has room for none";
    t.s.rewards = {{"win", true}, {"accessory", glove()}};
    t.fight(true);
    ASSERT_TRUE(t.s.until([&] { return !tutorial.open.empty(); }, 600));
    EXPECT_FALSE(t.s.post().youGot);
    tutorial.close();
    // No frame runs between closing the message and this check: the continuation itself opens the
    // accessory dialog.
    EXPECT_TRUE(t.s.post().youGot);
}

// ---- the recruit offer ----

TEST(PostBattle, TheRecruitOfferRunsThroughTheCardAndItsDialogsToTheRewards) {
    Flow t;
    // One swing of thinking lasts two seconds, which fits the three-second wait for the success
    // dialog below.
    t.s.gg().gameValues["ThinkingTime"] = {{"Bribe", 1}, {"Convince", 1}};
    t.s.recruit = {{"apprentice",
                    {{"name", "Kenji"},
                     {"fightingSkills", {{"self", {{"Boxing", 40}, {"Karate", 60}}}}},
                     {"team", {{{"id", "pc_kar"}}}}}}};
    t.s.rewards = nullptr;
    t.fight(true);
    ASSERT_TRUE(t.s.until([&] { return t.s.post().recruitBox != nullptr; }, 600));
    t.settle();
    // The rewards are held back while the offer is open; only the check-out has happened.
    EXPECT_EQ(t.s.calls, std::vector<std::string>{"checkOutBattle"});
    t.pressBottom(*t.s.post().recruitBox);
    // The stand-in card: its Bribe button waits out one swing, then the success dialog counts up.
    ASSERT_TRUE(t.s.until([&] { return support::findByName(t.s.display(), "card.Bribe") != nullptr; }, 120));
    t.settle();
    t.s.tapObject(*support::findByName(t.s.display(), "card.Bribe"));
    // A bribe is not rolled for, so the success dialog is certain and the test needs no chosen
    // random outcome.
    ASSERT_TRUE(t.s.until(
        [&] { return support::findByName(t.s.display(), "recruitsuccess.button") != nullptr; }, 60 * 3));
    t.s.frames(60 * 3);  // the white veil
    // The tap comes after the veil has gone, since touches under it are swallowed and would not
    // skip anything.
    t.s.tap({320, 480}); // skips to the end
    auto* button = support::findByName(t.s.display(), "recruitsuccess.button");
    t.s.tapObject(*button);
    EXPECT_EQ(t.s.calls, std::vector<std::string>{"checkOutBattle"})
        << "the card stays until the dialogs end";
    // OK raises "closeOpponentView": the card closes and the rewards flow follows.
    ASSERT_TRUE(t.s.until([&] { return t.s.closed.has_value(); }, 120));
    EXPECT_EQ(t.s.calls,
              (std::vector<std::string>{"checkOutBattle", "getRewards", "getTips", "closeBattle"}));
    const auto roster = t.s.player().GetApprenticesFriendsStats();
    (void)roster;
}

} // namespace

namespace {

// ---- the continue offer ----

TEST(PostBattle, AContinueIsPaidOrBoughtOrDeclined) {
    struct Case {
        const char* name;
        std::int64_t gold;
        std::vector<support::ScriptedShop::Answer> shop;
        bool press; // the Continue button
        bool decline;
        int continues; // counted in the record afterwards
        std::int64_t goldAfter;
    };
    using A = support::ScriptedShop::Answer;
    // With a cost of 10, "paid" goes from 30 to 20. "short, shop left" presses, leaves the shop,
    // finds the offer still open and then declines, so it needs both flags. A goldAfter of -1
    // means the balance is not compared, because it depends on what the purchase brought.
    for (const auto& c : std::vector<Case>{
             {"paid", 30, {}, true, false, 1, 20},
             {"short, then bought", 0, {A::Purchase}, true, false, 1, -1},
             {"short, shop left", 0, {A::Cancel}, true, true, 0, 0},
             {"declined", 30, {}, false, true, 0, 30},
         }) {
        SCOPED_TRACE(c.name);
        Flow t;
        t.s.gg().gameValues["costForQuestContinue"] = 10;
        // UpdateGold(0) reads the balance without changing it, so adding the difference sets it
        // exactly: a fighter with 12 who needs 30 is given 18.
        t.s.player().UpdateGold(c.gold - t.s.player().UpdateGold(0));
        t.s.shop().answers.assign(c.shop.begin(), c.shop.end());
        t.s.rewards = nullptr;
        // The offer needs both a lost fight and a setting that allows it.
        t.fight(false, SceneFixture::setting({{"allowContinue", true}}));
        ASSERT_TRUE(t.s.until([&] { return t.s.post().continueBox != nullptr; }, 600));
        t.settle();
        if (std::string(c.name) == "paid") {
            ASSERT_TRUE(t.s.shot("continue"));
        }
        // One press is enough even when the gold is short: after a purchase the continue goes
        // through by itself.
        if (c.press) t.press(*t.s.post().continueButton);
        t.s.frames(30);
        if (c.decline) {
            ASSERT_TRUE(t.s.post().continueBox);
            t.s.tapObject(*t.s.post().continueBox->closeButton);
            ASSERT_TRUE(t.s.until([&] { return t.s.closed.has_value(); }, 120));
            // The check-out comes only once the offer is turned down.
            EXPECT_EQ(t.s.calls.front(), "checkOutBattle") << "declining is game over";
        } else {
            ASSERT_TRUE(t.s.untilState(BattleState::processFight, 120));
            EXPECT_EQ(t.s.controller().result().continueCount, c.continues);
            // A continue resumes the same match; a rematch raises this number to 2.
            EXPECT_EQ(t.s.controller().result().match, 1);
            // Nothing has been checked out yet, because the fight is not over.
            EXPECT_TRUE(t.s.calls.empty());
        }
        if (c.goldAfter >= 0) {
            EXPECT_EQ(t.s.player().UpdateGold(0), c.goldAfter);
        }
        if (!c.shop.empty()) {
            EXPECT_EQ(t.s.shop().calls.front(), "Open_GoldBarShop");
        }
    }
}

// ---- the result dialog's ways out ----

TEST(PostBattle, RematchAnswersAndTheMessageIsPostedOnce) {
    Flow t;
    t.s.rewards = {{"win", true}, {"dollar", 50}, {"rematch", true}};
    t.s.sent = true;
    // Used up one per rematch request, so the order of the presses below is tied to this list.
    t.s.rematchAnswers = {"not_enough_battlepoint", "server_busy", "ok"};
    t.fight(true, SceneFixture::setting(), "SF");
    ASSERT_TRUE(t.untilResult());
    t.settle();
    // A plain pointer is enough: the dialog stays open through both refusals and still lies under
    // the message-sent dialog later.
    auto* dialog = t.s.resultDialog();
    ASSERT_TRUE(dialog->messageBox);
    ASSERT_EQ(dialog->buttons.size(), 1u);
    // Short of battle points: the out-of-battle-points dialog, whose end retries the press.
    t.s.shop().answers = {support::ScriptedShop::Answer::Purchase};
    t.press(*dialog->buttons[0]);
    EXPECT_EQ(t.s.shop().calls, std::vector<std::string>{"Open_SpiritDrinkBar"});
    t.s.frames(5);
    // The retry met another refusal: the alert "Battle", and the dialog stays.
    ASSERT_TRUE(t.s.f.game->platform().nativeUi().openAlert());
    EXPECT_EQ(t.s.f.game->platform().nativeUi().openAlert()->title, "Battle");
    EXPECT_EQ(t.s.f.game->platform().nativeUi().openAlert()->message, "server_busy");
    t.s.f.game->platform().nativeUi().answerAlert(0);
    ASSERT_TRUE(t.s.resultDialog());
    // Accepted: two quick presses check in one rematch; the message-sent dialog comes before the fight.
    t.press(*dialog->buttons[0]);
    // The second press lands while the first is already accepted, and must not make a fourth
    // request.
    t.press(*dialog->buttons[0]);
    int rematches = 0, sends = 0;
    for (const auto& c : t.s.calls)
        rematches += c == "rematch", sends += c == "sendMessage";
    // One request for the first press, one for the retry after the purchase, one for the accepted
    // press.
    EXPECT_EQ(rematches, 3);
    EXPECT_EQ(sends, 1) << "the message goes to the opponent's feed once";
    ASSERT_TRUE(t.s.until([&] { return !support::findTexts(t.s.display(), "sent").empty(); }, 120));
    // The new fight waits for the message-sent dialog to be closed.
    EXPECT_EQ(t.s.controller().state(), BattleState::processGameOver);
    t.s.frames(20);
    ASSERT_TRUE(t.s.shot("messagesent"));
    const auto sent = dialog->sentBox.lock();
    ASSERT_TRUE(sent);
    t.s.tapObject(*sent->closeButton);
    ASSERT_TRUE(t.s.untilState(BattleState::processFight, 120));
    EXPECT_EQ(t.s.controller().result().match, 2);
}

// The app may end on the message-sent dialog: the result dialog and both boxes go with it.
TEST(PostBattle, TheAppEndingOnTheMessageSentDialogLeavesNothingBehind) {
    // Both handles live outside the block and are weak, so they can tell after the Flow has gone
    // whether anything was left, without keeping it alive themselves.
    std::weak_ptr<battle::resultscreen::ResultDialog> result;
    std::weak_ptr<lib::ModalDialogBox> sent;
    {
        Flow t;
        t.s.rewards = {{"win", true}, {"dollar", 50}};
        t.s.sent = true;
        t.fight(true, SceneFixture::setting(), "SF");
        ASSERT_TRUE(t.untilResult());
        t.settle();
        auto* dialog = t.s.resultDialog();
        ASSERT_TRUE(dialog->messageBox);
        result = dialog->weak_from_this();
        t.pressBottom(*dialog->box);
        ASSERT_TRUE(t.s.until(
            [&] {
                // Locked only for the length of one check; a shared handle kept by the test would
                // hide a leak.
                const auto r = result.lock();
                return r && !r->sentBox.expired();
            },
            120));
        sent = result.lock()->sentBox;
        t.s.frames(20);
        EXPECT_TRUE(t.s.shot("messagesent_end"));
    }
    EXPECT_TRUE(result.expired());
    EXPECT_TRUE(sent.expired());
}

TEST(PostBattle, RivalAnswers) {
    Flow t;
    t.s.rewards = {{"win", true}, {"enrival", {{"uid", "rival_7"}, {"name", "Goro"}}}};
    // Makes room for rivals before the reward offers one.
    t.s.player()._SetMember({{"maxRivals", 5}});
    t.fight(true);
    ASSERT_TRUE(t.untilResult());
    t.settle();
    auto* dialog = t.s.resultDialog();
    ASSERT_EQ(dialog->buttons.size(), 1u);
    auto rival = dialog->buttons[0];
    t.press(*rival);
    t.s.frames(20);
    EXPECT_FALSE(support::findTexts(t.s.display(), "Goro").empty()) << "the answer names the rival";
    // The same fighter again (the button may be off, so straight on): already a rival, or still no room.
    const bool added =
        t.s.player().GetPlayerStats(std::string("rivals")).dump().find("rival_7") != std::string::npos;
    // Called directly rather than tapped, so the second answer is reached even if the button no
    // longer takes touches.
    dialog->pressRival(*rival);
    t.s.frames(20);
    // Which refusal appears depends on whether the first press really added the rival, so the
    // expected text is chosen from the player's record.
    EXPECT_FALSE(support::findTexts(t.s.display(), added ? "Goro is already your rival." : "no room for Goro")
                     .empty());
    EXPECT_TRUE(t.s.resultDialog()) << "a rival answer leaves the dialog open";
}

TEST(PostBattle, ViewApprenticeLeavesForTheFriendsScene) {
    Flow t;
    t.s.rewards = {{"win", true},
                   {"apprentice", {{"name", "Kenji"}, {"fightingSkills", {{"self", {{"Boxing", 40}}}}}}}};
    t.fight(true);
    ASSERT_TRUE(t.untilResult());
    t.settle();
    // Without a rematch or a rival in the bundle, the first button is the one for the apprentice.
    t.press(*t.s.resultDialog()->buttons.at(0));
    ASSERT_TRUE(t.s.until([&] { return t.s.closed.has_value(); }, 120));
    EXPECT_EQ(t.s.nextScene, "friend.scene_friends");
}

TEST(PostBattleScreens, AFullResultDialog) {
    Flow t;
    // Fills as many sections as one bundle can, to show the rows and buttons together in a single
    // picture.
    t.s.rewards = {{"win", true},
                   {"expForPlayer", 1250},
                   {"expMultipliedBy", 2},
                   {"rageFinishBonus", 100},
                   {"dollar", 3400},
                   {"fightMoney", 500},
                   {"gold", 1},
                   {"rageDrink", 2},
                   {"boost", {{"Stamina", 3}}},
                   {"rematch", true},
                   {"enrival", {{"uid", "r"}, {"name", "Goro"}}}};
    t.fight(true, SceneFixture::setting(), "SF");
    ASSERT_TRUE(t.untilResult());
    t.settle();
    ASSERT_TRUE(t.s.shot("result"));
    EXPECT_TRUE(!support::findTexts(t.s.display(), "Earned EXP").empty());
    EXPECT_TRUE(!support::findTexts(t.s.display(), "Rematch").empty());
}

// The App goes while the result dialog stands open, its message picker over it: the dialog, its list of
// rows and the picker's list go with it, held by nothing that outlives the App.
TEST(PostBattleScreens, AnAppEndedUnderAnOpenResultDialogLetsTheDialogAndItsListsGo) {
    Flow t;
    t.s.rewards = {{"win", true}, {"expForPlayer", 1250}, {"dollar", 3400}, {"rematch", true}};
    t.fight(true, SceneFixture::setting(), "SF");
    ASSERT_TRUE(t.untilResult());
    t.settle();
    ASSERT_TRUE(t.s.shot("result_open_at_exit"));
    std::weak_ptr<battle::resultscreen::ResultDialog> dialog = t.s.post().resultDialog;
    // Has to be read before the picker opens: the current target is the list opened last, and the
    // picker's list takes that place.
    std::weak_ptr<lib::ListView> rows = lib::tableView2::currentTarget2(t.s.gg());
    ASSERT_FALSE(rows.expired());
    auto* dialogNow = t.s.resultDialog();
    ASSERT_TRUE(dialogNow && dialogNow->messageBox && dialogNow->messageBox->picture);
    t.press(*dialogNow->messageBox->picture);
    t.settle();
    std::weak_ptr<lib::ListView> picker = lib::tableView2::currentTarget2(t.s.gg());
    ASSERT_FALSE(picker.expired());
    EXPECT_NE(picker.lock(), rows.lock()) << "the picker's own list";
    // Only the App ends here; the fixture around it lives on, so the checks below also notice a
    // handle kept outside the App.
    t.s.f.game.reset();
    EXPECT_TRUE(dialog.expired());
    EXPECT_TRUE(rows.expired());
    EXPECT_TRUE(picker.expired());
}

} // namespace
