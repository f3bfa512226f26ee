#pragma once

// A dark box listing each physical value of a fighter.

#include "lib/gameglobal.h"
#include "platform/display.h"

#include <array>
#include <memory>
#include <nlohmann/json.hpp>

namespace profile {

class PhysicalView : public std::enable_shared_from_this<PhysicalView> {
public:
    // record: {"physicalData": {name: value}}; none without physical values.
    static std::shared_ptr<PhysicalView> New(lib::GameGlobal& gg, const nlohmann::json& record);
    explicit PhysicalView(lib::GameGlobal& gg) : gg_(gg) {}

    std::shared_ptr<platform::Group> group;
    std::array<std::shared_ptr<platform::Text>, 4> lines;

    // Each line reads "<value name>: value".
    void Update(const nlohmann::json& record);

private:
    lib::GameGlobal& gg_;
};

} // namespace profile
