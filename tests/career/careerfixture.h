#pragma once

// A new player's career through the App against the loopback servers, played as a player plays it: taps on
// what the screen shows, typed text and the virtual clock. The road is data (careerroad.cpp): stages of
// steps, each stage followed by a new start of the App and a look at the saved record.

#include "app.h"
#include "battle/fightrunner.h"
#include "battle/scene_battle4.h"
#include "support/stagewatch.h"
#include "support/startupfixture.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace career {

using nlohmann::json;

// What a step does.
enum class Do {
    Launch,   // a new start of the App, up to the title
    TapAt,    // a touch at the point
    TapText,  // the topmost shown text holding the words
    TapNamed, // the topmost shown object of that name
    TapImage, // the topmost shown picture whose path holds the words
    Type,     // text typed on the keyboard
    Key,      // "back" or "menu"
    Scene,    // waits until the scene is the one named
    Text,     // waits until a text holding the words (or any of "a|b") shows
    Dismiss,  // closes the pop-ups on top, one by one, with their OK or forward buttons, each one expected
    Through,  // closes pop-ups and declines recruit offers until a text holding the words shows
    Fight,    // plays the running fight with taps, through everything after the knock-out, to its end
    Wait,     // lets the virtual clock run for ms, frame by frame
    Skip,     // moves the clock on by ms at once (hours of training), then lets a second of frames run
    Check,    // a named check of what the screen shows (see Career::check)
    Note,     // remembers the player's value of that name (a field of the record, "dollar")
    Changed,  // the player's value of that name is the noted one plus by
};

struct Step {
    Do what;
    std::string arg;
    double x = 0, y = 0;
    double ms = 0;
    // A step that may find nothing to do (an optional pop-up): it does not fail the road.
    bool optional = false;
    double by = 0;
    // A fight's taps, by the player's exchange in turn and over again; none: every tap in the critical
    // window. A fight with a plan must tap outside the window at least once.
    std::vector<battle::TapPlan> taps;
};

// What the saved record must say after a stage: a field of the record (a path "winlose.SF.win"), of the
// tutorial's state ("tutorial:1stHomeScreen" is true once the step has passed), of the player ("level") or
// the number of an accessory's instances owned or worn ("owned:hair_short.brown", "worn:hair_short.brown").
// Fell and Rose: the value is lower or higher than before the stage by exactly value.
enum class Compare { Eq, AtLeast, More, Same, Fell, Rose };
struct Fact {
    std::string key;
    Compare compare;
    json value = nullptr; // for Eq, AtLeast and Fell
};

// A pop-up the stage expects, by words its texts hold; one that may not come (a lesson that a fight's course
// decides, a recruit offer) is maybe. Any other pop-up that the road would close fails it.
struct Dialog {
    std::string words;
    bool maybe = false;
};

struct Stage {
    std::string name;
    std::vector<Step> steps;
    std::vector<Fact> facts;
    std::vector<Dialog> dialogs;
};

// The road, stage by stage.
std::vector<Stage> road();

// The App, its folders and its servers, the clocks going together across new starts.
class Career {
public:
    // Its screenshots go to shots/<shots>/, emptied first.
    explicit Career(const std::string& shots = "career");
    ~Career();

    // Runs the step; a message saying what went wrong, or none. An object left on the stage by a screen
    // that has gone (support::StageWatch) fails the step in which it was found.
    std::optional<std::string> run(const Step& step);
    // The saved record's value for a fact's key.
    json factValue(const std::string& key);
    // A screenshot of the screen as it is, under shots/career/.
    void shot(const std::string& label);
    void setStage(const Stage& stage);
    // The stage's expected pop-ups that never came; none when all did.
    std::optional<std::string> missedDialogs() const;
    const std::vector<std::string>& shots() const { return shots_; }
    std::string scene();
    lib::GameGlobal& gg() { return game_->gameGlobal(); }
    std::string describe();

private:
    std::optional<std::string> perform(const Step& step);
    void launch();
    void frame();
    void frames(int n);
    bool until(const std::function<bool()>& done, int maxFrames);
    void tap(platform::Point at);
    bool tapTopmost(const std::function<platform::DisplayObject*()>& find);
    platform::DisplayObject* topmost(const std::function<bool(platform::DisplayObject&)>& pick);
    platform::DisplayObject* topText(const std::string& words);
    platform::DisplayObject* topImage(const std::string& part);
    platform::DisplayObject* topNamed(const std::string& name);
    // The OK or forward button of the pop-up on top; none when no pop-up is up.
    platform::DisplayObject* popUpButton();
    bool dismissOne(int waitFrames);
    std::optional<std::string> through(const std::string& words);
    void spendPoints();
    std::optional<std::string> fight(const std::vector<battle::TapPlan>& taps);
    // The text of the pop-up that holds the object, and whether the stage expects it.
    std::string dialogText(const platform::DisplayObject& inside);
    bool expected(const std::string& text);
    std::optional<std::string> check(const std::string& name);
    void settle();
    void shotIfNew();

    std::atomic<std::int64_t> wallMs_{platform::VirtualClock::kDefaultWallStartMs};
    support::LoopbackServers servers_;
    support::Harness h_;
    std::filesystem::path shotDir_;
    platform::VirtualClock* clock_ = nullptr;
    std::unique_ptr<app::App> game_;
    std::optional<support::StageWatch> watch_;
    std::optional<std::string> stray_;
    std::optional<std::string> unexpected_;
    std::vector<Dialog> dialogs_;
    std::vector<int> dialogsSeen_;
    std::map<std::string, json> noted_;
    std::string stage_;
    int shotNumber_ = 0;
    std::string lastShotKey_;
    std::vector<std::string> shots_;
};

} // namespace career
