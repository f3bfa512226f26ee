#pragma once

#include "lib/gameglobal.h"
#include "platform/display.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace customize::nationality {

// One flag of the nationality list: the frame, the flag, the country's name.
class TableViewItem {
public:
    static constexpr double kW = 640, kH = 247;

    // None when the flag's picture cannot be loaded (or the code could not name a file).
    static std::shared_ptr<TableViewItem> New(lib::GameGlobal& gg, const std::string& code);

    std::shared_ptr<platform::Group> group;
    std::string nationality;
    std::shared_ptr<platform::Group> frame;
    std::shared_ptr<platform::Rect> over;

    // Orange for the fighter's own flag, blue for the others; current may be null.
    void update(const nlohmann::json& current);
};

} // namespace customize::nationality
