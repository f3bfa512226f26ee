#pragma once

#include <functional>
#include <memory>

namespace lib {
class ButtonEx;
class GameGlobal;
} // namespace lib

namespace battle {

// The fight's skip button: its picture fitted into 80 x 80 pixels, top-left corner at the button group's
// origin. onPress runs when a touch that began on it ends on it.
std::shared_ptr<lib::ButtonEx> newSkipButton(lib::GameGlobal& gg, std::function<void()> onPress);

} // namespace battle
