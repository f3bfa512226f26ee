#pragma once

#include "lib/ui.h"

#include <memory>

namespace pane::infobutton {

// The help button at the right of a title bar: "data/ui/help.png" at 50 by 50. A release on it plays "menu"
// and then calls the function, or opens the key's text in the tutorial dialog. A press that slides off it is
// lost. It swallows every touch on it. None when the key's text is empty.
std::shared_ptr<platform::Group> New(lib::GameGlobal& gg, const lib::InfoAction& keyOrFunction);

} // namespace pane::infobutton
