#pragma once

#include "platform/display.h"

#include <functional>
#include <memory>
#include <string_view>

namespace lib {

// What the screens and the model ask of the tutorial engine, GameGlobal's Tutorial (one per user, made once
// the user id is known). The usual form: hand the next step to is, and run it yourself when is answers
// false, so that it runs exactly once, after the message or at once.
//
//   if (!gg.Tutorial->is("1stBattleScreen", next)) next();
class TutorialSteps {
public:
    using Arrow = std::shared_ptr<platform::Group>;

    virtual ~TutorialSteps() = default;
    // Fires the step when its condition holds: marks it fired, shows its message (the continuation runs once
    // the player has closed it, and every message chained to it) or, without one, runs the continuation at
    // once. False for a step that does not hold or does not exist; the continuation then does not run.
    virtual bool is(std::string_view id, std::function<void()> continuation = {}) = 0;
    // Whether the step's condition holds now; changes nothing. Cheap enough for every frame.
    virtual bool isPositive(std::string_view id) = 0;
    // The step counts as never fired again.
    virtual void reset(std::string_view id) = 0;
    // A bobbing arrow in the object's parent, its tip on the object and its body toward the screen's middle.
    virtual Arrow putArrow(platform::DisplayObject& object) = 0;
    // Every arrow placed; or only that one.
    virtual void removeArrow() = 0;
    virtual void removeArrow(const Arrow& arrow) = 0;
    // Closes the open message without running what the step would have run after it, then calls onClosed
    // (at once when no message is open).
    virtual void forceCloseDialogBox(std::function<void()> onClosed = {}) = 0;
};

} // namespace lib
