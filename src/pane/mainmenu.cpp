/*
 * Ties the header, the banner, the phone's keys and the pop-ups to the engine and the model. The
 * constructor puts header and banner into the shared context and subscribes to the frame event; on
 * a frame, refresh pulls one snapshot of the player's figures and pushes it into the header, then
 * updateOverlay writes the clock and the frame rate. Both return early while what they draw is
 * hidden. SetHeaderMode shows or hides header and banner together, and the destructor takes back
 * what was put into the context. menuChecksOf stands apart: it bundles closures over context and
 * model.
 */
#include "pane/mainmenu.h"

#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/quitdialog.h"
#include "lib/ui.h"
#include "pane/championship_prize.h"
#include "pane/levelup.h"
#include "pane/levelup_effect.h"
#include "pane/login_bonus.h"
#include "platform/device.h"
#include "version_number.h"

#include <cstdio>

namespace pane {

namespace jf = game::jsonfields;
using nlohmann::json;
using platform::Key;
using platform::KeyPhase;

namespace {

constexpr double kDebugSquare = 48;
constexpr double kMemoryMs = 1000;

class NoTimeSale final : public lib::TimeSaleChecker {
public:
    bool check() override { return false; }
};

// The figures of one meter: value, maximum, the countdown the user chose and the seconds to full.
void setGauge(GaugeStat& gauge, const json& meter, bool toFull) {
    // With toFull the seconds to full go in twice: as the countdown to show, and as the last
    // argument, by which the gauge decides between a countdown and its label. A full meter, at 0
    // seconds, thus shows the label whichever countdown was chosen.
    const double toFullSec = jf::numberOr(meter, "secToFull", 0);
    gauge.Set(jf::numberOr(meter, "val", 0), jf::numberOr(meter, "base", 0),
              toFull ? toFullSec : jf::numberOr(meter, "secToRegen", 0), toFullSec);
}

std::string formatMemory(double heapBytes, double textureBytes) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Mem:%3.1f MB TMem:%3.1f MB", heapBytes / 1024 / 1000,
                  textureBytes / 1024 / 1024);
    return buf;
}

} // namespace

MainMenu::MainMenu(lib::GameGlobal& gg, game::Game& game, MainMenuOptions options) : gg_(gg), game_(game) {
    // Looks up the header and the banner at call time, because both enter the context further down
    // and leave it in the destructor; a missing one is passed over.
    gg.SetHeaderMode = [&gg](bool visible) {
        if (gg.playerStatsView) gg.playerStatsView->setVisible(visible);
        if (gg.notification) gg.notification->show(visible);
    };
    // One skill-point dialog for the header's rank box and the level-up summary.
    auto skillPoints = std::make_shared<SkillPointDialog>(gg, game);
    // The caller's own action wins. The fallback has to be set before options.header is moved into
    // the header below, and its shared pointer keeps the dialog alive as long as the action
    // exists.
    if (!options.header.openSkillPointDialog)
        options.header.openSkillPointDialog = [skillPoints](platform::Point centre) {
            skillPoints->newDialog({.centre = centre});
        };
    header_ =
        PlayerStats::New(gg, std::move(options.header), [&game] { return game.Player_GetRageMeter().rage; });
    header_->setY(gg.engine.display().screenOriginY());
    gg.playerStatsView = header_;
    banner_ = Notification::New(
        gg,
        {.notificationsOn = [&gg] { return !gg.GameSettings || gg.GameSettings->Get("notifications") == 1; },
         .nextLimitBreakLevel = [&game](const std::string& value) -> std::optional<std::int64_t> {
             const auto step = game.Player_GetLimitBreakInfo(value);
             return step ? std::optional(step->unlockLevel) : std::nullopt;
         },
         .playerLevel = [&game] { return game.Player_GetPlayerLevel(); }});
    gg.notification = banner_;
    frames_ = gg.engine.onEnterFrame([this](double frameMs) {
        refresh();
        updateOverlay(frameMs);
    });
    // Has to follow both assignments to the context: made earlier, this call would pass over the
    // null pointers and leave the header or the banner showing.
    gg.SetHeaderMode(false);
    keys_ = gg.engine.input().addKeyListener([this](const platform::KeyEvent& e) { return onKey(e); });
    shortcutMenu_ = std::make_unique<ShortcutMenuModule>(
        gg, options.saleChecker ? options.saleChecker : std::make_shared<NoTimeSale>());
    if (options.loadPopUps) {
        popUps_ = options.loadPopUps(gg);
    } else {
        popUps_ = loadPopUpStandIns(gg);
        popUps_.login_bonus =
            std::make_unique<LoginBonus>(gg, [&game] { return game.Player_GetCharacterID(); });
        popUps_.level_upEffect =
            std::make_unique<LevelUpEffectModule>(gg, [skillPoints](std::function<void()> whenNoMore) {
                skillPoints->newDialog({.whenNoMoreBonusPoint = std::move(whenNoMore)});
            });
        popUps_.championship_prize = ChampionshipPrize::forGame(gg, game, options.recruitDialogs);
    }
    buildDebugView(options);
}

// Needs the context still alive. The overlay's group is taken off the stage before its pointer is
// dropped, and SetHeaderMode is emptied along with the header and the banner it drives.
MainMenu::~MainMenu() {
    if (gg_.debugView) gg_.debugView->removeSelf();
    gg_.debugView.reset();
    gg_.playerStatsView.reset();
    gg_.notification.reset();
    gg_.SetHeaderMode = nullptr;
}

void MainMenu::refresh() {
    PlayerStats& h = *header_;
    if (!h.isVisible()) return;
    // The snapshot must live to the end of the method, because money below is held by reference.
    const json s = game_.Player_GetPlayerMainStats();
    h.RANK->SetRank(jf::integerOr(s, "_level", 0));
    h.RANK->SetRatio(jf::numberOr(s, "_expToNextRatio", 0));
    h.RANK->SetBonusPoint(jf::integerOr(s, "bonusPoints", 0));
    // 1, also when never set: the next point; otherwise the time to full.
    const bool toFull = gg_.GameSettings && gg_.GameSettings->Get("count_down_mode") != 1;
    setGauge(*h.ENERGYSTATS, jf::member(s, "stamina"), toFull);
    setGauge(*h.BATTLEPOINTSTATS, jf::member(s, "battlePoint"), toFull);
    const json& money = jf::member(s, "money");
    h.MONEYSTATS->Set(jf::numberOr(money, "dollar", 0), jf::numberOr(money, "delta", 0),
                      jf::numberOr(money, "secToExpense", 0));
    h.GOLDSTATS->Set(jf::numberOr(s, "gold", 0));
    h.FPI->Set(jf::numberOr(s, "FPI", 0), jf::numberOr(s, "MaxFPI", 0));
    // A step this large shows the meter at once.
    h.RAGEBAR->Update(1000);
}

bool MainMenu::onKey(const platform::KeyEvent& e) {
    if (e.key == Key::VolumeUp || e.key == Key::VolumeDown) return false;
    // Releases are swallowed too; an action runs on the press alone.
    if (e.phase != KeyPhase::Down) return true;
    if (e.key == Key::Back) {
        // Back goes to the first taker: a listener in the queue, then virtualPushBackButton, then
        // the quit dialog, which opens at home and on the title. In another scene an unclaimed
        // Back is swallowed.
        if (gg_.toolkit.backButtonQueue.onListen()) return true;
        if (virtualPushBackButton(gg_)) return true;
        const auto& scene = gg_.engine.scenes().currentSceneName();
        if (scene == "scene_home" || scene == "scene_title") lib::quitdialog::Open(gg_);
    } else if (e.key == Key::Menu && gg_.toolkit.ui.bModalDialogBoxOpend == 0) {
        // Reached when no modal dialog box is open; with one open the Menu key does nothing but is
        // still swallowed.
        virtualPushHomeButton(gg_);
    }
    return true;
}

// ---- the debug overlay ----

void MainMenu::buildDebugView(const MainMenuOptions& options) {
    auto& d = gg_.engine.display();
    gg_.debugView = d.newGroup();
    if (options.demo) return;
    auto& view = *gg_.debugView;
    const double top = d.screenOriginY(), left = d.screenOriginX(), right = left + d.actualContentWidth();
    if (options.debugFeatures) {
        auto square = [&](double x, platform::Color color, std::function<void()> action) {
            auto r = d.newRect(&view, x, top, kDebugSquare, kDebugSquare);
            r->setFillColor(color);
            r->addTouchListener([action = std::move(action)](const platform::TouchEvent& e) {
                if (e.phase == platform::TouchPhase::Began) action();
                return true;
            });
        };
        square(right - kDebugSquare, {128, 64, 128, 180}, [this] {
            gg_.engine.scenes().gotoScene("setting.scene_debugmenu",
                                          platform::SceneOptions{.effect = "zoomOutInFade", .time = 100});
        });
        // Leaves a gap of 16 between the squares: with right at 1024 this one runs from 912 to 960
        // and the first starts at 976.
        square(right - 2 * kDebugSquare - 16, {64, 128, 128, 180},
               [this] { gg_.engine.scenes().removeAll(); });
        auto line = [&](double x, std::string text) {
            auto t = d.newText(&view, {.text = std::move(text), .fontSize = 12});
            t->setReferencePoint(platform::ReferencePoint::TopLeft);
            t->setPosition(x, top + 2);
            return t;
        };
        line(50,
             "build:" + std::to_string(app::kBuildNumber) + " engine:" + gg_.engine.device().platformBuild);
        memoryLine_ = line(200, "Mem:999.9 MB TMem:999.9 MB");
        clockLine_ = line(450, "UTC:");
        fpsLine_ = line(580, "99 FPS");
        memoryTimer_ = gg_.engine.timers().performWithDelay(
            kMemoryMs, [this] { updateMemoryLine(); }, 0);
        shake_ = gg_.engine.input().addShakeListener([this] { _debugview_toggle(); });
    }
    if (options.profiler) {
        // The profiler of the phone's engine has no counterpart here: the button is only its place.
        d.newRect(&view, left, top, kDebugSquare, kDebugSquare)->setFillColor({64, 64, 128, 255});
    }
    view.setVisible(false);
}

void MainMenu::_debugview_toggle() {
    if (gg_.debugView) gg_.debugView->setVisible(!gg_.debugView->isVisible());
}

void MainMenu::updateMemoryLine() {
    // memoryLine_ exists only where the overlay was built with its text lines, so the first test
    // covers a debugView without them. Nothing is measured while the overlay is hidden.
    if (!memoryLine_ || !gg_.debugView->isVisible()) return;
    memoryLine_->setText(formatMemory(static_cast<double>(platform::anonymousMemoryBytes().value_or(0)),
                                      static_cast<double>(gg_.engine.renderer().textureBytes())));
}

void MainMenu::updateOverlay(double frameMs) {
    // Stored before the early return, so that the time stays current while the overlay is hidden.
    // Otherwise the first rate after showing it would be reckoned over the whole hidden time.
    const auto previous = std::exchange(lastFrameMs_, frameMs);
    if (!clockLine_ || !gg_.debugView->isVisible()) return;
    clockLine_->setText(gg_.gtimer.GetFormattedTime(gg_.gtimer.GetCurrentTime()));
    // The first frame has no rate, and two equal times would divide by zero. Times of 1000 and
    // 1016 give 1000 / 16, shown as FPS:62.5.
    if (previous && frameMs > *previous) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "FPS:%3.1f", 1000 / (frameMs - *previous));
        fpsLine_->setText(buf);
    }
}

// ---- the home menu's tests ----

MenuChecks menuChecksOf(lib::GameGlobal& gg, game::Game& game, std::function<bool()> limitedTimeOffer) {
    // True as soon as one physical value stands exactly at its limit and the player's level has
    // reached the next step's unlock level. With value and limit at 100 and an unlock level of 12,
    // level 12 gives true; at level 11 the search goes on with the next value.
    auto atLimitWithBreak = [&game] {
        const auto data = game.Player_GetCurrentTrainingData();
        for (auto name : game::PhysicalData) {
            const std::string value(name);
            const auto current = data.current.find(value), limit = data.limit.find(value);
            if (current == data.current.end() || limit == data.limit.end() ||
                current->second != limit->second)
                continue;
            const auto step = game.Player_GetLimitBreakInfo(value);
            if (step && game.Player_GetPlayerLevel() >= step->unlockLevel) return true;
        }
        return false;
    };
    // The closures hold gg and game by reference and ask them anew on each call, so both must
    // outlive the returned checks. A missing tutorial or sale checker answers false.
    return {.tutorialHolds =
                [&gg](std::string_view step) { return gg.Tutorial && gg.Tutorial->isPositive(step); },
            .isLosingEfficiency = [&game] { return game.Player_IsLosingEfficiency(); },
            .trainingDecays =
                [&game] {
                    // One value with a negative remaining rate is enough; a value without a rate
                    // counts as not decaying.
                    const auto data = game.Player_GetCurrentTrainingData();
                    for (auto name : game::PhysicalData)
                        if (auto it = data.remainingRate.find(std::string(name));
                            it != data.remainingRate.end() && it->second < 0)
                            return true;
                    return false;
                },
            .limitBreakReady = atLimitWithBreak,
            .timeSale = [&gg] { return gg.SaleChecker && gg.SaleChecker->check(); },
            .newAchievement = [&game] { return game.Player_CheckNewAchievement(); },
            .limitedTimeOffer = std::move(limitedTimeOffer)};
}

} // namespace pane
