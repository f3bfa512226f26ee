#pragma once

#include "lib/gameglobal.h"
#include "lib/tutorialengine.h"

#include <nlohmann/json.hpp>
#include <string>

namespace tutorial {

// The tutorial engine until its table and dialogs exist: it knows only the opening movie's two steps,
// neither with a message. "IntroMovieWatched" fires once; "IntroMovieNotWatched" holds until it has. The
// state is kept as the engine keeps it, in "tutorial_" + user id + ".json" (step id -> {"firsttime": false}).
class TutorialStandIn final : public lib::TutorialEngine {
public:
    explicit TutorialStandIn(lib::GameGlobal& gg);

    bool is(const std::string& step, std::function<void()> continuation = {}) override;
    bool isPositive(const std::string& step) const override;
    void forceCloseDialogBox(std::function<void()> onClosed = {}) override {
        if (onClosed) onClosed();
    }

private:
    bool fired(const std::string& step) const { return state_.contains(step); }

    lib::GameGlobal& gg_;
    std::string file_;
    nlohmann::json state_ = nlohmann::json::object();
};

} // namespace tutorial
