#pragma once

#include <functional>
#include <string>

namespace lib {

// What screens ask of the tutorial engine of the current user, which the app makes whenever the user id
// becomes known and keeps in GameGlobal as Tutorial.
class TutorialEngine {
public:
    virtual ~TutorialEngine() = default;
    // Fires the step when its condition holds: marks it as passed (saving the state), shows its message and
    // runs the continuation once the message is closed, or at once for a step without one; answers true.
    // Otherwise answers false and runs nothing; a step the table lacks answers false.
    virtual bool is(const std::string& step, std::function<void()> continuation = {}) = 0;
    // Whether the step's condition holds now; shows and changes nothing.
    virtual bool isPositive(const std::string& step) const = 0;
    // Closes the open tutorial message, if any, then runs onClosed.
    virtual void forceCloseDialogBox(std::function<void()> onClosed = {}) = 0;
};

} // namespace lib
