#pragma once

#include "lib/ui.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

namespace battle::recruitfail {

// "Fail": the fighter would not come. OK raises "closeOpponentView", closes the dialog and then runs
// onClosed.
std::shared_ptr<lib::ModalDialogBox> openRecruitFail(lib::GameGlobal& gg, const nlohmann::json& fighter,
                                                     std::function<void()> onClosed = {});

// The top of both result dialogs: the title at 60 (narrowed to 0.8 x the content width) and, 10 below, the
// markup text at 30; the transparent panel behind them, which the caller makes take touches. Answers the
// panel.
std::shared_ptr<platform::Rect> titleAndText(lib::GameGlobal& gg, platform::Group& content,
                                             const std::string& titleKey, const std::string& textKey,
                                             double& bottom);

} // namespace battle::recruitfail
