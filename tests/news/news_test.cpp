/*
 * Checks the news feed from the sorting of messages up to the screens a row leads to. Plain
 * functions are tested on hand-made messages; the App tests put messages on the board in the name
 * of other players, open the feed and look for the texts of its rows. Messages have to be posted
 * before the scene is entered, since the feed then works from the list it fetched and reuses it
 * for a while. The last test fills the feed with a thousand notices to check which rows keep their
 * content.
 */
#include "lib/sceneex.h"
#include "lib/tableView.h"
#include "lib/util.h"
#include "news/scene_news.h"
#include "support/endoffight.h"
#include "support/streetapp.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// The type is written after the extra fields, so it wins over a type given among them. The sender
// is made from the time, for example "u50", which keeps messages apart.
json message(const std::string& type, std::int64_t time, json extra = json::object()) {
    json data = std::move(extra);
    data["type"] = type;
    return {{"time", time}, {"from", "u" + std::to_string(time)}, {"from_name", "N"}, {"data", data}};
}

// The times serve as identities in these tests, so one comparison covers both which messages a tab
// kept and in what order.
std::vector<std::int64_t> times(const std::vector<json>& list) {
    std::vector<std::int64_t> out;
    for (const auto& m : list)
        out.push_back(m["time"].get<std::int64_t>());
    return out;
}

// ---- tabs, order and rows ----

TEST(NewsTabs, EachTabKeepsItsKindsPublicMessagesFirstThenTheNewest) {
    const json list = json::array({
        message("Match", 50),
        message("PublicMsg", 1, {{"header", "old notice"}}),
        message("FriendRequest", 70, {{"stats", "requested"}}),
        message("Rival", 90),
        message("Achievement", 60, {{"id", "t"}}),
        message("PublicMsg", 5, {{"header", "newer notice"}}),
        json{{"time", 99}, {"from", "x"}}, // no data: no tab
        message("Gift", 95),
        // Kept: the tab shows an empty list for it, not the no-news text.
        message("FriendRequest", 80, {{"stats", "declined"}}),
    });
    // Public messages lead, newest first (5, 1), and then the other kinds of this tab follow by
    // time (80, 70, 60). The Gift at 95 and the entry without data at 99 are newer than all of
    // them and still appear in no tab.
    EXPECT_EQ(times(news::MessagesOfTab(list, 1)), (std::vector<std::int64_t>{5, 1, 80, 70, 60}));
    EXPECT_EQ(times(news::MessagesOfTab(list, 2)), (std::vector<std::int64_t>{90, 50}));
    EXPECT_TRUE(news::MessagesOfTab(list, 3).empty());
    // A missing list and a value that is not an array both count as no messages.
    EXPECT_TRUE(news::MessagesOfTab(std::nullopt, 1).empty());
    EXPECT_TRUE(news::MessagesOfTab(json::object(), 2).empty());
}

TEST(NewsTabs, KindsBecomeRowsOrNone) {
    struct Case {
        json message;
        std::optional<std::string> key, picture;
        platform::Color tint;
        news::Tap tap;
    };
    // A missing bWin is not read as false: without it the row shows the losing picture, with false
    // the winning one. The public message has no text key.
    const Case cases[] = {
        // Without the flag the player lost: the sender won.
        {message("Match", 1),
         "news_attacked_you",
         "data/ui/lose.png",
         {0, 0, 128, 255},
         news::Tap::FightBack},
        {message("Match", 1, {{"bWin", false}}),
         "news_attacked_you",
         "data/ui/win.png",
         {128, 0, 0, 255},
         news::Tap::FightBack},
        {message("Rival", 1), "news_marked_as_rival", {}, {128, 128, 0, 255}, news::Tap::FightBack},
        {message("FriendRequest", 1, {{"stats", "accepted_VIP"}}),
         "news_accepted_VIP",
         {},
         {0, 128, 0, 255},
         news::Tap::Friends},
        {message("Achievement", 1), "news_achieved", {}, {0, 128, 0, 255}, news::Tap::None},
        {message("PublicMsg", 1), {}, {}, {200, 250, 200, 255}, news::Tap::Link},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.dump());
        const auto look = news::RowLookOf(c.message);
        // An assertion and not an expectation, because the lines below dereference the result.
        ASSERT_TRUE(look);
        EXPECT_EQ(look->textKey, c.key);
        EXPECT_EQ(look->picture, c.picture);
        EXPECT_EQ(look->tint, c.tint);
        EXPECT_EQ(look->tap, c.tap);
    }
    // A declined request, a request without a status and an unknown kind give no row, even though
    // the tab itself keeps a declined request in its list.
    EXPECT_FALSE(news::RowLookOf(message("FriendRequest", 1, {{"stats", "declined"}})));
    EXPECT_FALSE(news::RowLookOf(message("FriendRequest", 1)));
    EXPECT_FALSE(news::RowLookOf(message("Gift", 1)));
}

TEST(NewsTabs, NamesEnterMarkupWithoutTagBrackets) {
    // Only the angle brackets are dropped. What stood between them stays as plain text, and
    // letters outside ASCII pass unchanged.
    EXPECT_EQ(lib::NameForMarkup("<textcolor={255,0,0}>Ken>"), "textcolor={255,0,0}Ken");
    EXPECT_EQ(lib::NameForMarkup("Zoë"), "Zoë");
}

// ---- the feed through the App ----

// A screen this one leads to that is built elsewhere: it records the parameters it was entered with.
class Landing final : public lib::SceneEx {
public:
    // The list belongs to the test, and the scene keeps only a reference, so the entries can be
    // read after the scene has been left.
    Landing(lib::GameGlobal& gg, std::vector<json>& entered) : SceneEx(gg), entered_(entered) {}
    void enterScene(const platform::SceneEvent& e) override { entered_.push_back(e.params); }

private:
    std::vector<json>& entered_;
};

struct NewsApp : support::StreetApp {
    std::vector<json> friendsEntered;
    // Messages are addressed to the lower-case form of the player's id.
    std::string me = lower(*gg().uid.GetUID());

    NewsApp() {
        platform().scenes().registerScene("friend.scene_friends",
                                          [this] { return std::make_unique<Landing>(gg(), friendsEntered); });
    }
    static std::string lower(std::string s) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char can hold.
        for (auto& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    // Another player with a fighter in the pool and a name on the board.
    void player(const std::string& uid, const std::string& name) {
        // Both places are filled: the pool supplies the fighter for a fight back, the board the
        // name that goes with the sender's messages.
        auto fighter = support::streetFighter(uid, record()._level);
        fighter["name"] = name;
        pool->upload(uid, fighter);
        board->run({.command = "updatePlayerInfo", .userId = uid, .data = {{"info", {{"name", name}}}}});
    }
    void post(const std::string& from, const json& data, std::int64_t ms) {
        board->run({.command = "mbPostMessage",
                    .userId = from,
                    .data = {{"destAddrs", {me}}, {"data", data}},
                    .receivedMs = ms});
    }
    bool shows(std::string_view part) { return text(part) != nullptr; }
    void goNews() {
        platform().scenes().gotoScene(news::kScene);
        frames(40);
    }
};

TEST(NewsFeed, TheTitleLeadsAReturningPlayerToEveryKindAndAFightBackReturnsHere) {
    NewsApp s;
    // The messages are dated one to four seconds before the virtual clock's start, which fixes
    // their order without using real time.
    const std::int64_t t0 = platform::VirtualClock::kDefaultWallStartMs;
    s.player("300", "Ken <fuck>");
    s.player("301", "Mai");
    s.post("300", {{"type", "Match"}, {"bWin", true}, {"message", "you shit"}}, t0 - 1000);
    s.post("301", {{"type", "Rival"}}, t0 - 2000);
    s.post("301", {{"type", "Achievement"}, {"id", "tro_02"}, {"who", "Mai Social"}}, t0 - 3000);
    // The code has to be requested first, since the next call dereferences the board's friend code
    // for this player.
    s.board->run({.command = "getFriendCode", .userId = s.me});
    s.board->run({.command = "requestFriendWithCode",
                  .userId = "301",
                  .data = {{"fcode", *s.board->friendCode(s.me)}},
                  .receivedMs = t0 - 4000});
    s.board->setPublicMessages(
        json::array({{{"from_name", "Operator"}, {"header", "Big cup on Sunday"}, {"time", 1}}}));

    s.platform().scenes().gotoScene("scene_title");
    s.frames(40);
    s.tap({320, 480});
    ASSERT_TRUE(s.until([&] { return s.scene() == news::kScene && s.shows("Big cup on Sunday"); }))
        << s.scene();
    s.frames(30);
    EXPECT_TRUE(s.shows("asked"));
    // The public message, the oldest, stands first.
    EXPECT_LT(s.text("Big cup on Sunday")->contentBounds().yMin, s.text("asked")->contentBounds().yMin);
    EXPECT_TRUE(s.shot("news_feed.png"));

    ASSERT_TRUE(s.tapText("Battle"));
    s.frames(20);
    ASSERT_TRUE(s.shows("fought"));
    EXPECT_TRUE(s.shows("marked"));
    // Prohibited words are starred; the brackets never reach the markup.
    EXPECT_TRUE(s.shows("****"));
    EXPECT_TRUE(s.shows("you ****"));
    EXPECT_FALSE(s.shows("fuck"));
    EXPECT_FALSE(s.shows("<"));
    EXPECT_TRUE(s.shot("news_battle.png"));

    // A fight back: the card, Fight, the battle, and back to the feed on the same tab.
    ASSERT_TRUE(s.tapText("fought"));
    // The card opens only once the opponent's data has arrived, so the Fight button is waited for.
    ASSERT_TRUE(s.until([&] { return s.shows("Fight"); }));
    EXPECT_EQ(s.gg().matchmaking["type"], "News");
    s.frames(30);
    ASSERT_TRUE(s.tapText("Fight"));
    s.frames(30);
    ASSERT_EQ(s.scene(), "battle.scene_battle4");
    support::endFight(s.gg(), {{"win", true}, {"match", 1}, {"critical", 0}, {"continue", 0}});
    s.frames(60);
    EXPECT_EQ(s.scene(), news::kScene);
    EXPECT_TRUE(s.shows("fought"));

    // The third tab is always empty.
    ASSERT_TRUE(s.tapText("Misc"));
    s.frames(10);
    EXPECT_TRUE(s.shows("No news"));
}

TEST(NewsFeed, AFriendRequestOpensTheFriendTabAndAFightBackAnsweredLateOpensNoCard) {
    NewsApp s;
    const std::int64_t t0 = platform::VirtualClock::kDefaultWallStartMs;
    s.player("301", "Mai");
    s.board->run({.command = "getFriendCode", .userId = s.me});
    s.board->run({.command = "requestFriendWithCode",
                  .userId = "301",
                  .data = {{"fcode", *s.board->friendCode(s.me)}},
                  .receivedMs = t0});
    s.post("301", {{"type", "Rival"}}, t0);
    s.goNews();
    ASSERT_TRUE(s.until([&] { return s.shows("asked"); }));
    ASSERT_TRUE(s.tapText("asked"));
    s.frames(30);
    ASSERT_EQ(s.friendsEntered.size(), 1u);
    // The row hands over the tab to open and the scene to come back to; the whole object is
    // compared, so no other parameter may slip in.
    EXPECT_EQ(s.friendsEntered[0], (json{{"tabIndex", 2}, {"backTo", news::kScene}}));

    // Back within 120 seconds: the stored list, no request.
    s.goNews();
    ASSERT_TRUE(s.tapText("Battle"));
    s.frames(10);
    ASSERT_TRUE(s.tapText("marked"));
    // The indicator is on right after the tap, which proves that the request is still under way
    // when the scene is left on the next step.
    EXPECT_TRUE(lib::GetNativeActivityIndicatorMode(s.gg()));
    // Left before the answer: the indicator goes off, no card opens over the home screen.
    s.platform().scenes().gotoScene("friend.scene_friends");
    ASSERT_TRUE(s.until([&] { return !lib::GetNativeActivityIndicatorMode(s.gg()); }));
    s.frames(30);
    EXPECT_EQ(s.scene(), "friend.scene_friends");
    EXPECT_FALSE(s.shows("Mai")) << "no card";
}

// A feed of a thousand messages holds the rows near the screen only, and scrolled to its end it shows the
// oldest message whole above the screen's bottom.
TEST(NewsFeed, AThousandMessagesHoldOnlyTheRowsNearTheScreenAndTheLastShowsAtTheEnd) {
    NewsApp s;
    json notices = json::array();
    // The times lie one minute apart, so notice 0 is the oldest and notice 999 the newest and
    // first in the list.
    for (int i = 0; i < 1000; ++i)
        notices.push_back({{"from_name", "Operator"},
                           {"header", "Notice " + std::to_string(i) + " for every fighter"},
                           {"time", 1 + i * 60'000LL}});
    s.board->setPublicMessages(notices);
    s.goNews();
    std::shared_ptr<lib::ListView> list;
    // The list is fetched anew in each attempt, because it may not exist yet or may still be short
    // of its thousand rows.
    ASSERT_TRUE(s.until([&] {
        list = lib::tableView::currentTarget(s.gg());
        return list && list->built() && list->rows().size() == 1000;
    }));
    s.frames(1);
    const auto& d = s.platform().display();
    // All thousand row objects exist the whole time; this counts those that currently hold display
    // content.
    const auto held = [&] {
        return std::count_if(list->rows().begin(), list->rows().end(),
                             [](const auto& r) { return r->holdsContent(); });
    };
    const auto madeTexts = [&](std::string_view part) { return support::findTexts(d, part, false).size(); };
    EXPECT_LT(held(), 40);
    // There must be exactly one notice text for each row with content, so a row that gives up its
    // content also takes its text off the display.
    EXPECT_EQ(madeTexts("Notice "), static_cast<std::size_t>(held()));
    EXPECT_TRUE(s.shows("Notice 999 ")); // the newest first

    // A position far beyond the end. The update and the following frames bring the list back to
    // rest at its last row.
    list->group->setY(-1e6);
    list->updatePositions(false);
    s.frames(40);
    // The space after the number keeps the search exact: "Notice 1" alone would also match notices
    // 10 or 100.
    const platform::Text* last = s.text("Notice 0 ");
    ASSERT_TRUE(last);
    EXPECT_LE(last->contentBounds().yMax, d.screenOriginY() + d.actualContentHeight());
    // The oldest notice must begin in the lower half of the screen, so the list rests at its end
    // and has not been pulled too far up.
    EXPECT_GT(last->contentBounds().yMin, d.screenOriginY() + d.actualContentHeight() / 2);
    EXPECT_TRUE(s.shows("Notice 1 "));
    EXPECT_EQ(madeTexts("Notice 999 "), 0u);
    EXPECT_LT(held(), 40);
    EXPECT_EQ(madeTexts("Notice "), static_cast<std::size_t>(held()));
    EXPECT_TRUE(s.shot("news_1000_end.png"));
}

} // namespace
