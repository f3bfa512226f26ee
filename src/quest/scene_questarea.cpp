/*
 * Lists the quest areas over a world map and sends a tapped one on to quest.scene_mission. The
 * footer, map and round display are made once at creation, while the area list is rebuilt on each
 * entry from the stats of that moment. The tapped area's id travels to the next scene through
 * gg.currentQuestArea. Once the scene is on show, the tutorial may open an introduction, point an
 * arrow at a row or lock the way out except for HOME. Leaving the scene takes the arrow and the
 * lock away again.
 */
#include "quest/scene_questarea.h"

#include "lib/sceneex.h"
#include "lib/ui.h"
#include "pane/shortcutmenu.h"
#include "quest/questview.h"
#include "quest/tutorial.h"

namespace quest {

namespace {

using nlohmann::json;

// The header buttons that the end of the first tournament locks, so that only HOME leads on.
const std::vector<std::string> kLockedHeader{"RANK",       "ENERGYSTATS", "BATTLEPOINTSTATS",
                                             "MONEYSTATS", "GOLDSTATS",   "FPI"};

class SceneQuestArea final : public lib::SceneEx {
public:
    explicit SceneQuestArea(const Context& ctx) : SceneEx(ctx.gg), ctx_(ctx) {}

    void createScene(const platform::SceneEvent&) override {
        pane::NewFooter_1(gg, *this, "scene_home");
        lib::newFullScreenBGImage(gg, &view(), "data/quest/worldmap.jpg");
        round_ = std::make_unique<QuestRoundInfo>(gg);
        view().insert(round_->group);
    }

    void willEnterScene(const platform::SceneEvent&) override {
        gg.audio.PlayBGM("bgm_gym");
        if (gg.SetHeaderMode) gg.SetHeaderMode(true);
        if (list_) list_->group->removeSelf();
        auto& game = ctx_.game;
        // Runs before the stats and the area list are read, so that both already reflect the
        // opened area.
        game.Player_OpenFirstArea();
        const json stats = game.Player_GetQuestStats();
        list_ = newQuestAreaListView(gg, game.Quest_GetAreaList(), stats,
                                     lifetime_.guard([this](const json& area) { onTap(area); }));
        view().insert(list_->group);
        footer->group()->toFront();
        // Stats that are not an object, as well as stats without a round, count as round 1. The
        // display is given the round less one, so round 3 is passed as 2.
        const auto round = stats.is_object() ? stats.value("round", 1) : 1;
        round_->update(round - 1);
        round_->group->toFront();
        auto& d = gg.engine.display();
        const auto fb = lib::shownBox(*footer->group());
        round_->group->setPosition(fb.xMin + 120 - d.bandWidth(), fb.yMax - 8);
    }

    void enterScene(const platform::SceneEvent& e) override {
        gg.engine.scenes().purgeScene("battle.scene_battle4");
        footer->enableButtons({"BACK", "HOME"});
        auto* tutorial = gg.Tutorial.get();
        auto& ctx = ctx_;
        // The arrow and the lock are considered only when the 1stQuestHome step does not answer
        // true, so neither competes with the introduction. The callback copies the context and
        // does not touch the scene.
        if (!tutorial || !tutorial->is("1stQuestHome", [ctx] { showTutorial(ctx.gg, ctx.game); })) {
            if (tutorial && e.params.value("fromTutorial", false)) {
                // The arrow goes to the last row of the list; the check matters because back() on
                // an empty list is undefined.
                const auto& rows = list_->tableView->rows();
                if (!rows.empty()) tutorial->putArrow(*rows.back()->group);
            }
            if (tutorial)
                tutorial->is("1stTournamentFinished", lifetime_.guard([this] { lockAllButHome(); }));
        }
        list_->activate();
    }

    void exitScene(const platform::SceneEvent&) override {
        footer->disableButtons({"BACK", "HOME"});
        if (gg.Tutorial) gg.Tutorial->removeArrow();
        if (mask_) mask_->removeSelf();
        mask_.reset();
        // Runs whether or not the lock was set, so the header buttons never stay locked for the
        // next screen.
        if (gg.playerStatsView) gg.playerStatsView->enableButtons(kLockedHeader);
    }

private:
    void onTap(const json& area) {
        if (gg.Tutorial) gg.Tutorial->removeArrow();
        gg.currentQuestArea = area.value("id", "");
        gg.engine.scenes().gotoScene("quest.scene_mission",
                                     platform::SceneOptions{.effect = "slideLeft", .time = 200});
        gg.audio.Play("menu");
    }

    void lockAllButHome() {
        mask_ = lib::newScreenCover(gg.engine.display(), &view(), {0, 0, 0, 1});
        footer->disableButtons({"BACK"});
        if (gg.playerStatsView) gg.playerStatsView->disableButtons(kLockedHeader);
        if (gg.Tutorial)
            if (auto* home = footer->getButton("HOME")) gg.Tutorial->putArrow(*home->group);
        // The cover was put into the same view a moment ago, so the footer has to be raised above
        // it afterwards for HOME to stay in front.
        footer->group()->toFront();
    }

    Context ctx_;
    std::unique_ptr<QuestRoundInfo> round_;
    std::shared_ptr<QuestAreaListView> list_;
    std::shared_ptr<platform::Rect> mask_;
    // Guards the callbacks that capture this. As the last member it is destroyed first, before the
    // list and the cover those callbacks use.
    lib::Lifetime lifetime_;
};

} // namespace

void registerSceneQuestArea(const Context& ctx) {
    ctx.gg.engine.scenes().registerScene("quest.scene_questarea",
                                         [ctx] { return std::make_unique<SceneQuestArea>(ctx); });
}

} // namespace quest
