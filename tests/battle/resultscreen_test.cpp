/*
 * Checks the rows of the result dialog and the recruit and accessory dialogs one by one, without
 * playing a fight. Row tests hand a reward bundle to resultItem and compare the returned rows as a
 * short string or by the position of their display objects. Dialog tests open a dialog directly,
 * advance the fixture's clock frame by frame and watch the callbacks, phases and events. Timing
 * matters in them: a touch counts only in certain phases, and dialogs must be gone once they close
 * or the App ends.
 */
#include "battle/recruitsuccess.h"
#include "battle/resultscreen.h"
#include "battle/thinking.h"
#include "battle/yougot.h"
#include "lib/ui.h"
#include "scenefixture.h"
#include "support/stagewatch.h"

namespace {

using battle::resultscreen::ResultRow;
using battletest::SceneFixture;
using nlohmann::json;

// Writes rows without any separator, so that a missing or extra spacer shows up as a missing or
// extra bar. The opponent row becomes a bare "VS"; its contents are checked by a test of their
// own.
std::string describe(const std::vector<ResultRow>& rows) {
    std::string out;
    for (const auto& r : rows) {
        switch (r.kind) {
        case ResultRow::Kind::Spacer: out += "|"; break;
        case ResultRow::Kind::Heading: out += "[" + r.label + "]"; break;
        case ResultRow::Kind::Opponent: out += "VS"; break;
        case ResultRow::Kind::Row: out += r.label + "=" + r.value + (r.red ? "(red)" : ""); break;
        }
    }
    return out;
}

TEST(ResultItem, SectionsRowsAndSpacers) {
    SceneFixture s;
    // The two empty objects leave the rows to depend on the bundle alone.
    battle::resultscreen::RowContext context{s.f.game->game(), json::object(), json::object()};
    struct Case {
        const char* name;
        std::vector<std::string> sections;
        json bundle;
        std::string rows;
    };
    // The first case, step by step: Exp is known but zero, so it leaves only its spacer "|";
    // Dollar adds "|[Earned Dollar]Winning Bonus=5"; two spacers end the list. An unknown section
    // adds not even a spacer. A multiplier of 1 leaves its row plain, and zero items or boosts get
    // no row.
    for (const auto& c : std::vector<Case>{
             {"a section of zeros keeps its spacer",
              {"Exp", "Dollar"},
              {{"expForPlayer", 0}, {"dollar", 5}},
              "||[Earned Dollar]Winning Bonus=5||"},
             {"unknown sections add nothing",
              {"Nothing", "Exp"},
              {{"expForPlayer", 7}},
              "|[Earned EXP]Winning Bonus=7||"},
             {"a multiplier above 1 reddens its row",
              {"Exp", "Dollar"},
              {{"expForPlayer", 1200},
               {"expMultipliedBy", 2},
               {"dollar", 10},
               {"dollarMultipliedBy", 1},
               {"fightMoney", 3}},
              "|[Earned EXP]Winning Bonus=1,200(red)|[Earned Dollar]Winning Bonus=10Audience Bonus=3||"},
             {"a rage finish", {"Exp"}, {{"rageFinishBonus", 40}}, "|[Earned EXP]Rage Finish Bonus=40||"},
             {"a championship loss",
              {"Championship"},
              {{"championship", {{"point", 3}, {"win", false}, {"bonus", true}}}},
              "|[Earned Championship Points]Lose=3(red)||"},
             {"a championship win over a lower rank",
              {"Championship"},
              {{"championship", {{"point", 9}, {"win", true}, {"higher", false}}}},
              "|[Earned Championship Points]Win over a lower rank=9||"},
             {"items in their order",
              {"Items"},
              {{"staminaDrink", 1}, {"gold", 2}, {"spiritDrink", 0}},
              "|[Earned Items]Gold Bar=2Stamina Drink=1||"},
             {"boosts",
              {"Boost"},
              {{"boost", {{"Defense", 2}, {"Stamina", 0}}}},
              "|[FPI Boosted]Defense=2||"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(battle::resultscreen::resultItem(s.gg(), context, c.sections, c.bundle)), c.rows);
    }
}

// The longest label of the rows, beside a large value, stays clear of it.
TEST(ResultItem, ALongLabelNarrowsClearOfItsValue) {
    SceneFixture s;
    battle::resultscreen::RowContext context{s.f.game->game(), json::object(), json::object()};
    // The nine-digit value takes much of the row, which forces the long label to give way.
    const auto rows = battle::resultscreen::resultItem(
        s.gg(), context, {"Championship"},
        {{"championship", {{"point", 123456789}, {"win", true}, {"higher", true}}}});
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [](const ResultRow& r) { return r.kind == ResultRow::Kind::Row; });
    ASSERT_NE(row, rows.end());
    // The order is fixed, label first and value second, and the boxes below rely on it.
    ASSERT_EQ(row->group->children().size(), 2u);
    const auto label = lib::shownBox(*row->group->children()[0]),
               value = lib::shownBox(*row->group->children()[1]);
    EXPECT_LT(label.xMax, value.xMin);
    // Guards against passing by shrinking the label to nothing. In a row of 300 with a value 100
    // wide, the label has to be wider than 100, half of the space left.
    EXPECT_GT(label.width(), 0.5 * (battle::resultscreen::kRowWidth - value.width()))
        << "narrowed, not hidden";
}

// The loser mark lies over the opponent's box after a win, whatever shape the mode books the win in, and
// over the player's otherwise.
TEST(ResultItem, TheLoserMarkCoversTheLoser) {
    SceneFixture s;
    battle::resultscreen::RowContext context{s.f.game->game(), json::object(), json::object()};
    // A win may be booked as true or as an object of counts; both put the mark over the opponent.
    // An explicit loss, a false win and an empty bundle all put it over the player.
    const struct {
        json bundle;
        bool overOpponent;
    } cases[] = {
        {{{"win", {{"battletype", {{"Mini Boss", 1}}}}}}, true},
        {{{"win", true}}, true},
        {{{"lose", {{"battletype", {{"Mini Boss", 1}}}}}}, false},
        {{{"win", false}}, false},
        {json::object(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle.dump());
        const auto rows = battle::resultscreen::resultItem(s.gg(), context, {"Opponent"}, c.bundle);
        const auto vs = std::find_if(rows.begin(), rows.end(),
                                     [](const ResultRow& r) { return r.kind == ResultRow::Kind::Opponent; });
        ASSERT_NE(vs, rows.end());
        const platform::DisplayObject* mark = nullptr;
        // The mark is found by name, so its place among the children does not matter; the rows
        // keep it alive while it is measured.
        for (const auto& child : vs->group->children())
            if (child->name() == "resultscreen.losermark") mark = child.get();
        ASSERT_TRUE(mark);
        // The opponent's box fills the right half of the row, so the side of the middle decides.
        EXPECT_EQ(mark->x() > battle::resultscreen::kRowWidth / 2, c.overOpponent);
    }
}

// ---- the recruit dialogs on the virtual clock ----

struct Recruit : SceneFixture {
    Recruit() {
        gg().opponent = SceneFixture::opponent().toJson();
        gg().opponent["team"] = {{{"id", "pc_kar"}}};
    }
    std::vector<std::string> log;
    std::function<void()> note(const char* what) {
        return [this, what] {
            log.push_back(what + std::string(" at ") + std::to_string(f.game->platform().clock().nowMs()));
        };
    }
};

TEST(RecruitDialogs, TheWaitSwingsThenRollsOrNot) {
    struct Case {
        const char* name;
        int swings;
        bool convince;
        // A swing takes 2000 ms, so two end at 4000; a refusal needs another 1000 to slide out
        // before its callback runs.
        double endMs; // when the answer comes, from the opening
        const char* answer;
    };
    for (const auto& c : std::vector<Case>{
             {"a bribe: no roll, yes after the swings", 2, false, 4000, "yes"},
             {"a refusal slides out first", 2, true, 5000, "no"},
         }) {
        SCOPED_TRACE(c.name);
        Recruit r;
        // The fixture has already run for some time, so times are measured from here and not from
        // zero.
        const double began = r.f.game->platform().clock().nowMs();
        std::optional<double> at;
        std::string answer;
        auto yes = [&] { answer = "yes", at = r.f.game->platform().clock().nowMs(); };
        auto no = [&] { answer = "no", at = r.f.game->platform().clock().nowMs(); };
        // An empty refusal callback means there is nothing to roll for and the answer is yes. With
        // a callback the answer is rolled, and this ticket is expected to lose.
        auto dialog =
            battle::thinking::open(r.gg(), r.f.game->game(), "no_such_ticket", c.swings, yes,
                                   c.convince ? std::function<void()>(no) : std::function<void()>{});
        // For 4000 ms this is 240 - 6 = 234 frames, just short of the end; the 20 frames after it
        // carry the clock past it to 254.
        r.frames(static_cast<int>(c.endMs / 1000 * 60) - 6);
        EXPECT_FALSE(at) << "too early";
        r.frames(20);
        ASSERT_TRUE(at);
        EXPECT_EQ(answer, c.answer);
        EXPECT_NEAR(*at - began, c.endMs, 100);
    }
}

// The app may end while the fighter thinks it over, or after the answer: nothing of the wait stays.
TEST(RecruitDialogs, TheWaitLeavesNothingBehindWhenTheAppGoes) {
    // The two rounds end the App at different points: with the swing still running, and after the
    // dialog has closed by itself.
    for (const bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "after the answer" : "during the wait");
        std::weak_ptr<battle::thinking::Thinking> thinking;
        std::weak_ptr<lib::ModalDialogBox> box;
        {
            Recruit r;
            auto dialog = battle::thinking::open(
                r.gg(), r.f.game->game(), "no_such_ticket", 1, [] {}, [] {});
            thinking = dialog;
            box = dialog->box;
            // Drops the test's own share, so that from here only the box keeps the wait alive.
            dialog.reset();
            r.frames(30);
            ASSERT_FALSE(thinking.expired()) << "its box keeps it while it runs";
            if (answered) {
                // Four seconds cover the single swing of two and the possible slide of one,
                // whichever way the roll goes.
                r.frames(60 * 4);
                EXPECT_TRUE(thinking.expired()) << "gone with its box";
            } else {
                EXPECT_TRUE(r.shot("thinking"));
            }
        }
        EXPECT_TRUE(thinking.expired());
        EXPECT_TRUE(box.expired());
    }
}

TEST(RecruitDialogs, TheSuccessIgnoresTouchesUnderTheVeilAndSkipsToTheEnd) {
    Recruit r;
    const json info = {
        {"apprentice",
         {{"name", "Kenji"}, {"fightingSkills", {{"self", {{"Boxing", 40}, {"Karate", 90}}}}}}}};
    bool closed = false;
    int closeViews = 0;
    auto sub =
        r.f.game->platform().events().subscribe("closeOpponentView", [&](const json&) { ++closeViews; });
    auto d =
        battle::recruitsuccess::open(r.gg(), r.f.game->game(), r.gg().opponent, info, [&] { closed = true; });
    // Half a second in, the veil still covers the screen.
    r.frames(30);
    r.tap({320, 480});
    EXPECT_EQ(d->phase, battle::recruitsuccess::RecruitSuccess::Phase::Waiting)
        << "the veil swallows the touch";
    // The picture shrinks, the graph adds the points, the number counts up.
    ASSERT_TRUE(
        r.until([&] { return d->phase == battle::recruitsuccess::RecruitSuccess::Phase::CountUp; }, 60 * 10));
    r.frames(8);
    ASSERT_TRUE(r.shot("recruitsuccess"));
    // Counting may begin while the veil is still fading, so its end is awaited separately before
    // the next tap.
    ASSERT_TRUE(r.until([&] { return !d->veil->isVisibleOnStage(); }, 60 * 3));
    // Without this the skip would prove nothing, as the count might have finished by itself.
    ASSERT_NE(d->phase, battle::recruitsuccess::RecruitSuccess::Phase::Done);
    r.tap({320, 480}); // skip
    EXPECT_EQ(d->phase, battle::recruitsuccess::RecruitSuccess::Phase::Done);
    // Skipping puts the final number in place at once, and the check of the scale below shows that
    // it also ends the number's swelling.
    EXPECT_EQ(d->counter->text(),
              lib::FormatNumberWithComma(r.gg().Localizer, static_cast<double>(d->endFpi)));
    EXPECT_EQ(d->counter->xScale(), 1);
    // Reaching the end does not close the card; only the button raises the event, exactly once.
    EXPECT_EQ(closeViews, 0);
    r.tapObject(*d->box->getBottomButton(1)->group);
    r.frames(30);
    EXPECT_EQ(closeViews, 1);
    EXPECT_TRUE(closed);
}

TEST(YouGot, ClosedWhileLandingEquipsNothingAndClosesOnce) {
    Recruit r;
    int closed = 0, equipped = 0;
    auto d = battle::yougot::open(
        r.gg(), r.f.game->game(), "pc_box",
        {{"id", "uncommon_gloves"},
         {"variation", "lv2"},
         {"rarity", "uncommon+"},
         {"booster", {{"Boxing", 4}}}},
        [&] { ++closed; }, [&] { ++equipped; });
    ASSERT_TRUE(d);
    r.frames(20);
    // Makes sure that the close really falls within the landing.
    EXPECT_FALSE(d->landed());
    r.tapObject(*d->box->closeButton);
    r.frames(30);
    // The second tap is what tests the single callback; the dialog handle held here keeps the
    // button valid after the first.
    r.tapObject(*d->box->closeButton);
    r.frames(60);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(equipped, 0);
    // A rarity without a glove picture opens nothing.
    int direct = 0;
    // No dialog is returned, yet the closing callback has run before the call returns, so a flow
    // waiting for it goes on.
    EXPECT_FALSE(battle::yougot::open(r.gg(), r.f.game->game(), "pc_box", {{"rarity", "none"}},
                                      [&] { ++direct; }, {}));
    EXPECT_EQ(direct, 1);
    // Nothing of the dialog stays over the screens that follow.
    EXPECT_EQ(support::screenOverlaysOutline(r.gg()), "");
}

// The won glove's row names its picture without leaving one on the stage.
TEST(ResultItem, AWonGloveRowShowsItsPictureAndLeavesNoneOnTheStage) {
    SceneFixture s;
    battle::resultscreen::RowContext context{s.f.game->game(), json::object(), json::object()};
    const auto rows = battle::resultscreen::resultItem(
        s.gg(), context, {"Items"}, {{"accessory", {{"id", "uncommon_gloves"}, {"rarity", "uncommon+"}}}});
    // The glove is counted as one item, and its value "1" picks out the row.
    const auto row =
        std::find_if(rows.begin(), rows.end(), [](const ResultRow& r) { return r.value == "1"; });
    ASSERT_NE(row, rows.end()) << describe(rows);
    EXPECT_EQ(support::findImages(*row->group, "glove_lv04.png").size(), 1u);
    auto& stage = s.f.game->platform().display().stage();
    // The row's own group is allowed to lie on the stage; a picture under any other child would be
    // one left behind while the row was built.
    for (const auto& child : stage.children())
        EXPECT_TRUE(support::findImages(*child, "glove_lv04.png").empty() || child == row->group)
            << support::outline(*child);
}

} // namespace
