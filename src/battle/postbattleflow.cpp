/*
 * Runs the steps after a knock-out as a chain of dialogs in which closing one starts the next. A
 * recruit offer leads through the opponent's card into the rewards flow, which shows won
 * accessories one by one, then the result dialog, then the level-up and the unlock pop-ups. The
 * steps share the member pointers to the dialogs, the stored rewards and the accessory queue.
 * Callbacks that carry the flow on go through guard_, so they do nothing once the scene is left,
 * and attach() has to supply the controller before any step that uses it.
 */
#include "battle/postbattleflow.h"

#include "battle/battlecontroller.h"
#include "battle/recruitfail.h"
#include "battle/recruitsuccess.h"
#include "battle/resultscreen.h"
#include "battle/thinking.h"
#include "battle/yougot.h"
#include "game/game.h"
#include "game/jsonfields.h"
#include "lib/gameglobal.h"
#include "lib/markuptext.h"
#include "lib/notificationdialog.h"
#include "lib/shopdialogs.h"

namespace battle {

namespace jf = game::jsonfields;
using nlohmann::json;
using platform::ReferencePoint;

namespace {

// A title and a markup text, centred on a common axis, for the dialogs of this flow.
std::shared_ptr<platform::Group> titled(lib::GameGlobal& gg, const std::string& title, double titleSize,
                                        const std::string& text, double width, double& y) {
    auto& d = gg.engine.display();
    // Everything is centred on x = 0, so callers place their buttons around that axis. On return y
    // is the first free height below the text, with a gap of 10.
    auto content = d.newGroup();
    auto t = d.newText(content.get(), {.text = gg.Localizer.localize(title), .fontSize = titleSize});
    // Shrinks a title that is too wide and never enlarges one: 600 wide with a limit of 480 gives
    // scale 0.8.
    if (const double w = t->localBox().width(); w > width) t->setScale(width / w);
    lib::placeBox(*t, ReferencePoint::TopCenter, 0, 0);
    y = lib::shownBox(*t).height() + 10;
    // Without a markup text, y stays just below the title.
    if (auto m = lib::MarkupText::New(gg, gg.Localizer.localize(text), {.width = width, .fontSize = 30})) {
        content->insert(m->group);
        lib::placeBox(*m->group, ReferencePoint::TopCenter, 0, y);
        y += lib::shownBox(*m->group).height() + 10;
    }
    return content;
}

// Takes text that is already localized, unlike titled, which looks its keys up itself.
void notice(lib::GameGlobal& gg, const std::string& text, std::function<void()> onClosed) {
    auto t = gg.engine.display().newText(
        nullptr, {.text = text, .width = 480, .fontSize = 30, .align = platform::TextAlign::Center});
    lib::notificationdialog::open(gg, t, std::move(onClosed));
}

// Yields 0 when the table or the entry is missing, which the recruit card takes as "decide without
// the thinking dialog".
int swings(lib::GameGlobal& gg, const char* kind) {
    const json* t = jf::find(gg.gameValues, "ThinkingTime");
    return t ? static_cast<int>(jf::integerOr(*t, kind, 0)) : 0;
}

} // namespace

PostBattleViews standInViews(lib::GameGlobal& gg, game::Game& game) {
    PostBattleViews v;
    v.openOpponentCard = [&gg, &game](const json& opponent, const json& offer,
                                      PostBattleViews::Done onClosed) {
        double y = 0;
        auto content = titled(gg, jf::text(opponent, "name").value_or("PossibleApprentice"), 40,
                              "RecruitChance", 480, y);
        auto info = json{{"apprentice", jf::member(offer, "apprentice")}};
        // These handlers run long after openOpponentCard has returned, so they hold their own
        // copies of the opponent and the offer data instead of the references passed in.
        auto succeed = [&gg, &game, opponent, info] { recruitsuccess::open(gg, game, opponent, info); };
        auto fail = [&gg, opponent] { recruitfail::openRecruitFail(gg, opponent); };
        auto attempt = [&gg, &game, offer, succeed, fail](bool bribe) {
            const int n = swings(gg, bribe ? "Bribe" : "Convince");
            const json ticket = jf::member(offer, "ticketId");
            // With no swings to play the outcome is settled at once: a bribe succeeds, while
            // convincing asks the game with the offer's ticket.
            if (n <= 0) {
                if (bribe || game.Matchmaking_ConvinceOpponent(ticket)) return succeed();
                return fail();
            }
            // A bribe passes an empty failure callback, as it has no failure dialog to lead to.
            thinking::open(gg, game, ticket, n, succeed, bribe ? std::function<void()>{} : fail);
        };
        // The centres fall at -150 and 150, which leaves a gap of 20 between the two buttons of
        // width 280.
        double x = -150;
        for (const auto& [label, isBribe] : {std::pair{"Convince", false}, std::pair{"Bribe", true}}) {
            const bool bribe = isBribe;
            auto b =
                lib::newGameButton(gg, gg.Localizer.localize(label),
                                   [attempt, bribe](lib::GameButton&) { attempt(bribe); }, {.width = 280});
            content->insert(b->group);
            b->group->setName(std::string("card.") + label);
            b->group->setPosition(x, y + b->buttonHeight() / 2 + 10);
            x += 300;
        }
        lib::ModalDialogBoxOptions o;
        // The recruit failure dialog dispatches this event from its button, and that is how the
        // card goes away after an attempt.
        o.eventToClose = "closeOpponentView";
        // Shared between all copies of the close handler and emptied by the first call, so the
        // continuation runs at most once. A second run would start the rewards flow twice.
        auto done = std::make_shared<PostBattleViews::Done>(std::move(onClosed));
        o.onClosed = [done] {
            if (*done) std::exchange(*done, {})();
        };
        lib::newModalDialogBox(gg, content, std::move(o));
    };
    v.openTips = [&gg](const std::string& tip, std::function<void(std::optional<std::string>)> onClosed) {
        // A notice offers no choice of scene, so the answer is none and the battle closes without
        // one.
        notice(gg, gg.Localizer.localize(tip), [onClosed] { onClosed(std::nullopt); });
    };
    v.openRewards = [&gg](const std::string& title, const json& bundle, PostBattleViews::Done onClosed) {
        std::string text = gg.Localizer.localize(title);
        // Adds one line for each entry, the localized key followed by the value as JSON text: an
        // entry "Gold" of 50 ends in " 50", and a string value keeps its quotes.
        for (const auto& [key, value] : bundle.items())
            text += "\n" + gg.Localizer.localize(key) + " " + value.dump();
        notice(gg, text, std::move(onClosed));
    };
    v.openUnlocked = [&gg](std::string_view kind, const std::string& item, PostBattleViews::Done onClosed) {
        notice(gg, gg.Localizer.localize(std::string(kind) + "unlocked") + "\n" + gg.Localizer.localize(item),
               std::move(onClosed));
    };
    v.isLevelUp = [] { return false; };
    // Calls straight on, so that the flow would still reach the unlocks if this were used.
    v.onLevelUp = [](PostBattleViews::Done onDone) { onDone(); };
    return v;
}

// The game objects are held by reference and must outlive this one. controller_ stays null until
// attach() is called.
ScenePostBattle::ScenePostBattle(lib::GameGlobal& gg, game::Game& game, BattleMode& mode, Tutorial& tutorial,
                                 PostBattleViews views, EquipOnStage equipOnStage, Guard guard)
    : gg_(gg), game_(game), mode_(mode), tutorial_(tutorial), views_(std::move(views)),
      equipOnStage_(std::move(equipOnStage)), guard_(std::move(guard)) {}

ScenePostBattle::~ScenePostBattle() = default;

// ---- the continue offer ----

void ScenePostBattle::offerContinue() {
    double y = 0;
    auto content = titled(gg_, "Continue", 40, "Continue Description", 400, y);
    const double price = jf::numberOr(gg_.gameValues, "costForQuestContinue", 0);
    const auto gold = gg_.UiInfo.icon("Gold").value_or("");
    continueButton = lib::newGameButton(gg_, gg_.Localizer.localize("Continue"),
                                        [this](lib::GameButton&) { payContinue(); },
                                        {.width = 280, .cost = lib::CostList{{gold, price}}});
    content->insert(continueButton->group);
    continueButton->group->setPosition(0, y + continueButton->buttonHeight() / 2 + 10);
    lib::ModalDialogBoxOptions o;
    // Disables the button as the box starts to close, so that no payment can begin for a dialog on
    // its way out.
    o.closing = [this] {
        if (continueButton) continueButton->disable();
    };
    // Any other close declines.
    continueBox = lib::newModalDialogBox(gg_, content, std::move(o), guard_([this] {
                                             // The pointer is dropped before the controller goes
                                             // on, so a late payContinue() finds no box and
                                             // returns.
                                             continueBox.reset();
                                             controller_->declineContinue();
                                         }));
}

void ScenePostBattle::payContinue() {
    // Reached from the button and again from the shop, and by then the box may be closed or
    // closing. Taking gold in that state would charge for a fight that can't go on.
    if (!continueBox || continueBox->isAlreadyBeingClosed) return;
    gg_.audio.Play("decide");
    const auto price = jf::integerOr(gg_.gameValues, "costForQuestContinue", 0);
    const auto balance = game_.UpdateGold(-price, std::string("quest_continue"));
    // A negative result is the shortfall. With a price of 30 and 10 gold it is -20, so the shop
    // opens for 20, and its callback tries the whole price again.
    if (balance < 0) {
        // Nothing was taken: the shop for what is missing, then the same payment again.
        gg_.shop->Open_GoldBarShop(-balance, guard_([this] { payContinue(); }), {});
        return;
    }
    continueButton->disable();
    // From here the gold is spent, so the closing callback continues the fight instead of
    // declining it.
    continueBox->closeSelf(guard_([this] {
        continueBox.reset();
        controller_->continueFight();
    }));
}

void ScenePostBattle::exit() {
    // Without their actions: the continue box's own close would decline a fight that is gone.
    for (auto* box : {&continueBox, &recruitBox}) {
        // A box already closing is left to finish, yet its pointer is dropped all the same.
        if (*box && !(*box)->isAlreadyBeingClosed) (*box)->closeSelf();
        box->reset();
    }
    if (resultDialog && resultDialog->box && !resultDialog->box->isAlreadyBeingClosed)
        resultDialog->box->closeSelf();
}

// ---- the recruit offer ----

void ScenePostBattle::recruitOffer(const json& offer) {
    const double W = gg_.engine.display().contentWidth();
    double y = 0;
    auto content = titled(gg_, "Recruit?", 60, "RecruitChance", 0.8 * W, y);
    const auto stats = game_.Player_GetApprenticesFriendsStats();
    auto line =
        gg_.engine.display().newText(content.get(), {.text = gg_.Localizer.localize("Apprentice") + " " +
                                                             std::to_string(stats.nApprentices) + "/" +
                                                             std::to_string(stats.nMaxApprentices),
                                                     .fontSize = 30});
    lib::placeBox(*line, ReferencePoint::TopCenter, 0, y);
    lib::ModalDialogBoxOptions o;
    // Without a cancel button, the OK button below is what carries the flow on to the card.
    o.bDisableCancelButton = true;
    o.buttomButtons.push_back({.icon = "data/ui/ok.png", .onSelected = [this, offer](lib::GameButton&) {
                                   // A second tap while the box closes would otherwise open the
                                   // card twice.
                                   if (!recruitBox || recruitBox->isAlreadyBeingClosed) return;
                                   recruitBox->closeSelf(guard_([this, offer] {
                                       recruitBox.reset();
                                       // Opens once the recruit box has closed. The rewards flow
                                       // follows the card's closing, whether or not the opponent
                                       // was recruited.
                                       views_.openOpponentCard(gg_.opponent, offer,
                                                               guard_([this] { rewardsFlow(); }));
                                   }));
                               }});
    recruitBox = lib::newModalDialogBox(gg_, content, std::move(o));
}

// ---- the rewards ----

json ScenePostBattle::baseId() {
    // The id of the first team member, or a null JSON value when the team is empty or not an
    // array.
    const json team = game_.Player_GetPlayerStats(std::string("team"));
    return team.is_array() && !team.empty() ? jf::member(team[0], "id") : json();
}

std::function<void(std::optional<std::string>)> ScenePostBattle::closeWithScene() {
    // Guarded now, so that an answer after the scene has gone closes nothing.
    auto next = std::make_shared<std::optional<std::string>>();
    // guard_ wraps functions without arguments, so the chosen scene travels through the shared
    // next. It has to be written before close() runs, since closeBattle reads it there.
    auto close = guard_([this, next] { controller_->closeBattle(*next); });
    return [next, close](std::optional<std::string> scene) {
        *next = std::move(scene);
        close();
    };
}

void ScenePostBattle::rewardsFlow() {
    auto& result = controller_->result();
    rewards_ = mode_.getRewards(result);
    // No rewards means no accessories and no result dialog. A tip is shown if the mode has one and
    // the "Tips" setting is 1, and otherwise the battle closes at once.
    if (rewards_.is_null()) {
        const auto tip = mode_.getTips(result);
        if (tip && gg_.GameSettings && gg_.GameSettings->Get("Tips") == 1)
            return views_.openTips(*tip, closeWithScene());
        return controller_->closeBattle();
    }
    accessories_.clear();
    if (const json* a = jf::find(rewards_, "accessory"); a && a->is_object()) accessories_.push_back(*a);
    const auto stats = game_.Player_GetApprenticesFriendsStats();
    // The tutorial is asked just when the apprentice places are full. If it answers true it holds
    // the callback that resumes at queueStep(), so going on here as well would run the queue
    // twice.
    if (stats.nApprentices == stats.nMaxApprentices &&
        tutorial_.is("IntroduceChampionship", guard_([this] { queueStep(); })))
        return;
    queueStep();
}

// Shows one accessory and names itself as the closing callback. With one in the queue, the first
// call opens the dialog and the second finds the queue empty and moves on to the result.
void ScenePostBattle::queueStep() {
    if (accessories_.empty()) return resultStep();
    // A copy, because pop_front() destroys the element that front() refers to, and the equip
    // handler needs it later.
    const json accessory = accessories_.front();
    accessories_.pop_front();
    youGot =
        yougot::open(gg_, game_, baseId(), accessory, guard_([this] { queueStep(); }), [this, accessory] {
            // Equipping changes the game's state first and then the picture on the stage, if a
            // handler for it was given.
            game_.Player_EquipAccessory(accessory);
            if (equipOnStage_) equipOnStage_(accessory);
        });
}

void ScenePostBattle::resultStep() {
    youGot.reset();
    // The same rule as in rewardsFlow(): on true the tutorial opens the result through the
    // callback, on false it is opened here.
    if (!tutorial_.is("1stFightFinished", guard_([this] { openResult(); }))) openResult();
}

void ScenePostBattle::openResult() {
    const json team = game_.Player_GetPlayerStats(std::string("team"));
    const json opponentTeam = jf::member(gg_.opponent, "team");
    // Each side is represented by its first team member, or by a null value when its team is empty
    // or missing.
    resultscreen::RowContext context{game_, team.is_array() && !team.empty() ? team[0] : json(),
                                     opponentTeam.is_array() && !opponentTeam.empty() ? opponentTeam[0]
                                                                                      : json()};
    auto guarded = [this](auto f) { return guard_(std::move(f)); };
    resultscreen::ResultActions a;
    // The message is stored in the controller's result first, because the mode reads it from there
    // when sending.
    a.sendMessage = [this](const std::string& message) {
        controller_->result().message = message;
        return mode_.sendMessage(controller_->result());
    };
    a.rematch = [this] { return mode_.rematch(controller_->result()); };
    // Guarded like closeBattle below, since these two drive the controller and may be answered
    // after the scene is gone.
    a.rematchAccepted = guarded([this] { controller_->rematch(); });
    a.getTips = [this] { return mode_.getTips(controller_->result()); };
    a.openTips = views_.openTips;
    a.closeBattle = closeWithScene();
    a.showGift = [this](const json& bundle, std::function<void()> onClosed) {
        // The game handles the gift before the box shows it, so the outcome does not depend on how
        // the box is closed.
        game_.Player_TutorialGivingAway(bundle);
        views_.openRewards("You Got", bundle, std::move(onClosed));
    };
    a.tutorial = [this](std::string_view step, std::function<void()> then) {
        return tutorial_.is(step, std::move(then));
    };
    // Kept in the member before it opens, because exit() reaches the dialog through this pointer.
    resultDialog = std::make_shared<resultscreen::ResultDialog>(
        gg_, std::move(context), rewards_, jf::text(gg_.matchmaking, "type").value_or(""), std::move(a));
    // The level-up and the unlocks open over the result dialog, once it stands.
    resultDialog->open(guard_([this] { levelUpThenUnlocks(); }));
}

void ScenePostBattle::levelUpThenUnlocks() {
    // An empty isLevelUp counts as no level-up. Otherwise the effect must call its callback, or
    // the unlocks never appear.
    if (views_.isLevelUp && views_.isLevelUp()) return views_.onLevelUp(guard_([this] { unlockChain(); }));
    unlockChain();
}

// Opens the first waiting item and returns; closing its pop-up calls this again from the first
// queue. Two moves and one mode give three pop-ups, moves first, and the fourth call finds nothing
// and ends the chain.
void ScenePostBattle::unlockChain() {
    using Dequeue = std::optional<std::string> (game::Game::*)();
    // The order here is the order of the pop-ups, and the names must match the kinds that the
    // openUnlocked view knows.
    static const std::array<std::pair<const char*, Dequeue>, 5> kQueues{{
        {"move", &game::Game::Player_DequeueUnlockedMove<>},
        {"training", &game::Game::Player_DequeueUnlockedTraining<>},
        {"business", &game::Game::Player_DequeueUnlockedBusiness<>},
        {"mode", &game::Game::Player_DequeueUnlockedMode<>},
        {"submode", &game::Game::Player_DequeueUnlockedSubMode<>},
    }};
    for (const auto& [kind, dequeue] : kQueues)
        if (auto item = (game_.*dequeue)())
            return views_.openUnlocked(kind, *item, guard_([this] { unlockChain(); }));
}

void ScenePostBattle::showRewards(const std::string& title, const json& bundle,
                                  std::function<void()> onDone) {
    views_.openRewards(title, bundle, std::move(onDone));
}

} // namespace battle
