// The battle scene's HUD, its battle bar and the two drink flows.

#include "battle/scene_battle4.h"
#include "game/jsonfields.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"

namespace battle {

namespace jf = game::jsonfields;
using platform::ReferencePoint;

namespace {
// The HP bars' top edge.
constexpr double kHpBarTop = 20;
} // namespace

// Runs from createScene before the controller exists, so it takes the fight's type from the
// matchmaking data. The group is left unparented and hidden; the scene inserts it, and showHud
// reveals it.
void SceneHud::build() {
    auto& s = scene_;
    auto& gg = s.gg;
    auto& d = gg.engine.display();
    const double W = s.W(), mx = s.mx();
    auto& model = *s.battleModel_;
    group = d.newGroup();
    group->setVisible(false);

    // The count is asked of the model each time, so it follows purchases and use. A stat that is
    // missing or no integer counts as 0.
    inventory = std::make_unique<Inventory>(gg, [&model](const std::string& drink) {
        return jf::toInteger(model.Player_GetPlayerStats(drink)).value_or(0);
    });
    group->insert(inventory->group);
    // Its top left corner, its backing strip included, 20 in from the screen's edge, shrunk into the room
    // above the HP bars, which would cover its lower part.
    const platform::Bounds strip = inventory->group->localBox();
    // Only ever shrinks: a strip 40 high gets 20 / 40 = 0.5, while one 16 high keeps 1.
    const double fit = strip.height() > kHpBarTop ? kHpBarTop / strip.height() : 1;
    inventory->group->setScale(fit);
    // Subtracting the scaled minimum puts the visible corner in place, not the group's origin.
    // With xMin -10, a scale of 0.5 and a band of 40, x is -40 + 20 + 5 = -15, so the left edge
    // lies at -20.
    inventory->group->setPosition(-mx + 20 - strip.xMin * fit, -strip.yMin * fit);

    playerBar = std::make_unique<HpBarWidget>(gg, true);
    // Makes the HP bars 280 wide: a width of 560 gives 0.5. The HP bars take it horizontally only
    // and keep their height, while the rage bar is scaled both ways.
    const double k = 280 / playerBar->width();
    rageBar = std::make_unique<RageBar>(gg, [&model] { return model.Player_GetRageMeter(); });
    group->insert(rageBar->group);
    rageBar->group->setScale(k);
    rageBar->group->setPosition(-mx + 20, 70);
    if (jf::text(gg.matchmaking, "type") == "Tutorial") rageBar->group->setVisible(false);
    group->insert(playerBar->group);
    playerBar->group->setXScale(k);
    playerBar->group->setPosition(-mx + 20, kHpBarTop);

    opponentBar = std::make_unique<HpBarWidget>(gg, false);
    group->insert(opponentBar->group);
    opponentBar->group->setXScale(k);
    // Mirrors the player's bar. With a content width of 640, a band of 40 and a scaled width of
    // 280, x is 380 and the right edge 660, 20 in from the screen's edge.
    opponentBar->group->setPosition(W + mx - 20 - opponentBar->width() * k, kHpBarTop);

    // The actions look the controller up at the press, because it is created only after this bar.
    bar = std::make_unique<BattleBar>(gg, BattleSetting::fromJson(*gg.battleSetting),
                                      BattleBar::Actions{.rage = [this] { pressRage(); },
                                                         .stamina = [this] { pressStamina(); },
                                                         .skip = [this] { scene_.controller_->skip(); },
                                                         .putArrow =
                                                             [&gg](platform::DisplayObject& target) {
                                                                 if (gg.Tutorial)
                                                                     gg.Tutorial->putArrow(target);
                                                             }});
}

void SceneHud::update(double dtMs) {
    rageBar->Update(dtMs);
    playerBar->pulse(dtMs);
    inventory->update();
    opponentBar->pulse(dtMs);
    bar->update();
}

void SceneHud::showHud() {
    group->setVisible(true);
}

void SceneHud::showHeader(bool) {
    // The header across screens is not built yet: there is nothing to hide or show.
}

void SceneHud::updateBonus(const BattleResult& result) {
    // There is no display before the first reset or after exit; updates are then ignored.
    if (bonus) bonus->update(result);
}

void SceneHud::resetBonusDisplay() {
    auto& s = scene_;
    // Any earlier display is replaced. The type comes from the controller once there is one, and
    // from the matchmaking data before that.
    bonus = std::make_unique<BonusDisplay>(s.gg, s.view(), platform::Point{s.W() + s.mx(), bar->top()},
                                           s.controller_ ? s.controller_->setup().type == "LG"
                                                         : jf::text(s.gg.matchmaking, "type") == "LG");
}

void SceneHud::exit() {
    bonus.reset();
    // The callbacks that would clear these flags die with the lifetime exitScene has just
    // replaced. Left set, they would block the drink buttons in a later stay.
    rageFlow_ = staminaFlow_ = false;
}

void SceneHud::sleepBars() {
    auto& c = *scene_.controller_;
    c.setPaused(true);
    c.playerBar().sleep();
    c.opponentBar().sleep();
}

void SceneHud::wakeBars() {
    auto& c = *scene_.controller_;
    // The fight stays paused until the player's bar calls back; the opponent's bar gets no
    // callback. If the scene is left meanwhile, the guard keeps the pause from being lifted.
    c.playerBar().wakeup(scene_.guard([&c] { c.setPaused(false); }));
    c.opponentBar().wakeup();
}

// ---- the rage drink ----

void SceneHud::pressRage() {
    // A press while the last one's flow runs would spend a second drink on one fill.
    if (rageFlow_ || !scene_.controller_) return;
    // If the lesson holds, the fight is paused and the tutorial runs the step later; otherwise the
    // step runs at once. The flag passed tells the step which case it is in, so that it knows
    // whether a pause has to be undone.
    auto& s = scene_;
    s.tutorial_->removeArrow();
    auto next = s.guard([this] { rageDrinkStep(true); });
    if (s.tutorial_->is("1stRageButtonUsed", next))
        s.controller_->setPaused(true);
    else
        rageDrinkStep(false);
    bar->update();
}

void SceneHud::rageDrinkStep(bool pausedByLesson) {
    auto& s = scene_;
    auto& c = *s.controller_;
    auto& model = *s.battleModel_;
    // Nothing is spent on a full meter, when the controller forbids the drink, or without a shop.
    // The pause is lifted only if this flow had set it.
    if (model.Player_getRagePercent() >= 100 || !c.rageDrinkAllowed() || !s.gg.shop) {
        if (pausedByLesson) c.setPaused(false);
        return;
    }
    auto& shop = *s.gg.shop;
    const auto stock = jf::toInteger(model.Player_GetPlayerStats("RageDrink")).value_or(0);
    // Set before the shop is called and cleared in its callbacks, so further presses are ignored
    // in between.
    rageFlow_ = true;
    bool started = false;
    if (stock > 0) {
        bar->disableRageButton();
        started = shop.Use_RageDrink(s.guard([this] {
            rageFlow_ = false;
            wakeBars();
        }));
        // Counted only when the shop accepted the use, so a refused drink doesn't enter the
        // result.
        if (started) ++c.result().rageDrink;
    }
    // Reached with no stock and also when the use was refused. After a purchase the step runs
    // again with true, since sleepBars has paused the fight by then; closing the shop without one
    // just wakes the bars.
    if (!started)
        shop.Open_RageDrinkShop(s.guard([this] {
            rageFlow_ = false;
            rageDrinkStep(true);
        }),
                                s.guard([this] {
                                    rageFlow_ = false;
                                    wakeBars();
                                }));
    sleepBars();
}

// ---- the stamina drink ----

void SceneHud::pressStamina() {
    if (staminaFlow_ || !scene_.controller_) return;
    auto& s = scene_;
    auto& c = *s.controller_;
    // Taken once at the press and passed on to the later steps, which don't read the bar again.
    const std::int64_t percent = c.playerBar().getHPPercent();
    if (percent >= 100) return;
    auto& tutorial = *s.tutorial_;
    const bool first = c.lowHealthLesson("1stHPLessThanHalf"),
               second = c.lowHealthLesson("2ndHPLessThanHalf");
    const std::string type = c.setup().type;
    // If only the second lesson holds, "SF" and "News" enable the button and other types disable
    // it. If the first holds, it is disabled for all.
    const bool off = type == "SF" || type == "News" ? first : first || second;
    off ? bar->disableStaminaButton() : bar->enableStaminaButton();
    tutorial.removeArrow();
    auto next = s.guard([this, percent] {
        staminaDrinkStep(percent);
        scene_.tutorial_->removeArrow();
    });
    if (tutorial.is("1stStaminaButtonUsed", next))
        c.setPaused(true);
    else
        staminaDrinkStep(percent);
    bar->update();
}

void SceneHud::staminaDrinkStep(std::int64_t percent) {
    auto& s = scene_;
    // The percentage is the one from the press, so the retry after a purchase passes this check
    // just as the first run did.
    if (percent >= 100 || !s.gg.shop) return;
    auto& c = *s.controller_;
    auto& shop = *s.gg.shop;
    const auto stock = jf::toInteger(s.battleModel_->Player_GetPlayerStats("HPDrink")).value_or(0);
    staminaFlow_ = true;
    bool started = false;
    if (stock > 0) {
        started = shop.Use_HPDrink(s.guard([this] {
            auto& bar = scene_.controller_->playerBar();
            // The health is restored before the bars wake, so draining resumes from the refilled
            // bar.
            bar.recover(bar.MaxHP());
            staminaFlow_ = false;
            wakeBars();
        }));
        if (started) ++c.result().hpDrink;
    }
    // As with the rage drink, an empty stock or a refused use leads to the shop, and a purchase
    // starts the step over, now with a drink to use.
    if (!started)
        shop.Open_HPDrinkShop(s.guard([this, percent] {
            staminaFlow_ = false;
            staminaDrinkStep(percent);
        }),
                              s.guard([this] {
                                  staminaFlow_ = false;
                                  wakeBars();
                              }));
    sleepBars();
}

} // namespace battle
