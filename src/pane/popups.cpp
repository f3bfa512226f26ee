/*
 * Builds three modules that start listening to their events as soon as they are constructed.
 * Level-ups queue in a vector that answers isLevelUp, while the other two events are only printed.
 */
#include "pane/popups.h"

#include "lib/gameglobal.h"

#include <string>

namespace pane {

namespace {

class LevelUpStandIn final : public LevelUpEffect {
public:
    explicit LevelUpStandIn(lib::GameGlobal& gg)
        : listener_(gg.engine.events().subscribe(
              "game_level_up", [this](const nlohmann::json& e) { waiting_.push_back(e); })) {}
    bool isLevelUp() const override { return !waiting_.empty(); }
    void onLevelUp(std::function<void()> onDone) override {
        // Emptied before the callback runs, so an onDone that asks isLevelUp gets false.
        waiting_.clear();
        if (onDone) onDone();
    }

private:
    std::vector<nlohmann::json> waiting_;
    // Declared after waiting_, so it is destroyed first and its handler's vector outlives it.
    platform::Subscription listener_;
};

class ConsoleStandIn final : public PopUpModule {
public:
    ConsoleStandIn(lib::GameGlobal& gg, const std::string& event)
        : listener_(gg.engine.events().subscribe(
              event, [&gg, event](const nlohmann::json&) { gg.console.print(event + ": no pop-up yet"); })) {}

private:
    platform::Subscription listener_;
};

} // namespace

PopUpModules loadPopUpStandIns(lib::GameGlobal& gg) {
    PopUpModules m;
    m.level_upEffect = std::make_unique<LevelUpStandIn>(gg);
    m.login_bonus = std::make_unique<ConsoleStandIn>(gg, "game_login_bonus");
    m.championship_prize = std::make_unique<ConsoleStandIn>(gg, "game_chapionship_prizes");
    return m;
}

} // namespace pane
