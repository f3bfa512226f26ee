#pragma once

#include "lib/ui.h"

#include <functional>
#include <memory>

namespace lib::notificationdialog {

// A message with one OK button under the box: the content (composed text, or any group of the caller's) is
// hung by its top centre; the box is the content plus 64 each way, at least 480 by 260. It has no close
// button, so the back key leaves it open. OK closes it and then runs onClosed. The box is returned for
// callers that close it themselves.
std::shared_ptr<ModalDialogBox> open(GameGlobal& gg, std::shared_ptr<platform::DisplayObject> content,
                                     std::function<void()> onClosed = {});

} // namespace lib::notificationdialog
