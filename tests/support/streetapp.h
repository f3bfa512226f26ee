#pragma once

// The App with fonts against the loopback game server, its message board and its fighter pool, the clocks
// going together, and the ways a test plays it: frames, taps on texts, screenshots.

#include "friend/apprenticelistview.h"
#include "game/apprentice.h"
#include "game/gamenet.h"
#include "gameserver/fighterpool.h"
#include "gameserver/postoffice.h"
#include "support/appfixture.h"
#include "support/loopbackgame.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#ifdef FC_HAVE_SDL
#include "platform/sdl/screenshot.h"
#include "platform/sdl/ttffonts.h"
#endif

namespace support {

using nlohmann::json;

inline json streetFighter(const std::string& uid, std::int64_t level) {
    return {{"uid", uid},
            {"name", "Ken " + uid},
            {"_level", level},
            {"_FPI", 100},
            {"nationality", "japan"},
            {"team", {{{"id", "pc_kar"}, {"equippedAccessories", json::array()}}}},
            {"fightingSkills", {{"self", {{"Boxing", 20}, {"Karate", 10}}}}},
            {"physicalData", {{"self", {{"Stamina", 200}, {"Standing Strength", 20}, {"Defense", 0}}}}}};
}

// The App with fonts against the loopback game server and its fighter pool; the clocks go together.
struct StreetApp {
    support::Harness keys;
    std::atomic<std::int64_t> serverMs{platform::VirtualClock::kDefaultWallStartMs};
    std::unique_ptr<gameserver::GameServer> server =
        support::startLoopbackGameServer(keys, {.clockMs = [this] { return serverMs.load(); }});
    std::shared_ptr<gameserver::PostOfficeBoard> board = gameserver::registerPostOffice(*server);
    std::shared_ptr<gameserver::FighterPool> pool =
        gameserver::registerFighterPool(*server, board, std::make_shared<gametest::FewBots>(0));
    support::AppFixture app;

    static support::AppFixtureOptions options(bool simulator = false) {
        support::AppFixtureOptions o;
        o.simulator = simulator;
#ifdef FC_HAVE_SDL
        o.fonts = platform::sdl::TtfFonts::provider(platform::sdl::TtfFonts::open());
#endif
        return o;
    }

    // In the simulator, the debug screens exist.
    explicit StreetApp(bool simulator = false) : app(server.get(), options(simulator)) {
        support::configureClient(gg().GameServer, *server, *gg().uid.GetUID());
        auto& p = app.game->model().player();
        p.LoadPlayerFromHDD();
        app.game->game().Player_SetCharacter(json{
            {"team", {{{"id", "pc_box"}, {"equippedAccessories", json::array()}}}},
            {"physicalData",
             {{"self",
               {{"Stamina", 600}, {"Standing Strength", 60}, {"Ground Strength", 40}, {"Defense", 50}}}}},
            {"fightingSkills",
             {{"self",
               {{"Boxing", 80}, {"KungFu", 30}, {"Wrestling", 20}, {"Jujutsu", 20}, {"Karate", 40}}}}}});
        p.UpdateFull();
        gg().SetHeaderMode(true);
        frames(1);
    }

    lib::GameGlobal& gg() {
        return app.game->gameGlobal();
    }
    platform::Platform& platform() {
        return app.game->platform();
    }
    game::Game& game() {
        return app.game->game();
    }
    const game::PlayerRecord& record() {
        return app.game->model().player().record();
    }
    std::string scene() {
        return platform().scenes().currentSceneName();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            app.clock->advanceFrames(1);
            app.game->step();
            serverMs = app.clock->wallTimeMs();
        }
    }
    // Frames, with real pauses for the server's answers, until done.
    bool until(const std::function<bool()>& done) {
        return support::runUntil(done, 10, [&] { frames(1); });
    }
    void tap(platform::Point at) {
        platform().input().queueTouch(platform::TouchPhase::Began, at);
        frames(1);
        platform().input().queueTouch(platform::TouchPhase::Ended, at);
        frames(1);
    }
    // Takes every apprentice slot.
    std::string fillApprenticeSlots() {
        auto& p = app.game->model().player();
        for (int i = 0;
             p.GetApprenticesFriendsStats().nApprentices < p.GetApprenticesFriendsStats().nMaxApprentices;
             ++i) {
            game::ApprenticeRecord a;
            a.uid = "90" + std::to_string(i);
            a.name = "Apprentice " + std::to_string(i);
            p.AddApprentice(a);
        }
        const auto st = p.GetApprenticesFriendsStats();
        return std::to_string(st.nApprentices) + "/" + std::to_string(st.nMaxApprentices);
    }
    // Every slot taken by apprentices with a look and skills ("Pupil 700", ...), so that their cards open.
    void fillSlotsWithPupils() {
        auto& p = app.game->model().player();
        for (int i = 0;
             p.GetApprenticesFriendsStats().nApprentices < p.GetApprenticesFriendsStats().nMaxApprentices;
             ++i) {
            auto fighter = streetFighter("70" + std::to_string(i), 5);
            fighter["name"] = "Pupil 70" + std::to_string(i);
            fighter["fightingSkills"]["self"]["Boxing"] = 40 + 10 * i;
            p.AddApprentice(game::MakeApprentice(fighter, gg().gameValues));
        }
    }
    // The apprentice the removal list shows first.
    json firstToRemove() {
        return friends::SortApprentices(game().Player_GetPlayerApprenticeList()).at(0);
    }
    // The apprentices' uids, sorted.
    std::vector<std::string> roster() {
        std::vector<std::string> uids;
        for (const auto& a : game().Player_GetPlayerApprenticeList())
            uids.push_back(a.value("uid", ""));
        std::sort(uids.begin(), uids.end());
        return uids;
    }
    // From the open removal list: the apprentice's card, its Remove and the confirmation's OK.
    void dismissFromRemovalList(const std::string& name) {
        ASSERT_TRUE(app.game->removalList().box()) << "the removal list";
        ASSERT_TRUE(tapText(name));
        frames(40);
        auto card = app.game->opponentCards().lastCard();
        ASSERT_TRUE(card);
        auto* remove = app.game->opponentCards().cardOf(*card)->getButton("Remove");
        ASSERT_TRUE(remove);
        tapObject(*remove->group);
        frames(40);
        ASSERT_TRUE(tapText("OK"));
        frames(60);
        EXPECT_FALSE(app.game->removalList().box()) << "the dismissal closes the list";
    }
    // Taps the OK picture of the box on top; false without one.
    bool tapOk() {
        const auto oks = support::findImages(platform().display().stage(), "data/ui/ok.png");
        if (oks.empty()) return false;
        tapObject(*oks.back());
        return true;
    }
    // The recruit-success dialog, once its count has ended, confirmed.
    void confirmRecruitSuccess() {
        const auto button = [&] {
            return support::findByName(platform().display(), "recruitsuccess.button");
        };
        ASSERT_TRUE(until([&] { return button() != nullptr; })) << "the recruit-success dialog";
        frames(60 * 6);
        ASSERT_TRUE(button());
        tapObject(*button());
        frames(60);
    }
    // A crash and a new start on the same folders, the player's files loaded as the start-up does.
    void restart() {
        app.restart();
        support::configureClient(gg().GameServer, *server, *gg().uid.GetUID());
        app.game->model().player().LoadPlayerFromHDD();
    }
    std::size_t fetches() const {
        std::size_t n = 0;
        for (const auto& e : server->journal())
            n += e.command == "mmGetOpponents";
        return n;
    }
    int visibleBandages() {
        int n = 0;
        std::function<void(const platform::DisplayObject&)> walk = [&](const platform::DisplayObject& o) {
            if (o.name() == "bandage" && o.isVisibleOnStage()) ++n;
            if (o.kind() == platform::DisplayObject::Kind::Group)
                for (const auto& c : static_cast<const platform::Group&>(o).children())
                    walk(*c);
        };
        walk(platform().display().stage());
        return n;
    }
    platform::Text* text(std::string_view part) {
        auto found = support::findTexts(platform().display(), part);
        return found.empty() ? nullptr : found.back();
    }
    void tapObject(const platform::DisplayObject& o) {
        const auto b = o.contentBounds();
        tap({(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2});
    }
    // A tap on the middle of the object of that name; false without one.
    bool tapNamed(const std::string& name) {
        auto* o = support::findByName(platform().display(), name);
        if (!o) return false;
        tapObject(*o);
        return true;
    }
    bool tapText(std::string_view part) {
        auto* t = text(part);
        if (!t) return false;
        const auto b = t->contentBounds();
        tap({(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2});
        return true;
    }
    bool shot(const std::string& file) {
        return support::saveShot(platform(), file);
    }
};

} // namespace support
