#pragma once

// A dark box listing each fighting skill with its own value and the apprentices' part.

#include "lib/gameglobal.h"
#include "platform/display.h"

#include <array>
#include <memory>
#include <nlohmann/json.hpp>

namespace profile {

class DetailedFightingSkills : public std::enable_shared_from_this<DetailedFightingSkills> {
public:
    // record: {"fightingSkills": {"self", "apprentice"}}; drawn once at once.
    static std::shared_ptr<DetailedFightingSkills> New(lib::GameGlobal& gg, const nlohmann::json& record);
    explicit DetailedFightingSkills(lib::GameGlobal& gg) : gg_(gg) {}

    std::shared_ptr<platform::Group> group;
    std::array<std::shared_ptr<platform::Text>, 5> lines;

    // Each line reads "<skill>: own + apprentice"; a record without fighting skills changes nothing.
    void Update(const nlohmann::json& record);

private:
    lib::GameGlobal& gg_;
};

} // namespace profile
