#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lib {
class GameGlobal;
}
namespace platform {
class Group;
}

namespace battle {

// The combo count: the "hit" caption with its right edge at the group's origin, vertically centred, and the
// number's digits in pictures to its left. None without a count.
std::shared_ptr<platform::Group> newCombo(lib::GameGlobal& gg, std::optional<int> count);
// Every picture a combo count can show.
std::vector<std::string> comboPictures();

} // namespace battle
