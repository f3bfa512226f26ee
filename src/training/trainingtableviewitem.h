#pragma once

#include "game/price.h"
#include "game/trainingitems.h"
#include "lib/gameglobal.h"
#include "platform/display.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace training {

using TrainingList = std::map<std::string, game::TrainingOffer>;

// A training's length as "%d:%02d:%02d": whole hours, not padded, then minutes and seconds; padHours pads
// the hours to two digits as the running-training clock shows them.
std::string durationText(std::int64_t seconds, bool padHours = false);
// "Unlock at Lv.5": the level follows its label without a blank.
std::string unlockText(lib::Localizer& L, std::int64_t level);

// One catalogue training as the list sorts it: the price copied once, when the catalogue was built.
struct CatalogueItem {
    std::string id;
    game::Price price;
    std::int64_t unlockLevel = 0;
};

// A row of the catalogue: the training's name, and its gains, duration and price, or the level it unlocks at.
class TrainingTableViewItem {
public:
    static constexpr double kHeight = 132;

    static std::shared_ptr<TrainingTableViewItem> New(lib::GameGlobal& gg, const CatalogueItem& item,
                                                      std::int64_t level, const TrainingList& entries);
    TrainingTableViewItem(lib::GameGlobal& gg, std::string id) : id(std::move(id)), gg_(gg) {}

    std::string id;
    bool enabled = false;
    // The list's row object, which holds the contents while they exist; its top edge at y = 0.
    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Group> contents;
    // Shown by the list while the row is pressed; empty while the row takes no taps.
    std::shared_ptr<platform::Group> over;
    std::optional<std::int64_t> level;
    std::optional<bool> unlocked;

    void enable(const TrainingList& entries);
    void disable();
    void Update(std::int64_t level, const TrainingList& entries);

    bool hasHighlight() const { return over && !over->children().empty(); }

private:
    struct Amount {
        std::shared_ptr<platform::Group> line;
        std::shared_ptr<platform::Text> text;
        std::int64_t shown = 0;
    };
    void build(const game::TrainingOffer& entry);
    void layOut(const game::TrainingOffer& entry);
    void redraw(Amount& amount, std::optional<std::int64_t> value, bool money);

    lib::GameGlobal& gg_;
    std::shared_ptr<platform::Group> background_, gains_, cost_;
    std::shared_ptr<platform::Text> name_, lockText_;
    Amount dollar_, gold_, duration_;
    std::shared_ptr<platform::Text> free_;
};

} // namespace training
