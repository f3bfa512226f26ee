#pragma once

// The display objects of the quest mode: the area list and the round indicator of the quest area screen,
// and for the mission screen the quest-log button, the quest list of one area with its header picture and
// progress path, and the quest, mini-boss and tournament rows. The views read the model through the facade
// and hand every press to the screen that made them; they change nothing themselves.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/tableView.h"
#include "lib/ui.h"

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace quest {

// ---- what the views show, apart from the display ----

nlohmann::json Array_ReverseOrder(const nlohmann::json& list);

// A shown fraction as the bars write it: the whole percentage at least two wide, then "%" (" 5%", "66%").
std::string percentText(double fraction);
// The fraction a bar of that maximum shows for a value: capped at 1, 0 for a value of 0 or below.
double progressFraction(double value, double maximum);

// The rows of a quest list: the finished quests and the first unfinished one, in list order, and how many
// are finished.
struct QuestRowData {
    nlohmann::json rows = nlohmann::json::array(); // {area_id, quest_id, middleboss?}
    int done = 0;
    bool allDone = false;
};
QuestRowData questRowData(const std::string& areaId, const nlohmann::json& questList,
                          const nlohmann::json& areaQuestStats);

// The progress path of n quests of which d count as done (a won tournament counts one more).
struct PathLook {
    std::vector<bool> doneDots;      // per point, from the first
    std::vector<bool> lightSegments; // point i to i + 1, then the last one to the boss icon
    std::optional<int> pulsingDot;   // from 1
    bool pulsingBoss = false;
};
PathLook pathLook(int n, int d);

// The areas the area list shows, in data order: the first always, then each one whose progress is 0 or
// more, up to the first that has no stats at all.
nlohmann::json shownAreas(const nlohmann::json& areas, const nlohmann::json& questStats);

// The round indicator for a count of completed rounds.
struct RoundLook {
    int icons = 0;
    bool stacked = false; // three icons in perspective and the count
    std::string countText;
};
RoundLook roundLook(int count);

// ---- the views ----

// A bar of the fraction done with its percentage; Set glides to a new value in 200 ms unless immediate.
class ProgressBar {
public:
    static constexpr double kGlideMs = 200;
    ProgressBar(lib::GameGlobal& gg, platform::Group& parent, double maximum);
    // Whether the shown fraction differs from the value's.
    bool Set(double value, bool immediate);
    double getProgress() const { return shown_ * 100; }
    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Rect> green;
    std::shared_ptr<platform::Text> text;

private:
    void show(double fraction);
    lib::GameGlobal& gg_;
    double max_;
    double shown_ = 0;
    double width_ = 0;
    platform::TweenHandle glide_;
};

// "Finished" or "Not Finished".
class FinishedMarker {
public:
    FinishedMarker(lib::GameGlobal& gg, platform::Group& parent);
    void Set(double value);
    std::shared_ptr<platform::Text> text;

private:
    lib::GameGlobal& gg_;
    std::optional<double> current_;
};

// What a row button carries to the press handler.
struct RowButton {
    std::shared_ptr<lib::GameButton> button;
    std::string area_id;
    std::string quest_id;
    nlohmann::json middleBoss; // a mini-boss row's fighter
    std::string location;      // its background
    bool isTournament = false;
    nlohmann::json tournament_id;
};
using RowPress = std::function<void(const RowButton& target)>;

// One row of the quest list.
class QuestRow {
public:
    virtual ~QuestRow() = default;
    virtual void updateProgress(double value, bool immediate) = 0;
    // The tutorial arrow on the row's button; tournament rows have none.
    virtual void putArrowOnPerform() {}
    std::shared_ptr<platform::Group> group;
    RowButton button;
};

using RowMap = std::map<std::string, std::shared_ptr<QuestRow>>;

struct QuestListView {
    std::shared_ptr<platform::Group> group;
    std::shared_ptr<lib::ListView> tableView;
    std::shared_ptr<platform::Group> questProgressView;
    platform::Subscription pulse; // the path's pulses
    void pause();
    void cleanUp();
    void activate();
};

struct QuestListMade {
    std::shared_ptr<QuestListView> view;
    std::optional<RowMap> rows;
};

// The header picture with the path and, under it, the rows newest first. Without a quest list the view is
// empty and there is no row map.
QuestListMade newQuestListView(lib::GameGlobal& gg, game::Game& game, double top, const std::string& areaId,
                               const std::optional<nlohmann::json>& questList,
                               const std::optional<nlohmann::json>& areaQuestStats,
                               const std::optional<nlohmann::json>& areaInfo, RowPress onPress);

std::shared_ptr<QuestRow> newQuestListItemTournament(lib::GameGlobal& gg, game::Game& game,
                                                     const nlohmann::json& datum, RowPress onPress);

// The book that opens the area's quest log.
std::shared_ptr<platform::Group> newShowLogButton(lib::GameGlobal& gg, game::Game& game,
                                                  const std::string& areaId);

struct QuestAreaListView {
    std::shared_ptr<platform::Group> group;
    std::shared_ptr<lib::ListView> tableView;
    void activate();
};

// The title "Quest" over the open areas, newest first; a tap on a row calls onRelease with the area.
std::shared_ptr<QuestAreaListView>
newQuestAreaListView(lib::GameGlobal& gg, const nlohmann::json& areas, const nlohmann::json& questStats,
                     std::function<void(const nlohmann::json& area)> onRelease);

class QuestRoundInfo {
public:
    explicit QuestRoundInfo(lib::GameGlobal& gg);
    void update(int count);
    std::shared_ptr<platform::Group> group;

private:
    lib::GameGlobal& gg_;
    std::shared_ptr<platform::Group> content_;
};

} // namespace quest
