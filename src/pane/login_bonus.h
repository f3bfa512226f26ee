#pragma once

#include "lib/ui.h"
#include "pane/popups.h"
#include "platform/handle.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace pane {

// Today's place in the straight-day cycle of that length: 1 to length, 0 for no streak.
std::int64_t streakPosition(std::int64_t daysInRow, std::int64_t cycleLength);
// The pulse of today's plate, t milliseconds after the dialog was built.
double todayPlateScale(double t);

// The daily login bonus, already credited when its event comes: a dialog with the day counts, the
// straight-day cycle and what each bonus line paid. Only reports.
class LoginBonus final : public PopUpModule {
public:
    // characterId: the fighter's character id, for a glove's name.
    LoginBonus(lib::GameGlobal& gg, std::function<nlohmann::json()> characterId);
    std::shared_ptr<lib::ModalDialogBox> box() const { return last_.get(); }

private:
    void open(const nlohmann::json& event);
    std::shared_ptr<platform::Group> content(const nlohmann::json& event);
    std::shared_ptr<platform::Group> streakStrip(std::int64_t daysInRow);
    std::shared_ptr<platform::Group> rewardDisplay(const nlohmann::json& info, const nlohmann::json& reward);
    std::shared_ptr<platform::Group> plateIcon(const std::string& key);

    lib::GameGlobal& gg_;
    std::function<nlohmann::json()> characterId_;
    lib::BoxLink last_;
    std::weak_ptr<platform::Group> today_;
    double builtAtMs_ = 0;
    platform::Subscription event_;
    platform::Subscription frames_;
};

} // namespace pane
