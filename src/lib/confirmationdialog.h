#pragma once

#include "lib/ui.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lib::confirmationdialog {

struct Choice {
    std::string label; // a localisation key
    std::function<void()> onChosen;
};

// A question with one button per choice, side by side under the content in the order given, and the box's
// close button. A press plays "decide", closes the box and then runs that choice's callback; the close
// button and the back key close it without running any. The box is returned for callers that close it
// themselves.
std::shared_ptr<ModalDialogBox> open(GameGlobal& gg, std::shared_ptr<platform::DisplayObject> content,
                                     std::vector<Choice> choices);

} // namespace lib::confirmationdialog
