#pragma once

#include "lib/ui.h"

#include <functional>
#include <memory>
#include <string_view>

namespace lib::questdialog {

// The quest's story: the book picture over the paged markup text, in a yellow box 600 wide that slides in
// from the right edge and out to the left edge, 160 ms each way, whatever the letterbox band. Its links
// are inert and it has no close button (the back key leaves it open). OK on the last page closes it and
// then runs onClosed. The box is returned for callers that close it themselves.
std::shared_ptr<ModalDialogBox> open(GameGlobal& gg, std::string_view text,
                                     std::function<void()> onClosed = {});

} // namespace lib::questdialog
