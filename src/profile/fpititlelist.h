#pragma once

// The rank ladder: the titles of up to five ranks below a rank fanned out above its origin and of up to five
// ranks above it fanned out below, fading with distance. The caller puts the origin on its own title.

#include "lib/gameglobal.h"
#include "platform/display.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

namespace profile {

class RankTitleLadder : public std::enable_shared_from_this<RankTitleLadder> {
public:
    static constexpr double kSide = 200, kStep = 100, kFade = 0.8;
    static constexpr int kReach = 5;

    // On top of everything; a tap anywhere calls onTouch. The caller moves the group and removes it.
    static std::shared_ptr<RankTitleLadder> open(lib::GameGlobal& gg, const nlohmann::json& titleTable,
                                                 std::int64_t rankIndex, std::function<void()> onTouch = {});

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Rect> catcher;
    struct Rung {
        std::int64_t rank = 0;
        std::shared_ptr<platform::Image> image;
    };
    std::vector<Rung> titles; // the lower ranks nearest first, then the higher ones
    bool focused() const { return *focused_; }

private:
    std::shared_ptr<bool> focused_ = std::make_shared<bool>(false);
};

} // namespace profile
