#pragma once

// The rank title: the picture of a rank, from the rank title table (data/ranking/ranktitleClient, a list
// indexed by rank from 1 whose rows name a picture under data/image/rank/). The home hub, the opponent card,
// the rank detail, the promotion and the won-rank-item row show it.

#include "lib/gameglobal.h"
#include "platform/display.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace profile {

// The picture path of a rank, from its row of the table; none for a rank outside it.
std::optional<std::string> rankTitlePicture(const nlohmann::json& titleTable, std::int64_t rankIndex);

// The tap of the rank views: the object takes the touch focus when a touch begins on it, loses it (and the
// tap) when the touch moves off it, and calls onTouch when the touch ends while it still has it. The
// listener swallows every touch; focused tells whether a tap is under way.
platform::TouchListener tapListener(lib::GameGlobal& gg, std::weak_ptr<platform::DisplayObject> object,
                                    std::shared_ptr<bool> focused, std::function<void()> onTouch);

class RankTitleView : public std::enable_shared_from_this<RankTitleView> {
public:
    // Without onTouch the view takes no touches.
    static std::shared_ptr<RankTitleView> New(lib::GameGlobal& gg, nlohmann::json titleTable,
                                              std::int64_t rankIndex, std::function<void()> onTouch = {});

    RankTitleView(lib::GameGlobal& gg, nlohmann::json titleTable) : gg_(gg), table_(std::move(titleTable)) {}

    std::shared_ptr<platform::Group> group;
    std::int64_t title = -1; // the rank shown
    std::shared_ptr<platform::Image> image;
    bool focused() const { return *focused_; }

    // Shows the title of that rank; the rank shown already loads nothing.
    void update(std::int64_t index);

private:
    lib::GameGlobal& gg_;
    nlohmann::json table_;
    std::shared_ptr<bool> focused_ = std::make_shared<bool>(false);
};

} // namespace profile
