#pragma once

#include "lib/ui.h"

#include <memory>
#include <string>
#include <vector>

namespace lib {
class GameGlobal;
}

namespace setting::credit {

enum class Colour { White = 1, Red = 2, Yellow = 3 };

// One line of the credits: a text key in its colour, or a spacer (no key).
struct CreditRow {
    std::string key;
    Colour colour = Colour::White;
    bool spacer() const { return key.empty(); }
};

// The 53 rows, top to bottom: the title in yellow, then ten groups of a red heading and white lines.
const std::vector<CreditRow>& rows();
platform::Color colourOf(Colour colour);

// Opens the credits over the current screen: a list the player scrolls, in a window of 80 % of the content
// height that fades at its edges, in a box with the default close button. Each call builds a new one.
std::shared_ptr<lib::ModalDialogBox> open(lib::GameGlobal& gg);

} // namespace setting::credit
