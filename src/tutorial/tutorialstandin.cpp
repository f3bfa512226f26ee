/*
 * Decides whether a step of the opening movie may fire, from a JSON object of fired steps that is
 * loaded once at construction and saved again whenever a step fires.
 */
#include "tutorial/tutorialstandin.h"

#include "game/uid.h"

namespace tutorial {

namespace {

constexpr const char* kWatched = "IntroMovieWatched";
constexpr const char* kNotWatched = "IntroMovieNotWatched";

} // namespace

TutorialStandIn::TutorialStandIn(lib::GameGlobal& gg) : gg_(gg) {
    if (auto uid = gg.uid.GetUID()) file_ = game::userFileName("tutorial_", *uid);
    if (auto stored = file_.empty() ? std::nullopt : gg.json.load(file_); stored && stored->is_object())
        state_ = std::move(*stored);
}

bool TutorialStandIn::isPositive(const std::string& step) const {
    if (step == kWatched) return !fired(kWatched);
    // Tests the other step's key, so firing this step records it but does not end it.
    if (step == kNotWatched) return !fired(kWatched);
    return false;
}

bool TutorialStandIn::is(const std::string& step, std::function<void()> continuation) {
    if (!isPositive(step)) return false;
    state_[step] = {{"firsttime", false}};
    if (!file_.empty()) gg_.json.save(file_, state_);
    if (continuation) continuation();
    return true;
}

} // namespace tutorial
