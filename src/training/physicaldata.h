#pragma once

#include "game/training.h"
#include "lib/gameglobal.h"
#include "platform/display.h"

#include <array>
#include <cstdint>
#include <memory>

namespace training {

// The catalogue's strip: the four physical values, each as its icon and "value/limit".
class PhysicalData {
public:
    static constexpr double kHeight = 64;
    static std::shared_ptr<PhysicalData> New(lib::GameGlobal& gg);

    // Referenced by its top-left corner at the screen's left edge.
    std::shared_ptr<platform::Group> group;
    struct Cell {
        std::shared_ptr<platform::Text> text;
        double x = 0; // of the text's left edge
        std::int64_t value = -1, limit = -1;
    };
    std::array<Cell, 4> cells;

    // Redraws the cells whose value or limit changed.
    void update(const game::TrainingData& data);
};

} // namespace training
