#pragma once

#include "lib/ui.h"

#include <memory>

namespace lib::quitdialog {

// Asks whether to quit the app ("Exit Game Title", "Exit Game", "Confirm"). "Confirm" closes the box and
// then asks the platform to quit; the close button closes it without quitting. While it is open it hears
// the back key before the screen's own key handling (its listener is added when it opens, so it is asked
// first): the key's press closes it without quitting, and every phase of the key stops there, so the key is
// handled once. A call while one is open returns that one.
std::shared_ptr<ModalDialogBox> Open(GameGlobal& gg);
bool isOpen(GameGlobal& gg);

} // namespace lib::quitdialog
