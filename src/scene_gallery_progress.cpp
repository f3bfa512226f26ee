/*
 * Builds one gallery page whose buttons open the opponent cards and the rank, unlock and reward
 * pop-ups on sample data, with a live rank title and a trophy row below them.
 * GalleryProgressViews::pages() makes the page and State::fill() puts everything on it; most of
 * the pop-ups report back through callbacks that write to one shared status line. The callbacks
 * keep a plain pointer to State, so the views object must outlive the page.
 */
#include "scene_gallery_progress.h"

#include "lib/ui.h"
#include "profile/businessunlocked.h"
#include "profile/fpititle.h"
#include "profile/fpititlelist.h"
#include "profile/gottrophy.h"
#include "profile/modeunlocked.h"
#include "profile/moveunlocked.h"
#include "profile/rankdetail.h"
#include "profile/rankup.h"
#include "profile/rewards.h"
#include "profile/submodeunlocked.h"
#include "profile/trainingunlocked.h"

namespace app {

using nlohmann::json;
using platform::Group;

namespace {

// The identifier joins id and variation, so "tshirt" and "white" give "tshirtwhite". Without a
// rarity the item has neither a "rarity" nor a "booster" field; with one, it gets the same fixed
// booster whatever the rarity is.
json item(const char* id, const char* variation, const char* rarity = nullptr) {
    json j = {{"id", id}, {"variation", variation}, {"identifier", std::string(id) + variation}};
    // The comma keeps both assignments under the if; splitting them into two statements needs
    // braces.
    if (rarity) j["rarity"] = rarity, j["booster"] = {{"Karate", 40}, {"Stamina", 15}};
    return j;
}

// A street fighter of the content set with two rare gloves.
json sampleOpponent() {
    // The team is an array with a single member, hence the extra pair of braces around it.
    return {
        {"uid", "gallery_opponent"},
        {"name", "Kenji"},
        {"_level", 14},
        {"rank", 6},
        {"team",
         {{{"id", "pc_kar"},
           {"equippedAccessories",
            {item("head_a", "head04"), item("hair_short", "brown"), item("tshirt", "white"),
             item("trunks", "red"), item("rare_gloves", "lv3", "rare"),
             item("uncommon_gloves", "lv2", "uncommon+")}}}}},
        {"fightingSkills",
         {{"self", {{"Boxing", 70}, {"KungFu", 90}, {"Wrestling", 40}, {"Jujutsu", 55}, {"Karate", 160}}},
          {"bonus", {{"Karate", 40}}},
          {"apprentice", json::object()}}},
        {"physicalData",
         {{"self", {{"Stamina", 170}, {"Standing Strength", 130}, {"Ground Strength", 80}, {"Defense", 70}}},
          {"bonus", {{"Stamina", 15}}}}}};
}

} // namespace

// An aggregate, filled by position in the constructor below, so members added or reordered here
// must be matched there. The three references come first and must outlive it; the pointers stay
// null until fill().
struct GalleryProgressViews::State {
    lib::GameGlobal& gg;
    game::Game& game;
    profile::opponent::OpponentCards& cards;
    std::shared_ptr<profile::GotRankItemRow> row;
    std::shared_ptr<profile::RankTitleView> title;
    std::shared_ptr<platform::Text> status;

    platform::Display& d() { return gg.engine.display(); }

    void button(Group& page, const std::string& label, double x, double y, std::function<void()> onPress) {
        auto b =
            lib::newGameButton(gg, label, [onPress = std::move(onPress)](lib::GameButton&) { onPress(); },
                               {.height = 24, .width = 190});
        page.insert(b->group);
        b->group->setPosition(x, y);
    }
    void caption(Group& page, const std::string& text, double x, double y) {
        d().newText(&page, {.text = text, .x = x, .y = y, .fontSize = 16})
            ->setTextColor({255, 240, 160, 255});
    }
    // Does nothing while status is null, as it is until fill() gets that far; the buttons are made
    // before it.
    void tell(const std::string& text) {
        if (status) status->setText(text);
    }

    // The five pop-ups, one after the other.
    void unlockChain() {
        using Open = void (*)(lib::GameGlobal&, game::Game&, const std::string&, std::function<void()>);
        // Static, because the later steps run from callbacks after unlockChain() has returned.
        // Every open function must have exactly the Open signature to fit in the table.
        static const std::pair<Open, const char*> kChain[] = {
            {profile::moveunlocked::open, "box_02"},
            {profile::trainingunlocked::open, "ite_102"},
            {profile::businessunlocked::open, "biz_0001"},
            {profile::modeunlocked::open, "TrainingScreenUnlock"},
            {profile::submodeunlocked::open, "ChampionshipUnlock"}};
        // The function refers to itself weakly, as a strong pointer would form a cycle and never
        // be freed. Each pop-up's callback holds it strongly instead, which keeps the chain alive
        // while that pop-up is waiting. Step 0 opens "box_02", its callback runs step 1, and so
        // on; at step 5, the table's size, the status line reports the end.
        auto next = std::make_shared<std::function<void(std::size_t)>>();
        *next = [this, weak = std::weak_ptr(next)](std::size_t i) {
            auto self = weak.lock();
            if (i == std::size(kChain) || !self) return tell("unlock pop-ups: done");
            kChain[i].first(gg, game, kChain[i].second, [self, i] { (*self)(i + 1); });
        };
        (*next)(0);
    }

    void fill(Group& page) {
        // The columns are 210 apart and the buttons are made 190 wide, which leaves 20 between
        // them.
        const double left = 115, right = 325;
        double y = 110;
        button(page, "Opponent card", left, y, [this] {
            cards.openOpponentDataDialog(sampleOpponent(), "SF", {{"dollar", 1450}, {"expForPlayer", 96}});
        });
        button(page, "Recruit card", right, y, [this] {
            // The apprentice's uid repeats the one in sampleOpponent(), so that both describe the
            // same fighter; change them together.
            cards.openOpponentDataDialog(sampleOpponent(), "PossibleApprentice",
                                         {{"apprentice", {{"uid", "gallery_opponent"}, {"upkeep", 12}}}});
        });
        y += 60;
        button(page, "Rank detail", left, y, [this] { profile::rankdetail::open(gg, game); });
        button(page, "Promotion", right, y, [this] {
            // Read on each press, so the pop-up is for the rank after the present one: at rank 6
            // it is opened with id 7.
            const auto rank = game.Player_GetCurrentRank();
            profile::rankup::open(gg, game, {.id = rank + 1, .dFriend = 0, .dApprentice = 2},
                                  [this] { tell("promotion: done"); });
        });
        y += 60;
        button(page, "Unlock pop-ups", left, y, [this] { unlockChain(); });
        button(page, "You Got", right, y, [this] {
            profile::rewards::open(gg, game, gg.Localizer.localize("You Got"),
                                   {{"gold", 3}, {"energyDrink", 2}, {"staminaDrink", 1}, {"dollar", 500}},
                                   [this] { tell("received list: closed"); });
        });
        status = d().newText(&page, {.text = "", .x = 320, .y = 300, .fontSize = 22});
        status->setTextColor({255, 240, 160, 255});

        title = profile::RankTitleView::New(gg, game.displayTable("ranktitleClient"),
                                            game.Player_GetCurrentRank(), [this] { openLadder(); });
        page.insert(title->group);
        title->group->setPosition(150, 420);
        caption(page, "your rank title: tap it for the ladder", 150, 500);

        row = profile::newGotTrophy(gg, game, "box_003", 300);
        page.insert(row->group);
        lib::placeBox(*row->group, platform::ReferencePoint::TopCenter, 470, 340);
        button(page, "Count it in", 470, 760, [this] {
            // The old row is stopped before it is dropped, and its parent is fetched before
            // removeSelf() detaches it. A new row is then built with the same arguments and place
            // as the first, so each press counts from the start.
            row->stopAnimation();
            auto* parent = row->group->parent();
            row->group->removeSelf();
            row = profile::newGotTrophy(gg, game, "box_003", 300);
            parent->insert(row->group);
            lib::placeBox(*row->group, platform::ReferencePoint::TopCenter, 470, 340);
            row->startAnimation();
        });
        caption(page, "a won rank item (not credited)", 470, 800);
    }

    void openLadder() {
        // The close callback needs the ladder, which exists only once open() returns, so it gets a
        // holder that is filled afterwards. The holder is weak, so the callback does not keep the
        // ladder alive; if it ran early, lock() would give null and nothing would happen.
        auto self = std::make_shared<std::weak_ptr<profile::RankTitleLadder>>();
        auto ladder =
            profile::RankTitleLadder::open(gg, game.displayTable("ranktitleClient"), title->title, [self] {
                if (auto ladder = self->lock()) ladder->group->removeSelf();
            });
        *self = ladder;
        // Takes the title's centre from its content bounds, since its own position (150, 420) is
        // relative to the page body.
        const auto centre = title->group->contentBounds().center();
        ladder->group->setPosition(centre.x, centre.y);
    }
};

GalleryProgressViews::GalleryProgressViews(lib::GameGlobal& gg, game::Game& game,
                                           profile::opponent::OpponentCards& cards)
    : s_(std::make_unique<State>(State{gg, game, cards, {}, {}, {}})) {}

GalleryProgressViews::~GalleryProgressViews() = default;

// Call it once per object: fill() overwrites row, title and status, so after a second call the
// first page's buttons would act on the second page's widgets.
std::vector<std::shared_ptr<Group>> GalleryProgressViews::pages(const PageMaker& newPage) {
    auto page = newPage("Cards and pop-ups");
    auto body = s_->d().newGroup();
    page->insert(1, body);
    s_->fill(*body);
    return {page};
}

} // namespace app
