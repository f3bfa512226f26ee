#pragma once

#include "lib/ui.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pane {

// The award rows shown: the members whose kind has a picture (the block's server key has none), in the
// block's order, as (picture, "+amount").
std::vector<std::pair<std::string, std::string>> awardRows(const nlohmann::json& award);

// Opens a box that only reports: no close button, the background half dark, one OK button at the right
// that plays "decide" and closes it. The link then holds the box.
void openReportBox(lib::GameGlobal& gg, std::shared_ptr<platform::Group> content, lib::BoxLink& link);

// The scout reward: the dollars another player's recruiting sent, already credited. Only reports.
class FightMoney {
public:
    explicit FightMoney(lib::GameGlobal& gg) : gg_(gg) {}
    // A box still up from an earlier call closes first.
    void open(const nlohmann::json& award);
    std::shared_ptr<lib::ModalDialogBox> box() const { return last_.get(); }

private:
    lib::GameGlobal& gg_;
    lib::BoxLink last_;
};

} // namespace pane
